#pragma once

#include <QFileInfo>
#include <QString>

#include <optional>

// The folder that holds the per-user settings file, not yet created: under the home directory on
// Linux, under the roaming application-data folder on Windows.
QString platform_settings_directory();

// True when this user may create files in the existing folder at `path`. On Windows the folder's
// access rights decide (a user may not write under Program Files), not only its read-only flag.
bool platform_can_create_files_in(const QFileInfo& folder);

// Whether the installer put the program in `executable_dir` (Windows: its uninstaller lies
// there). Always false on Linux, where an installation is told by its folders.
bool platform_has_installer_files(const QString& executable_dir);

// The per-user folder of the error log, not yet created: under the local application-data folder
// on Windows (logs are no roaming data), under the user's data folder on Linux.
QString platform_user_log_directory();

// The language the installer was run in ("fr", "en"), which the program starts in until the
// user picks one; none when no installer recorded one.
std::optional<QString> platform_installer_language();

// The longest file name (without its folder) the file systems in use take, in the units of
// platform_file_name_length: 255 bytes of UTF-8 on Linux, 255 UTF-16 code units on Windows.
constexpr int PLATFORM_LONGEST_FILE_NAME = 255;
int platform_file_name_length(const QString& name);

// An open handle on a folder, which follows it when it is moved or renamed, so that a file in it
// can still be removed by name (Linux: an O_PATH descriptor). On Windows it holds the path: a
// folder with a file open in it cannot be moved there.
class FolderHandle {
public:
    explicit FolderHandle(const QString& folder = {});
    ~FolderHandle();
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;
    // Removes the file `name` in the folder, wherever it is now; false when nothing went.
    bool remove_file(const QString& name) const;

private:
    QString path_;
    int native_ = -1;
};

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
