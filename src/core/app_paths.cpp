/*
 * Finds the resource folder and the error log folder from what lies on disk. Only an executable in
 * a folder named bin can have its resources elsewhere, and is_installed_program takes such a
 * result as proof of installation. That answer, passed to error_log_directory, rules out a log
 * folder beside the program.
 */
#include "core/app_paths.h"
#include "core/platform/paths_platform.h"

#include <QDir>
#include <QFileInfo>

namespace {

// True when path is a writable folder, or does not exist yet and its nearest existing ancestor
// is one (so that it can be created).
bool can_write_into(const QString& path) {
    QFileInfo entry(QDir::cleanPath(QDir(path).absolutePath()));
    // Climbs towards the root: for /a/b/logs with only /a present, /a is the folder tested.
    while (!entry.exists()) {
        const QString parent = entry.absolutePath();
        // The root is its own parent; without this check a missing root would loop forever.
        if (parent == entry.absoluteFilePath())
            return false;
        entry = QFileInfo(parent);
    }
    return entry.isDir() && platform_can_create_files_in(entry);
}

} // namespace

QString resource_root(const QString& executable_dir, const QString& data_subdir) {
    const QDir bin(executable_dir);
    if (bin.dirName() == QLatin1String("bin")) {
        const QString data_dir =
            QDir::isAbsolutePath(data_subdir)
                ? data_subdir
                : QDir::cleanPath(bin.absoluteFilePath(QStringLiteral("../") + data_subdir));
        if (QFileInfo(QDir(data_dir).filePath(QStringLiteral("resources"))).isDir())
            return data_dir;
    }
    return executable_dir;
}

bool is_installed_program(const QString& executable_dir) {
    return resource_root(executable_dir) != executable_dir ||
           platform_has_installer_files(executable_dir);
}

QString error_log_directory(const QString& app_path, bool installed) {
    const QString beside_resources = QDir(app_path).filePath(QStringLiteral("logs"));
    if (!installed && can_write_into(beside_resources))
        return beside_resources;
    return platform_user_log_directory();
}
