#pragma once

#include <QFileInfo>
#include <QString>

// The folder that holds the per-user settings file, not yet created: under the home directory on
// Linux, under the roaming application-data folder on Windows.
QString platform_settings_directory();

// True when this user may create files in the existing folder at `path`. On Windows the folder's
// access rights decide (a user may not write under Program Files), not only its read-only flag.
bool platform_can_create_files_in(const QFileInfo& folder);

// What to start for one of ffmpeg's tools ("ffmpeg", "ffprobe"). On Windows the installer puts
// them beside the program, so a copy in `program_directory` comes first and the search path second;
// on Linux the system's copy on the search path is the one to use.
QString platform_tool_program(const QString& name, const QString& program_directory);

// The same for this program's own directory.
QString platform_tool_program(const QString& name);

inline QString ffmpeg_tool() {
    return platform_tool_program(QStringLiteral("ffmpeg"));
}
inline QString ffprobe_tool() {
    return platform_tool_program(QStringLiteral("ffprobe"));
}
