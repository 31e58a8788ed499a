#include "core/platform/paths_platform.h"

#include <QDir>
#include <QFile>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <windows.h>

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

bool platform_has_installer_files(const QString& executable_dir) {
    return QFileInfo(QDir(executable_dir).filePath(QStringLiteral("uninstall.exe"))).isFile();
}

QString platform_user_log_directory() {
    // Qt's generic data folder on Windows is the local application-data folder.
    const QString local = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir(local).filePath(QStringLiteral("Vantorq_Converter/logs"));
}

std::optional<QString> platform_installer_language() {
    // The installer keeps its language as a Windows language id, for its uninstaller too.
    wchar_t value[16] = {};
    DWORD size = sizeof value;
    if (RegGetValueW(HKEY_LOCAL_MACHINE, L"Software\\Vantorq Concepts\\Vantorq Video Converter",
                     L"Installer Language", RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS)
        return std::nullopt;
    bool ok = false;
    const uint language_id = QString::fromWCharArray(value).toUInt(&ok);
    if (!ok)
        return std::nullopt;
    switch (PRIMARYLANGID(language_id)) {
    case LANG_FRENCH:
        return QStringLiteral("fr");
    case LANG_ENGLISH:
        return QStringLiteral("en");
    default:
        return std::nullopt;
    }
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

int platform_file_name_length(const QString& name) {
    return static_cast<int>(name.size());
}

FolderHandle::FolderHandle(const QString& folder) : path_(folder) {}

FolderHandle::~FolderHandle() = default;

bool FolderHandle::remove_file(const QString& name) const {
    return QFile::remove(QDir(path_).filePath(name));
}
