#include "ui/main_window.h"

#include "core/conversion_queue.h"
#include "ui/after_first_paint.h"
#include "ui/batch_run.h"

#include "core/app_paths.h"
#include "core/diagnostics.h"
#include "ui/compact_card.h"
#include "ui/wheel_guard.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QLabel>

#include <algorithm>
#include <utility>

namespace {

constexpr int kMinStoredWidth = 1000;
constexpr int kMinStoredHeight = 600;
// A window that has not painted by then (one never shown) starts its hardware detection anyway.
constexpr int kDetectionFallbackMs = 250;

// The size stored is the one a new user's settings hold.
bool is_default_size(const SettingsManager& settings) {
    const SettingsManager::Json& defaults = SettingsManager::DEFAULT_SETTINGS;
    return settings.get(QStringLiteral("window_width")) == defaults.at("window_width") &&
           settings.get(QStringLiteral("window_height")) == defaults.at("window_height");
}

// The per-user log folder for an installed program; logs/ under the resource root otherwise,
// unless that root is read-only.
QString log_file_for(const QString& app_path) {
    const bool installed = is_installed_program(QCoreApplication::applicationDirPath());
    return QDir(error_log_directory(app_path, installed))
        .filePath(QStringLiteral("conversion_errors.log"));
}

// A stored "auto" (the default) lets the catalogue follow the system locale.
std::optional<QString> catalogue_language(const QString& stored) {
    if (stored == QLatin1String("auto")) {
        return std::nullopt;
    }
    return stored;
}

// A theme name is a plain file name; anything that would lead elsewhere reads as no theme.
bool is_plain_theme_name(const QString& theme) {
    return !theme.isEmpty() && !theme.contains(QLatin1Char('/')) &&
           !theme.contains(QLatin1Char('\\')) && theme != QLatin1String("..");
}

} // namespace

// ---- Reading remembered values: a value of an unexpected kind counts as absent -------------

QString MainWindow::_stored_text(const char* key, const QString& fallback) const {
    const SettingsManager::Json value = settings.get(QString::fromLatin1(key));
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : fallback;
}

bool MainWindow::_stored_flag(const char* key, bool fallback) const {
    const SettingsManager::Json value = settings.get(QString::fromLatin1(key));
    if (value.is_boolean()) {
        return value.get<bool>();
    }
    return value.is_number() ? value.get<double>() != 0 : fallback;
}

int MainWindow::_stored_int(const char* key, int fallback) const {
    const SettingsManager::Json value = settings.get(QString::fromLatin1(key));
    if (value.is_number_integer()) {
        return static_cast<int>(std::clamp<qint64>(value.get<qint64>(), 0, 1 << 20));
    }
    return fallback;
}

// ---- Construction --------------------------------------------------------------------------

MainWindow::MainWindow(SettingsManager& settings_manager, const QString& app_path, QWidget* parent)
    : MainWindow(settings_manager, app_path, MainWindowServices{}, parent) {}

MainWindow::MainWindow(SettingsManager& settings_manager, const QString& app_path,
                       MainWindowServices services, QWidget* parent)
    : QMainWindow(parent), settings(settings_manager), app_path(app_path),
      _log_file(log_file_for(app_path)), _wheel_guard(new WheelGuard(this)),
      tr(catalogue_language(_stored_text("language", QStringLiteral("auto")))),
      _qt_translations(tr.current_language()),
      hardware(services.hardware_facilities, HardwareDetector::Detection::Later),
      analyzer(services.ffprobe_path), converter(&hardware, services.ffmpeg_path),
      dialogs(std::move(services.dialogs)),
      _initial_mode(_stored_text("conversion_mode", QStringLiteral("video"))),
      _last_gpu_state(_stored_flag("use_gpu", true)) {
    // The font and the style sheet before the widgets: each starts with them, and none has to
    // be told of a change.
    _apply_global_font();
    const bool light = _apply_style_sheet();
    _init_ui();
    platform::set_dark_title_bar(winId(), !light);
    _load_window_settings();
    // Fit the codec lists to the initial container, without boxes: nothing is shown yet.
    _on_format_changed();
    _format_change_feedback_enabled = true;
    _set_mode(_initial_mode);
    // The adapter and encoder checks start ffmpeg several times; the window does not wait, and
    // they start once it is on the screen, so that ffmpeg's own start does not slow it.
    new AfterFirstPaint(this, kDetectionFallbackMs, [this] { _start_hardware_detection(); });
}

MainWindow::~MainWindow() {
    // The queue's view goes with the window's children, after the members: its last repaints
    // must not reach the catalogue, which has gone by then.
    _batch.reset();
    queue->set_wording({});
}

QString MainWindow::_resource(const QString& relative_path) const {
    return QDir(app_path).filePath(relative_path);
}

// ---- Appearance ----------------------------------------------------------------------------

void MainWindow::_apply_theme() {
    const bool light = _apply_style_sheet();
    platform::set_dark_title_bar(winId(), !light);
}

bool MainWindow::_apply_style_sheet() {
    const QString theme = _stored_text("theme", QStringLiteral("dark"));
    QString path = _resource(QStringLiteral("resources/styles/") + theme + QStringLiteral(".qss"));
    if (!is_plain_theme_name(theme) || !QFileInfo(path).isFile()) {
        path = _resource(QStringLiteral("resources/styles/dark.qss"));
    }
    // The sheets find their arrow and check images as "icons:name.svg".
    QDir::setSearchPaths(QStringLiteral("icons"), {_resource(QStringLiteral("resources/icons"))});
    QString style_sheet;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        style_sheet = QString::fromUtf8(file.readAll());
    }
    // The empty text removes any previous sheet, leaving Qt's own look.
    setStyleSheet(style_sheet);
    return path.endsWith(QLatin1String("/light.qss"));
}

void MainWindow::_apply_global_font() {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        return;
    }
    // Qt substitutes another family when Inter is not installed.
    QFont font(QStringLiteral("Inter"), 9);
    font.setHintingPreference(QFont::PreferFullHinting);
    font.setStyleStrategy(QFont::PreferAntialias);
    QApplication::setFont(font);
    // Until the event loop runs, Qt tells no existing widget about a new application font.
    QEvent change(QEvent::ApplicationFontChange);
    const QWidgetList widgets = QApplication::allWidgets();
    for (QWidget* widget : widgets) {
        QCoreApplication::sendEvent(widget, &change);
    }
}

// ---- Window size ---------------------------------------------------------------------------

void MainWindow::_load_window_settings() {
    const int width = std::max(_stored_int("window_width", 1280), kMinStoredWidth);
    int height = std::max(_stored_int("window_height", 720), kMinStoredHeight);
    // The default size stands for none chosen yet: the first window is as tall as its cards
    // will need, so that no band stays empty below them and nothing moves when they appear.
    if (is_default_size(settings))
        height = std::max(_height_with_every_card(), kMinStoredHeight);
    resize(width, height);
}

int MainWindow::_height_with_every_card() {
    const bool info_hidden = info_group->isHidden();
    const bool progress_hidden = progress_group->isHidden();
    info_group->show();
    progress_group->show();
    const int height = sizeHint().height();
    info_group->setHidden(info_hidden);
    progress_group->setHidden(progress_hidden);
    return height;
}

void MainWindow::_save_window_settings() {
    if (isMinimized()) {
        return;
    }
    settings.set(QStringLiteral("window_width"), std::max(width(), kMinStoredWidth));
    settings.set(QStringLiteral("window_height"), std::max(height(), kMinStoredHeight));
}

// ---- Settings card -------------------------------------------------------------------------

void MainWindow::_on_language_changed(int index) {
    settings.set(QStringLiteral("language"),
                 combo_language->itemData(index).toString().toStdString());
    // Both languages at once: the catalogue itself changes only at the next start.
    dialogs->information(
        this, QStringLiteral("Info"),
        QStringLiteral("Please restart the application for language changes to take effect.\n"
                       "Veuillez redémarrer l'application pour appliquer le changement de "
                       "langue."));
}

void MainWindow::_on_theme_changed(int index) {
    settings.set(QStringLiteral("theme"), combo_theme->itemData(index).toString().toStdString());
    _apply_theme();
}

void MainWindow::_on_use_gpu_toggled(bool checked) {
    settings.set(QStringLiteral("use_gpu"), checked);
    _last_gpu_state = checked;
    _update_gpu_checkbox_label(checked);
    // A run waiting for the detection only for the GPU's sake starts at once without it.
    if (!checked && std::exchange(_start_after_detection, false)) {
        _update_convert_button_state();
        _start_conversion();
    }
}

void MainWindow::_on_hardware_detected(GpuFindings findings) {
    hardware.apply_findings(std::move(findings));
    if (const std::optional<QString> name = hardware.get_gpu_name()) {
        label_gpu_name->setText(QStringLiteral("GPU") + tr(QStringLiteral("colon")) + u' ' + *name);
        label_gpu_name->show();
    }
    if (_is_image_mode()) {
        _update_gpu_checkbox_label(false); // the box stays parked until video mode
    } else {
        _update_gpu_controls_state(QStringLiteral("video"));
    }
    if (std::exchange(_start_after_detection, false)) {
        _update_convert_button_state();
        _start_conversion();
    } else {
        _update_estimated_size(); // now measured with the encoder a run would use
    }
}

void MainWindow::_start_hardware_detection() {
    if (_hardware_task != 0)
        return;
    _hardware_task = _tasks.run<GpuFindings>(
        [machine = hardware.facilities()](const BackgroundTasks::StopFlag& stop) {
            return HardwareDetector::detect_gpu_and_encoders(machine, &stop);
        },
        [this](GpuFindings findings) { _on_hardware_detected(std::move(findings)); });
}

void MainWindow::_finish_hardware_detection() {
    _start_hardware_detection();
    _tasks.finish(_hardware_task);
}

void MainWindow::_update_gpu_checkbox_label(bool checked) {
    if (!hardware.is_detected()) {
        check_use_gpu->setText(tr(QStringLiteral("gpu_checking")));
        return;
    }
    if (!hardware.is_gpu_available()) {
        check_use_gpu->setText(tr(QStringLiteral("gpu_not_available")));
        return;
    }
    const QString state = tr(checked ? QStringLiteral("enabled") : QStringLiteral("disabled"));
    check_use_gpu->setText(tr(QStringLiteral("gpu_detected")) + QStringLiteral(" (") + state +
                           QLatin1Char(')'));
}

// ---- Error log -----------------------------------------------------------------------------

void MainWindow::_log_error(const QString& message) {
    const QString line =
        QLatin1Char('[') +
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
        QStringLiteral("] ") + message;
    print_diagnostic(line);
    // A log that cannot be written is given up silently: the console line is out.
    if (!QDir().mkpath(QFileInfo(_log_file).absolutePath())) {
        return;
    }
    QFile file(_log_file);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
        return;
    }
    file.write((line + QLatin1Char('\n')).toUtf8());
}
