#include "core/app_paths.h"
#include "core/settings.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QFileInfo>
#include <QIcon>

// The directory the program reads its resources from and writes its error log under.
static QString setup_application() {
    return resource_root(QCoreApplication::applicationDirPath());
}

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vantorq Video Converter"));
    QApplication::setOrganizationName(QStringLiteral("Vantorq Concepts"));
    QApplication::setApplicationVersion(QStringLiteral(VTQ_VERSION));

    const QString app_path = setup_application();
    const QString logo = app_path + QStringLiteral("/resources/logo.png");
    if (QFileInfo::exists(logo))
        QApplication::setWindowIcon(QIcon(logo));

    SettingsManager settings_manager;
    MainWindow window(settings_manager, app_path);
    window.show();
    return app.exec();
}
