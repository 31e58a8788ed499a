#include "core/app_paths.h"
#include "core/partial_files.h"
#include "core/platform/fonts_platform.h"
#include "core/platform/paths_platform.h"
#include "core/platform/process_platform.h"
#include "core/settings.h"
#include "core/size_sampler.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QIcon>

// The directory the program reads its resources from and writes its error log under.
static QString setup_application() {
    return resource_root(QCoreApplication::applicationDirPath());
}

// Typefaces shipped with the program, for systems that lack them: the Windows folder carries
// Inter; on Linux the system's fonts-inter serves and there is no such folder.
static void load_bundled_fonts(const QString& app_path) {
    const QDir fonts(app_path + QStringLiteral("/resources/fonts"));
    const QStringList files = fonts.entryList({QStringLiteral("*.otf")}, QDir::Files);
    for (const QString& file : files)
        QFontDatabase::addApplicationFont(fonts.filePath(file));
}

// A new user starts in the language the installer ran in; the choice is theirs afterwards.
static void adopt_installer_language(SettingsManager& settings) {
    if (QFileInfo::exists(settings.settings_file))
        return;
    if (const std::optional<QString> language = platform_installer_language())
        settings.set(QStringLiteral("language"), language->toStdString());
}

// The partial files a killed or crashed run left in the last output folder; those a running
// instance writes stay.
static void remove_left_over_partials(const SettingsManager& settings) {
    const SettingsManager::Json folder = settings.get(QStringLiteral("last_output_folder"));
    if (folder.is_string())
        remove_stale_partial_files(QString::fromStdString(folder.get<std::string>()));
}

int main(int argc, char* argv[]) {
    platform::FontConfigurationReader font_configuration; // beside the start of Qt
    QApplication app(argc, argv);
    platform::mark_program_running();
    QApplication::setApplicationName(QStringLiteral("Vantorq Video Converter"));
    QApplication::setOrganizationName(QStringLiteral("Vantorq Concepts"));
    QApplication::setApplicationVersion(QStringLiteral(VTQ_VERSION));

    const QString app_path = setup_application();
    const QString logo = app_path + QStringLiteral("/resources/logo.png");
    if (QFileInfo::exists(logo))
        QApplication::setWindowIcon(QIcon(logo));

    SettingsManager settings_manager;
    adopt_installer_language(settings_manager);
    remove_left_over_partials(settings_manager);
    SizeSampler::remove_stale_folders(); // a killed program's samples
    font_configuration.wait();           // the fonts are needed from here on
    load_bundled_fonts(app_path);
    MainWindow window(settings_manager, app_path);
    platform::watch_termination_requests(&window, [&window] { window.end_on_termination(); });
    window.show();
    return app.exec();
}
