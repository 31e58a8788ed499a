// The rules that keep the video options consistent: quality presets and their locks, the custom
// size fields, the codecs each container can hold, the GPU switch, and the size estimate.

#include "ui/main_window.h"

#include <QComboBox>
#include <QSpinBox>

std::optional<QualityPreset> MainWindow::_apply_quality_preset() {
    return std::nullopt;
}

void MainWindow::_on_preset_changed(int /*index*/) {}

void MainWindow::_on_resolution_changed(int /*index*/) {}

void MainWindow::_update_custom_resolution_visibility() {
    const bool custom = combo_resolution->currentData().toString() == QLatin1String("custom");
    custom_resolution_widget->setVisible(custom);
    const bool editable = custom && combo_resolution->isEnabled();
    spin_custom_width->setEnabled(editable);
    spin_custom_height->setEnabled(editable);
}

void MainWindow::_update_estimated_size() {}

std::pair<bool, std::optional<QString>> MainWindow::_apply_codec_constraints(
    QComboBox* /*combo*/, const std::optional<QStringList>& /*allowed*/,
    const std::optional<QString>& /*default_codec*/, bool /*force_default*/) {
    return {false, std::nullopt};
}

void MainWindow::_set_combo_codec(QComboBox* /*combo*/, const QString& /*codec_id*/) {}

void MainWindow::_on_format_changed(std::optional<int> /*index*/) {}

void MainWindow::_on_video_codec_changed(int /*index*/) {}

bool MainWindow::_update_gpu_toggle_for_codec(const std::optional<QString>& /*video_codec*/) {
    return false;
}
