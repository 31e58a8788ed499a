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
#include <QImageReader>
#include <QPixmap>

#include <future>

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

// The icon of the windows that have no parent (the main window has its own). The reader is told
// the format: left to find it, Qt's reader first loads every image plugin installed to ask each
// of them, which took longer than building the whole window.
static QImage read_logo(const QString& path) {
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

static QString last_output_folder(const SettingsManager& settings) {
    const SettingsManager::Json folder = settings.get(QStringLiteral("last_output_folder"));
    return folder.is_string() ? QString::fromStdString(folder.get<std::string>()) : QString();
}

// What killed or crashed runs left: the partial files in the last output folder (those a running
// instance writes stay) and the size samples' folders.
static void remove_left_overs(const QString& output_folder) {
    if (!output_folder.isEmpty())
        remove_stale_partial_files(output_folder);
    SizeSampler::remove_stale_folders();
}

// Work of the start that needs no widget runs on threads beside the building of the window; a
// task whose thread cannot start runs when its result is asked for.
template <typename Task, typename... Arguments>
static auto beside_the_start(Task task, Arguments... arguments) {
    return std::async(std::launch::async | std::launch::deferred, task, arguments...);
}

int main(int argc, char* argv[]) {
    platform::FontConfigurationReader font_configuration; // beside the start of Qt
    QApplication app(argc, argv);
    platform::mark_program_running();
    QApplication::setApplicationName(QStringLiteral("Vantorq Video Converter"));
    QApplication::setOrganizationName(QStringLiteral("Vantorq Concepts"));
    QApplication::setApplicationVersion(QStringLiteral(VTQ_VERSION));

    const QString app_path = setup_application();
    std::future<QImage> logo =
        beside_the_start(read_logo, app_path + QStringLiteral("/resources/logo.png"));
    SettingsManager settings_manager;
    adopt_installer_language(settings_manager);
    // The clean-ups read whole folders: beside the start too.
    const std::future<void> left_overs =
        beside_the_start(remove_left_overs, last_output_folder(settings_manager));
    font_configuration.wait(); // the fonts are needed from here on
    load_bundled_fonts(app_path);
    MainWindow window(settings_manager, app_path);
    if (const QImage image = logo.get(); !image.isNull())
        QApplication::setWindowIcon(QIcon(QPixmap::fromImage(image)));
    platform::watch_termination_requests(&window, [&window] { window.end_on_termination(); });
    window.show();
    const int status = app.exec();
    left_overs.wait(); // or runs them now, if their thread could not start
    return status;
}
