#include "core/platform/paths_platform.h"

#include <QDir>

QString platform_settings_directory() {
    const QString app_data = qEnvironmentVariable("APPDATA");
    // Without APPDATA the folder is taken relative to the working directory.
    if (app_data.isEmpty())
        return QStringLiteral("Vantorq_Converter");
    return QDir(app_data).filePath(QStringLiteral("Vantorq_Converter"));
}
