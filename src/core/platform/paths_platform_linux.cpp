#include "core/platform/paths_platform.h"

#include <QDir>

QString platform_settings_directory() {
    return QDir(QDir::homePath()).filePath(QStringLiteral(".config/Vantorq_Converter"));
}
