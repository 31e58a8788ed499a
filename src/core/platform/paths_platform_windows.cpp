#include "core/platform/paths_platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QString platform_settings_directory() {
    const QString app_data = qEnvironmentVariable("APPDATA");
    // Without APPDATA the folder is taken relative to the working directory.
    if (app_data.isEmpty())
        return QStringLiteral("Vantorq_Converter");
    return QDir(app_data).filePath(QStringLiteral("Vantorq_Converter"));
}

// Qt reads a file's access rights on NTFS only while this counter is above zero; otherwise
// isWritable() looks at the read-only flag alone.
extern Q_CORE_EXPORT int qt_ntfs_permission_lookup;

bool platform_can_create_files_in(const QFileInfo& folder) {
    ++qt_ntfs_permission_lookup;
    const bool writable = QFileInfo(folder.absoluteFilePath()).isWritable(); // read afresh
    --qt_ntfs_permission_lookup;
    return writable;
}

QString platform_tool_program(const QString& name, const QString& program_directory) {
    if (program_directory.isEmpty())
        return name;
    const QFileInfo bundled(QDir(program_directory).filePath(name + QStringLiteral(".exe")));
    if (!bundled.isFile())
        return name;
    return QDir::toNativeSeparators(bundled.absoluteFilePath());
}

QString platform_tool_program(const QString& name) {
    // Without an application object there is no program directory to look in.
    const QString directory =
        QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
    return platform_tool_program(name, directory);
}
