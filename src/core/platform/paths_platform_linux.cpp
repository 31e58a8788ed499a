#include "core/platform/paths_platform.h"

#include <QDir>

QString platform_settings_directory() {
    return QDir(QDir::homePath()).filePath(QStringLiteral(".config/Vantorq_Converter"));
}

bool platform_can_create_files_in(const QFileInfo& folder) {
    return folder.isWritable();
}

QString platform_tool_program(const QString& name, const QString& /*program_directory*/) {
    return name;
}

QString platform_tool_program(const QString& name) {
    return name;
}
