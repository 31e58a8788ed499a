// Taking an input file (a drop or the open-file dialog) and switching between the video and
// image modes.

#include "core/diagnostics.h"
#include "core/file_names.h"
#include "core/media_formats.h"
#include "ui/compact_card.h"
#include "ui/drop_zone.h"
#include "ui/main_window.h"

#include "core/conversion_queue.h"
#include "ui/batch_run.h"
#include "ui/number_text.h"
#include "ui/outcome_text.h"
#include "ui/queue_widget.h"
#include "ui/size_estimate_label.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>

#include <utility>

namespace {

// What a row of the info card shows when the file has nothing to tell for it.
const QString kNoValue = QStringLiteral("\u2014");

// What a probe off the interface thread hands back.
struct ProbeOutcome {
    std::optional<MediaInfo> info;
    QString failure; // the diagnostic line, when there is no record
    Outcome facts;   // why there is none
};

// A warning box titled with the catalogue's "error".
void warn(MainWindow& window, const char* text_key) {
    window.dialogs->warning(&window, window.tr(QStringLiteral("error")),
                            window.tr(QString::fromLatin1(text_key)));
}

} // namespace

void MainWindow::_select_input_file() {
    const QString filter = _is_image_mode() ? _image_file_filter() : _video_file_filter();
    const QStringList paths =
        dialogs->getOpenFileNames(this, tr(QStringLiteral("select_file")), QString(), filter);
    if (paths.size() == 1) {
        _on_file_dropped(paths.first());
    } else if (!paths.isEmpty()) {
        _take_files(paths);
    }
}

void MainWindow::_on_file_dropped(const QString& file_path) {
    if (_run_lock.is_locked()) {
        return; // a running conversion keeps its input
    }
    // An empty text stands for the current folder: it exists, and has no extension.
    if (!file_path.isEmpty() && !QFileInfo::exists(file_path)) {
        warn(*this, "file_not_found");
        return;
    }
    // A folder, or one more file for the list shown, goes to the queue.
    if ((!file_path.isEmpty() && QFileInfo(file_path).isDir()) || _has_batch()) {
        _take_files({file_path});
        return;
    }
    // The new input replaces the one whose probe may still run.
    _cancel_probe();
    const QString extension = file_name_extension(file_path).toLower();
    input_file = QDir::toNativeSeparators(file_path);
    // Escaped: a name is shown as written, even one holding "<" or "&".
    label_selected_file->setText(QStringLiteral("<b>") +
                                 QFileInfo(file_path).fileName().toHtmlEscaped() +
                                 QStringLiteral("</b>"));
    if (_is_image_mode()) {
        _take_image_input(file_path, extension);
    } else {
        _take_video_input(file_path, extension);
    }
}

void MainWindow::_take_image_input(const QString& path, const QString& extension) {
    if (_is_supported_video_file(extension)) {
        _take_in_other_mode(path, QStringLiteral("video"));
        return;
    }
    if (!_is_supported_image_file(extension)) {
        warn(*this, "unsupported_image_input");
        _forget_input();
        return;
    }
    std::optional<ImageInfo> info = _analyze_image_file(path);
    if (!info) {
        _forget_input(); // the analysis has told the user and logged why
        return;
    }
    image_info = std::move(info);
    video_info.reset();
    _display_image_info();
    _configure_image_output_formats(image_info->format); // refilled silently
    _update_convert_button_state();
    _update_image_estimated_size();
}

// A video dropped in image mode, or a picture in video mode: the window takes it in the mode
// it belongs to, and says so under its name.
void MainWindow::_take_in_other_mode(const QString& path, const QString& mode) {
    _set_mode(mode);
    _on_file_dropped(path);
    if (input_file) {
        label_selected_file->setText(
            label_selected_file->text() + QStringLiteral("<br><small>") +
            tr(QStringLiteral("switched_to_") + mode + QStringLiteral("_mode")).toHtmlEscaped() +
            QStringLiteral("</small>"));
    }
}

void MainWindow::_take_video_input(const QString& path, const QString& extension) {
    if (_is_supported_image_file(extension)) {
        _take_in_other_mode(path, QStringLiteral("image"));
        return;
    }
    if (!_is_supported_video_file(extension)) {
        warn(*this, "unsupported_video_input");
        _forget_input();
        return;
    }
    _start_probe(path);
}

void MainWindow::_start_probe(const QString& path) {
    // Nothing of the previous input is shown or started while this one is read.
    video_info.reset();
    image_info.reset();
    _show_probing(true);
    _update_convert_button_state();
    _probe_task = _tasks.run<ProbeOutcome>(
        [prober = analyzer, path](const BackgroundTasks::StopFlag& stop) {
            ProbeOutcome outcome;
            outcome.info = prober._probe(path, outcome.failure, outcome.facts, &stop);
            return outcome;
        },
        [this](ProbeOutcome outcome) {
            _on_probe_finished(std::move(outcome.info), outcome.failure, outcome.facts);
        });
}

void MainWindow::_on_probe_finished(std::optional<MediaInfo> info, const QString& failure,
                                    const Outcome& facts) {
    _probe_task.reset();
    _show_probing(false);
    if (!info) {
        print_diagnostic(failure);
        // Forgotten before the box: a file dropped while it is open is not forgotten with it.
        _forget_input();
        dialogs->critical(this, tr(QStringLiteral("error")),
                          tr(QStringLiteral("probe_failed")) + QLatin1Char('\n') +
                              cause_sentence(tr, facts),
                          outcome_details(facts));
        return;
    }
    video_info = std::move(info);
    if (!video_info->video_stream) {
        _refuse_pictureless_input();
        return;
    }
    _tell_streams_left_out();
    image_info.reset();
    _display_video_info();
    _apply_quality_preset();
    _update_convert_button_state();
}

void MainWindow::_cancel_probe() {
    if (!_probe_task) {
        return;
    }
    _tasks.stop(*_probe_task); // its ffprobe is killed, its result never arrives
    _probe_task.reset();
    _show_probing(false);
}

void MainWindow::_finish_probe() {
    if (_probe_task) {
        _tasks.finish(*_probe_task);
    }
}

void MainWindow::_show_probing(bool probing) {
    drop_zone->set_busy(probing ? tr(QStringLiteral("reading_file")) : QString());
    if (!probing) {
        return;
    }
    _reset_info_section();
    info_group->show();
    info_stack->setCurrentIndex(0);
    label_duration->setText(tr(QStringLiteral("reading_file")));
}

// A file without a picture ffmpeg can decode converts to nothing worth having: it is refused,
// with the reason.
void MainWindow::_refuse_pictureless_input() {
    const std::optional<QString> codec = video_info->undecodable_video;
    const QString reason =
        codec
            ? tr(QStringLiteral("cannot_decode_picture")).replace(QStringLiteral("{codec}"), *codec)
            : tr(QStringLiteral("no_picture_in_file"));
    _forget_input(); // before the box, as for a failed probe
    dialogs->warning(this, tr(QStringLiteral("error")), reason);
}

void MainWindow::_tell_streams_left_out() {
    QStringList kinds;
    for (const QString& type : video_info->undecodable_streams) {
        const bool named = type == QLatin1String("audio") || type == QLatin1String("subtitle");
        const QString kind =
            tr(QStringLiteral("stream_kind_") + (named ? type : QStringLiteral("other")));
        if (!kinds.contains(kind)) {
            kinds << kind;
        }
    }
    if (kinds.isEmpty()) {
        return;
    }
    dialogs->information(
        this, tr(QStringLiteral("information")),
        tr(QStringLiteral("streams_left_out"))
            .replace(QStringLiteral("{streams}"), kinds.join(QStringLiteral(", "))));
}

// Back to the no-input state of the current mode; the file label asks for a file again, as the
// refused one is not taken (the box has named why).
void MainWindow::_forget_input() {
    label_selected_file->setText(tr(_is_image_mode() ? QStringLiteral("select_image_input_file")
                                                     : QStringLiteral("select_input_file")));
    input_file.reset();
    video_info.reset();
    image_info.reset();
    _reset_info_section();
    if (_is_image_mode()) {
        _configure_image_output_formats(std::nullopt);
    }
    _update_convert_button_state();
}

void MainWindow::_display_video_info() {
    if (!video_info) {
        return;
    }
    info_group->show();
    info_stack->setCurrentIndex(0);
    label_duration->setText(VideoAnalyzer::format_duration(video_info->duration));
    if (const std::optional<VideoStreamInfo>& video = video_info->video_stream) {
        label_resolution->setText(
            tr(QStringLiteral("picture_at_rate"))
                .replace(QStringLiteral("{width}"), QString::number(video->width))
                .replace(QStringLiteral("{height}"), QString::number(video->height))
                .replace(QStringLiteral("{fps}"), decimal_text(tr, video->fps, 1)));
        label_codec->setText(video->codec.toUpper());
        label_bitrate->setText(bitrate_text(tr, video_info->bitrate));
    } else {
        // Sound only: nothing to tell about a picture, and nothing left from a previous file.
        for (QLabel* label : {label_resolution, label_codec, label_bitrate}) {
            label->setText(kNoValue);
        }
    }
    label_size->setText(size_text(tr, video_info->file_size));
    _update_estimated_size();
}

void MainWindow::_display_image_info() {
    if (!image_info) {
        return;
    }
    info_group->show();
    info_stack->setCurrentIndex(1);
    label_image_format->setText(image_info->format);
    label_image_dimensions->setText(
        QStringLiteral("%1x%2").arg(image_info->width).arg(image_info->height));
    label_image_size->setText(size_text(tr, image_info->file_size));
}

std::optional<ImageInfo> MainWindow::_analyze_image_file(const QString& path) {
    try {
        return ImageConverter::read_image_info(path);
    } catch (const ImageIoError& error) {
        warn(*this, "image_metadata_error");
        _log_error(QStringLiteral("Image analysis failed for ") + path + QStringLiteral(": ") +
                   error.description());
        return std::nullopt;
    }
}

QStringList MainWindow::_image_outputs_for(const QString& source_format) {
    return MediaFormats::offered_picture_targets(source_format);
}

QString MainWindow::_video_file_filter() const {
    return tr(QStringLiteral("video_file_filter"))
        .replace(QStringLiteral("{patterns}"),
                 MediaFormats::file_patterns(MediaFormats::video_input_extensions()));
}

QString MainWindow::_image_file_filter() const {
    QStringList extensions;
    for (const PictureFormat& format : MediaFormats::picture_formats()) {
        extensions << format.id;
    }
    return tr(QStringLiteral("image_file_filter"))
        .replace(QStringLiteral("{patterns}"), MediaFormats::file_patterns(extensions));
}

void MainWindow::_configure_image_output_formats(const std::optional<QString>& source_format) {
    const bool has_source = source_format && !source_format->isEmpty();
    const QStringList allowed = has_source ? _image_outputs_for(*source_format) : QStringList();
    _fill_image_formats(allowed);
    if (allowed.isEmpty() && has_source) {
        warn(*this, "image_conversion_not_available");
    }
}

void MainWindow::_fill_image_formats(const QStringList& allowed) {
    QStringList labels;
    {
        // Refilled silently: nothing is stored until the user picks a format.
        const QSignalBlocker blocker(combo_image_format);
        combo_image_format->clear();
        for (const QString& format : allowed) {
            labels << _image_format_label(format);
            combo_image_format->addItem(labels.last(), format);
        }
        const QString remembered = _stored_text("last_image_format", QString());
        const int remembered_index =
            allowed.contains(remembered) ? combo_image_format->findData(remembered) : -1;
        if (remembered_index >= 0) {
            combo_image_format->setCurrentIndex(remembered_index);
        } else if (!allowed.isEmpty()) {
            combo_image_format->setCurrentIndex(0);
        }
        combo_image_format->setEnabled(!allowed.isEmpty());
    }
    label_image_hint->setText(allowed.isEmpty() ? tr(QStringLiteral("image_output_hint"))
                                                : tr(QStringLiteral("image_output_available"))
                                                      .replace(QStringLiteral("{formats}"),
                                                               labels.join(QStringLiteral(", "))));
}

QString MainWindow::_image_format_label(const QString& fmt) const {
    const PictureFormat* format = MediaFormats::picture_format(fmt);
    if (format && !format->label_key.isEmpty()) {
        return tr(format->label_key);
    }
    return fmt.toUpper();
}

void MainWindow::_on_image_format_changed(int index) {
    const QString format = combo_image_format->itemData(index).toString();
    if (!format.isEmpty()) {
        settings.set(QStringLiteral("last_image_format"), format.toStdString());
    }
    _update_convert_button_state();
    _update_image_estimated_size();
}

void MainWindow::_update_image_estimated_size() {
    const QString target = combo_image_format->currentData().toString();
    if (!_is_image_mode() || !image_info || !input_file || target.isEmpty()) {
        label_image_estimated->reset();
        return;
    }
    label_image_estimated->measure_image(image_converter, *input_file, target);
}

bool MainWindow::_is_supported_image_file(const QString& extension) {
    return MediaFormats::is_picture_extension(extension);
}

bool MainWindow::_is_supported_video_file(const QString& extension) {
    return MediaFormats::is_video_input_extension(extension);
}

void MainWindow::_update_convert_button_state() {
    const bool image_ready = combo_image_format->count() > 0;
    bool ready =
        _is_image_mode() ? input_file && image_info && image_ready : input_file && video_info;
    if (_has_batch()) {
        ready = queue->waiting_count() > 0 && !_is_batch_running() &&
                (!_is_image_mode() || image_ready);
    }
    // An image being written, or a run waiting for the hardware detection, keeps Start disabled
    // whatever is taken in meanwhile.
    btn_convert->setEnabled(ready && !_image_job.is_running() && !_start_after_detection);
}

void MainWindow::_reset_info_section() {
    info_group->hide();
    for (QLabel* label : {label_duration, label_resolution, label_codec, label_bitrate, label_size,
                          label_image_format, label_image_dimensions, label_image_size}) {
        label->clear();
    }
    label_estimated->reset();
    label_image_estimated->reset();
}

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

void MainWindow::_on_mode_changed(int index) {
    _set_mode(combo_mode->itemData(index).toString());
}

bool MainWindow::_is_image_mode() const {
    return combo_mode->currentData().toString() == QLatin1String("image");
}

void MainWindow::_set_mode(const std::optional<QString>& mode) {
    const bool image = mode == QStringLiteral("image");
    const QString normalized = image ? QStringLiteral("image") : QStringLiteral("video");
    _cancel_probe();
    if (std::exchange(_start_after_detection, false)) {
        progress_group->hide(); // the run that waited for the detection is given up
    }
    const int index = combo_mode->findData(normalized);
    if (index >= 0 && index != combo_mode->currentIndex()) {
        const QSignalBlocker blocker(combo_mode); // no second round through _on_mode_changed
        combo_mode->setCurrentIndex(index);
    }
    mode_stack->setCurrentIndex(image ? 1 : 0);
    // Stored when it changes: a start in the stored mode writes nothing.
    if (_stored_text("conversion_mode", QString()) != normalized)
        settings.set(QStringLiteral("conversion_mode"), normalized.toStdString());
    input_file.reset();
    video_info.reset();
    image_info.reset();
    _reset_info_section();
    if (queue && queue->clear()) {
        _batch->forget_probes();
        if (queue_widget)
            queue_widget->hide();
    }
    label_selected_file->setText(tr(image ? QStringLiteral("select_image_input_file")
                                          : QStringLiteral("select_input_file")));
    if (image) {
        _configure_image_output_formats(std::nullopt);
        progress_group->hide();
    }
    _update_dropzone_text();
    _update_gpu_controls_state(normalized);
    _update_convert_button_state();
}

void MainWindow::_update_gpu_controls_state(const QString& mode) {
    if (mode == QLatin1String("image")) {
        // Parked: images never use the adapter. The state comes back with video mode; a box
        // the codec holds off keeps the preference it had.
        if (!_gpu_forced_off) {
            _last_gpu_state = check_use_gpu->isChecked();
        }
        _set_gpu_checked_silently(false);
        check_use_gpu->setEnabled(false);
        _update_gpu_checkbox_label(false);
        return;
    }
    if (!hardware.is_detected()) {
        // The preference, until the detection tells what a run would do with it.
        check_use_gpu->setEnabled(true);
        _set_gpu_checked_silently(_last_gpu_state);
        _update_gpu_checkbox_label(_last_gpu_state);
        return;
    }
    const bool available = hardware.is_gpu_available();
    check_use_gpu->setEnabled(available);
    const bool desired = available && _last_gpu_state;
    _set_gpu_checked_silently(desired);
    if (available) {
        settings.set(QStringLiteral("use_gpu"), desired);
    }
    // The box says what a run would do with the codec selected now, without a notice.
    _gpu_forced_off = false;
    _update_gpu_toggle_for_codec(combo_video_codec->currentData().toString());
    _update_gpu_checkbox_label(check_use_gpu->isChecked());
}
