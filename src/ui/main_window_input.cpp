// Taking an input file (a drop or the open-file dialog) and switching between the video and
// image modes.

#include "ui/drop_zone.h"
#include "ui/main_window.h"

#include <QComboBox>

const std::set<QString> MainWindow::VIDEO_EXTENSIONS = {
    QStringLiteral("avi"), QStringLiteral("flv"), QStringLiteral("m4v"), QStringLiteral("mkv"),
    QStringLiteral("mov"), QStringLiteral("mp4"), QStringLiteral("wmv"), QStringLiteral("webm")};

const std::set<QString> MainWindow::IMAGE_EXTENSIONS = {
    QStringLiteral("ico"), QStringLiteral("jpg"), QStringLiteral("png"), QStringLiteral("jpeg"),
    QStringLiteral("webp")};

const std::vector<std::pair<QString, QStringList>> MainWindow::IMAGE_CONVERSION_RULES = {
    {QStringLiteral("jpg"), {QStringLiteral("png"), QStringLiteral("ico")}},
    {QStringLiteral("jpeg"), {QStringLiteral("png"), QStringLiteral("ico")}},
    {QStringLiteral("png"), {QStringLiteral("jpg"), QStringLiteral("ico")}},
    {QStringLiteral("webp"), {QStringLiteral("jpg")}},
};

void MainWindow::_select_input_file() {}

void MainWindow::_on_file_dropped(const QString& /*file_path*/) {}

void MainWindow::_display_video_info() {}

void MainWindow::_display_image_info() {}

std::optional<ImageInfo> MainWindow::_analyze_image_file(const QString& /*path*/) {
    return std::nullopt;
}

void MainWindow::_configure_image_output_formats(const std::optional<QString>& /*source_format*/) {}

QString MainWindow::_image_format_label(const QString& fmt) const {
    return fmt.toUpper();
}

void MainWindow::_on_image_format_changed(int /*index*/) {}

bool MainWindow::_is_supported_image_file(const QString& extension) {
    return IMAGE_EXTENSIONS.count(extension) > 0;
}

bool MainWindow::_is_supported_video_file(const QString& extension) {
    return VIDEO_EXTENSIONS.count(extension) > 0;
}

void MainWindow::_update_convert_button_state() {}

void MainWindow::_reset_info_section() {}

QString MainWindow::_dropzone_text_for_mode(const std::optional<QString>& mode) const {
    if (mode == QStringLiteral("image")) {
        return tr(QStringLiteral("select_image_file")) + QLatin1Char('\n') +
               tr(QStringLiteral("drop_image_prompt"));
    }
    return tr(QStringLiteral("select_video_file")) + QLatin1Char('\n') +
           tr(QStringLiteral("drop_video_prompt"));
}

void MainWindow::_update_dropzone_text() {
    drop_zone->update_text(_dropzone_text_for_mode(combo_mode->currentData().toString()));
}

void MainWindow::_on_mode_changed(int /*index*/) {}

bool MainWindow::_is_image_mode() const {
    return combo_mode->currentData().toString() == QLatin1String("image");
}

void MainWindow::_set_mode(const std::optional<QString>& /*mode*/) {}

void MainWindow::_update_gpu_controls_state(const QString& /*mode*/) {}
