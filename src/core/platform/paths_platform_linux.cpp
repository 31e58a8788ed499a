/*
 * Places settings and logs under the user's folders and leaves tools to the search path by
 * returning their bare names. Only the folder handle keeps state: its constructor opens a
 * descriptor, removal works through it, and the destructor closes it. Nothing here creates a
 * folder.
 */
#include "core/platform/paths_platform.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <fcntl.h>
#include <unistd.h>

QString platform_settings_directory() {
    return QDir(QDir::homePath()).filePath(QStringLiteral(".config/Vantorq_Converter"));
}

bool platform_can_create_files_in(const QFileInfo& folder) {
    return folder.isWritable();
}

bool platform_has_installer_files(const QString& /*executable_dir*/) {
    return false;
}

QString platform_user_log_directory() {
    const QString user_data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir(user_data).filePath(QStringLiteral("vantorq-video-converter/logs"));
}

std::optional<QString> platform_installer_language() {
    return std::nullopt;
}

QString platform_tool_program(const QString& name, const QString& /*program_directory*/) {
    return name;
}

QString platform_tool_program(const QString& name) {
    return name;
}

int platform_file_name_length(const QString& name) {
    // Counts bytes, not characters: "é.mp4" is 6 long.
    return static_cast<int>(name.toUtf8().size());
}

FolderHandle::FolderHandle(const QString& folder)
    : path_(folder), native_(folder.isEmpty() ? -1
                                              : ::open(QFile::encodeName(folder).constData(),
                                                       O_PATH | O_DIRECTORY | O_CLOEXEC)) {}

FolderHandle::~FolderHandle() {
    if (native_ >= 0)
        ::close(native_);
}

bool FolderHandle::remove_file(const QString& name) const {
    // With no descriptor, because the folder was empty or the open failed, removal goes by the
    // stored path and no longer follows a move.
    if (native_ < 0)
        return QFile::remove(QDir(path_).filePath(name));
    return ::unlinkat(native_, QFile::encodeName(name).constData(), 0) == 0;
}
