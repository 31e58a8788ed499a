// The rules that keep the video options consistent: quality presets and their locks, the custom
// size fields, the codecs each container can hold, the GPU switch, and the size estimate.
//
// Qt's change notifications are synchronous: selecting an item from code runs every handler
// connected to that list before the call returns. The rules below rely on that nesting.

#include "ui/main_window.h"
#include "ui/remembered_options.h"
#include "ui/size_estimate_label.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStandardItemModel>

#include <algorithm>

namespace {

const QString kAuto = QStringLiteral("auto");
const QString kCustom = QStringLiteral("custom");

// The data of the current item; none when nothing is selected.
std::optional<QString> current_id(const QComboBox* combo) {
    const QVariant data = combo->currentData();
    return data.isValid() ? std::optional<QString>(data.toString()) : std::nullopt;
}

// Greys an item out or brings it back; a disabled item stays listed but cannot be chosen.
void set_item_enabled(QComboBox* combo, int index, bool enabled) {
    if (auto* model = qobject_cast<QStandardItemModel*>(combo->model())) {
        model->item(index)->setEnabled(enabled);
    }
}

// Selects the item whose data is `id`, when there is one (its handlers run at once).
void select_id(QComboBox* combo, const QString& id) {
    const int index = combo->findData(id);
    if (index >= 0) {
        combo->setCurrentIndex(index);
    }
}

// A codec's display name in its table, if it has one.
std::optional<QString> name_in(const VideoConverter::CodecTable& table, const QString& codec_id) {
    for (const auto& [id, name] : table) {
        if (id == codec_id) {
            return name;
        }
    }
    return std::nullopt;
}

std::optional<QString> non_empty(const std::optional<QString>& text) {
    return text && !text->isEmpty() ? text : std::nullopt;
}

} // namespace

// ---- Presets and their locks ---------------------------------------------------------------

std::optional<QualityPreset> MainWindow::_apply_quality_preset() {
    if (!video_info) {
        return std::nullopt;
    }
    const QualityPresets presets = VideoAnalyzer::suggest_quality_presets(video_info);
    const int index = combo_preset->currentIndex();
    // The last item is the manual setting.
    if (index < 0 || index + 1 >= static_cast<int>(kPresetItemKeys.size())) {
        return std::nullopt;
    }
    const auto found = std::find_if(presets.begin(), presets.end(), [&](const auto& entry) {
        return entry.first == kPresetItemKeys[static_cast<size_t>(index)];
    });
    if (found == presets.end()) {
        return std::nullopt; // no presets for a file without a picture
    }
    const QualityPreset& preset = found->second;
    spin_video_bitrate->setValue(preset.video_bitrate);
    spin_audio_bitrate->setValue(preset.audio_bitrate);
    if (const std::optional<QString> resolution = non_empty(preset.suggested_resolution)) {
        select_id(combo_resolution, *resolution);
    }
    _update_estimated_size();
    return preset;
}

void MainWindow::_on_preset_changed(int index) {
    if (index == combo_preset->count() - 1) {
        // Manual settings: everything editable again, values kept.
        spin_video_bitrate->setEnabled(true);
        spin_audio_bitrate->setEnabled(true);
        combo_resolution->setEnabled(true);
    } else {
        const bool was_locked = !combo_resolution->isEnabled();
        const std::optional<QualityPreset> preset = _apply_quality_preset();
        // A preset owns the bitrates, even before there is a video to apply it to.
        spin_video_bitrate->setEnabled(false);
        spin_audio_bitrate->setEnabled(false);
        const bool lock = preset && preset->lock_resolution.value_or(false);
        combo_resolution->setEnabled(!lock);
        const std::optional<QString> suggested =
            preset ? non_empty(preset->suggested_resolution) : std::nullopt;
        if (lock && suggested && combo_resolution->findData(*suggested) >= 0) {
            select_id(combo_resolution, *suggested);
        } else if (was_locked && preset) {
            // Leaving a locked preset returns to the source size, whatever the new one suggests.
            select_id(combo_resolution, kAuto);
        }
    }
    _update_custom_resolution_visibility();
}

// ---- Resolution ----------------------------------------------------------------------------

void MainWindow::_on_resolution_changed(int /*index*/) {
    _update_custom_resolution_visibility();
    _update_estimated_size();
}

void MainWindow::_update_custom_resolution_visibility() {
    const bool custom = combo_resolution->currentData().toString() == kCustom;
    custom_resolution_widget->setVisible(custom);
    const bool editable = custom && combo_resolution->isEnabled();
    spin_custom_width->setEnabled(editable);
    spin_custom_height->setEnabled(editable);
}

// ---- The estimate --------------------------------------------------------------------------

void MainWindow::_update_estimated_size() {
    if (!video_info) {
        return;
    }
    const QString resolution_id = combo_resolution->currentData().toString();
    const ResolutionChoice resolution =
        resolution_id == kCustom ? ResolutionChoice(std::make_pair(spin_custom_width->value(),
                                                                   spin_custom_height->value()))
                                 : ResolutionChoice(resolution_id);
    const QString fps_text = combo_fps->currentText();
    bool is_number = false;
    const double fps = fps_text.toDouble(&is_number); // C locale, whatever the system's
    const FrameRateChoice frame_rate =
        fps_text.toLower() != kAuto && is_number ? FrameRateChoice(fps) : FrameRateChoice(kAuto);
    const qint64 estimate = VideoAnalyzer::estimate_output_size(
        video_info, spin_video_bitrate->value(), spin_audio_bitrate->value(),
        combo_format->currentText(), combo_video_codec->currentData().toString(),
        combo_audio_codec->currentData().toString(), resolution, frame_rate);
    label_estimated->show_first_guess(estimate, _sample_job());
}

std::optional<SampleJob> MainWindow::_sample_job() const {
    // A conversion has the processors to itself; its output is the size anyway. Before the
    // hardware is known, the encoder a run would use is not.
    const bool gpu_unknown = check_use_gpu->isChecked() && !hardware.is_detected();
    const bool running = converter.is_converting() || _start_after_detection || _is_batch_running();
    if (!video_info || !input_file || running || gpu_unknown)
        return std::nullopt;
    const VideoChoices choices = _video_choices();
    SampleJob job;
    job.input_file = *input_file;
    job.source = *video_info;
    job.container = choices.format;
    job.params =
        converter
            .conversion_params(QStringLiteral("sample.") + choices.format, choices.video_codec,
                               choices.audio_codec, choices.video_bitrate, choices.audio_bitrate,
                               choices.resolution, choices.frame_rate, choices.use_gpu,
                               video_info->duration)
            .first;
    job.ffmpeg_path = converter.ffmpeg_path;
    job.ffprobe_path = analyzer.ffprobe_path;
    return job;
}

QString MainWindow::_chosen_resolution() const {
    const QString resolution = combo_resolution->currentData().toString();
    if (resolution != kCustom)
        return resolution;
    return QStringLiteral("%1x%2").arg(spin_custom_width->value()).arg(spin_custom_height->value());
}

QString MainWindow::_chosen_frame_rate() const {
    const QString fps_text = combo_fps->currentText();
    return fps_text == QLatin1String("Auto") ? QStringLiteral("auto") : fps_text;
}

// ---- Codecs the container can hold ---------------------------------------------------------

std::pair<bool, std::optional<QString>>
MainWindow::_apply_codec_constraints(QComboBox* combo, const std::optional<QStringList>& allowed,
                                     const std::optional<QString>& default_codec,
                                     bool force_default) {
    const bool restricted = allowed && !allowed->isEmpty();
    for (int index = 0; index < combo->count(); ++index) {
        set_item_enabled(combo, index,
                         !restricted || allowed->contains(combo->itemData(index).toString()));
    }
    if (!restricted) {
        return {false, current_id(combo)};
    }
    const QString current = current_id(combo).value_or(QString());
    const bool default_allowed = default_codec && allowed->contains(*default_codec);
    QString target = current;
    if (force_default && default_allowed) {
        target = *default_codec;
    } else if (!allowed->contains(target)) {
        target = default_allowed ? *default_codec : allowed->first();
    }
    const bool changed = target != current;
    if (changed) {
        int index = combo->findData(target);
        for (int candidate = 0; index < 0 && candidate < combo->count(); ++candidate) {
            if (allowed->contains(combo->itemData(candidate).toString())) {
                index = candidate;
            }
        }
        if (index >= 0) {
            combo->setCurrentIndex(index); // the list's handlers run now
        }
    }
    return {changed, current_id(combo)};
}

void MainWindow::_set_combo_codec(QComboBox* combo, const QString& codec_id) {
    const int index = combo->findData(codec_id);
    if (index >= 0 && index != combo->currentIndex()) {
        combo->setCurrentIndex(index);
    }
}

QString MainWindow::_codec_display_name(const VideoConverter::CodecTable& table,
                                        const QString& codec_id) {
    return name_in(table, codec_id).value_or(codec_id.toUpper());
}

QString MainWindow::_gpu_forced_off_text(const QString& codec_id) const {
    const QString name =
        name_in(VideoConverter::VIDEO_CODECS, codec_id).value_or(combo_video_codec->currentText());
    return tr(QStringLiteral("gpu_forced_off_for_codec")).replace(QStringLiteral("{codec}"), name);
}

void MainWindow::_show_codec_adjustment_box(const QString& container, const QStringList& lines) {
    QStringList details;
    for (const QString& line : lines) {
        details << QStringLiteral("- ") + line;
    }
    // The details go in last, so that their own text is never searched for a placeholder.
    const QString text = tr(QStringLiteral("format_codec_adjusted_message"))
                             .replace(QStringLiteral("{format}"), container.toUpper())
                             .replace(QStringLiteral("{details}"), details.join(QLatin1Char('\n')));
    dialogs->information(this, tr(QStringLiteral("format_codec_adjusted_title")), text);
}

void MainWindow::_on_format_changed(std::optional<int> /*index*/) {
    const QString format = combo_format->currentText();
    const ContainerRules rules = VideoConverter::get_container_compatibility(format);
    const bool force_defaults = rules.force_defaults.value_or(false);
    QStringList lines;
    // Restricts one codec list and collects its line when the selection changed. A new video
    // codec has already been through _on_video_codec_changed (and its GPU notice) by then.
    const auto constrain = [&](QComboBox* combo, const std::optional<QStringList>& allowed,
                               const std::optional<QString>& default_codec,
                               const VideoConverter::CodecTable& table, const char* line_key) {
        const auto [changed, codec] =
            _apply_codec_constraints(combo, allowed, default_codec, force_defaults);
        if (changed && non_empty(codec)) {
            lines << tr(QString::fromLatin1(line_key))
                         .replace(QStringLiteral("{codec}"), _codec_display_name(table, *codec));
        }
    };
    constrain(combo_video_codec, rules.video_codecs, rules.default_video,
              VideoConverter::VIDEO_CODECS, "format_video_codec_adjusted");
    constrain(combo_audio_codec, rules.audio_codecs, rules.default_audio,
              VideoConverter::AUDIO_CODECS, "format_audio_codec_adjusted");

    // Only a transition made here, with the video codec left as it was, adds the GPU line.
    const std::optional<QString> current_video = current_id(combo_video_codec);
    if (_update_gpu_toggle_for_codec(current_video) && _format_change_feedback_enabled) {
        lines << _gpu_forced_off_text(*current_video);
    }
    if (!lines.isEmpty() && _format_change_feedback_enabled) {
        _show_codec_adjustment_box(format, lines);
    }
    _update_estimated_size();
}

// ---- The GPU switch ------------------------------------------------------------------------

void MainWindow::_on_video_codec_changed(int index) {
    const QVariant data = combo_video_codec->itemData(index);
    const std::optional<QString> codec =
        data.isValid() ? std::optional<QString>(data.toString()) : std::nullopt;
    if (!_update_gpu_toggle_for_codec(codec) || !_format_change_feedback_enabled) {
        return;
    }
    const QString named = non_empty(codec).value_or(combo_video_codec->currentData().toString());
    dialogs->information(this, tr(QStringLiteral("format_codec_adjusted_title")),
                         _gpu_forced_off_text(named));
}

void MainWindow::_set_gpu_checked_silently(bool checked) {
    // Blocked: these changes are the program's, not the user's preference.
    const QSignalBlocker blocker(check_use_gpu);
    check_use_gpu->setChecked(checked);
}

bool MainWindow::_update_gpu_toggle_for_codec(const std::optional<QString>& video_codec) {
    if (!hardware.is_gpu_available()) {
        _gpu_forced_off = false;
        return false;
    }
    if (!non_empty(video_codec)) {
        return false;
    }
    const bool was_forced = _gpu_forced_off;
    const bool supported = hardware.supports_hardware_encoding(*video_codec);
    _gpu_forced_off = !supported;
    if (!supported) {
        _set_gpu_checked_silently(false);
        check_use_gpu->setEnabled(false);
        _update_gpu_checkbox_label(false);
        return !was_forced;
    }
    if (!check_use_gpu->isEnabled()) {
        check_use_gpu->setEnabled(true);
    }
    if (was_forced) {
        // Released: the user's own preference comes back.
        _set_gpu_checked_silently(_stored_flag("use_gpu", true));
    }
    _update_gpu_checkbox_label(check_use_gpu->isChecked());
    return false;
}
