// Running conversions: the output folder, starting a video run on the controller's worker or
// an image conversion on its job's thread, progress, the end of a run, stopping, and closing
// the window.

#include "ui/main_window.h"

#include "core/file_names.h"
#include "ui/batch_run.h"
#include "ui/compact_card.h"
#include "ui/drop_zone.h"
#include "ui/number_text.h"
#include "ui/outcome_text.h"
#include "ui/result_box.h"
#include "ui/size_estimate_label.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>

#include <algorithm>
#include <functional>
#include <utility>

namespace {

// How long closing the window waits for a stopped run's thread. The worker itself kills an
// ffmpeg that ignores the stop request after a grace of five seconds, so this covers it.
constexpr unsigned long CLOSE_WAIT_MS = 6000;
// A single run that ends after this long is announced by the desktop when the window is not
// the active one.
constexpr qint64 kNotifyAfterMs = 30000;

// A callback for start_conversion that passes one worker's reports to `handler` only while that
// worker's run is the window's latest: a stopped run whose cancellation arrives after the next
// start, or any run once the window has closed, no longer touches the controls.
template <typename... Args>
std::function<void(Args...)> for_this_run(MainWindow* window,
                                          void (MainWindow::*handler)(Args...)) {
    return [window, handler, run = window->_run_serial](Args... args) {
        if (run == window->_run_serial)
            (window->*handler)(args...);
    };
}

QString time_remaining_text(const TranslationManager& tr, const QString& time) {
    return tr(QStringLiteral("time_remaining")) + tr(QStringLiteral("colon")) + u' ' + time;
}

QString native_path_in(const QString& folder, const QString& file_name) {
    return QDir::toNativeSeparators(QDir(folder).filePath(file_name));
}

} // namespace

void MainWindow::_select_output_folder() {
    const QString folder = dialogs->getExistingDirectory(
        this, tr(QStringLiteral("output_folder")), _stored_text("last_output_folder", QString()));
    if (folder.isEmpty())
        return;
    // Shown and stored with the system's separators, as the user reads paths elsewhere; Qt reads
    // either form back.
    const QString native = QDir::toNativeSeparators(folder);
    label_output_folder->setText(native);
    settings.set(QStringLiteral("last_output_folder"), native.toStdString());
}

MainWindow::VideoChoices MainWindow::_video_choices() const {
    VideoChoices choices;
    choices.format = combo_format->currentText();
    choices.video_codec = combo_video_codec->currentData().toString();
    choices.audio_codec = combo_audio_codec->currentData().toString();
    choices.video_bitrate = spin_video_bitrate->value();
    choices.audio_bitrate = spin_audio_bitrate->value();
    choices.resolution = _chosen_resolution();
    choices.frame_rate = _chosen_frame_rate();
    choices.use_gpu = check_use_gpu->isChecked();
    return choices;
}

void MainWindow::_start_conversion() {
    if (!input_file && !_has_batch()) {
        dialogs->warning(this, tr(QStringLiteral("error")),
                         tr(_is_image_mode() ? QStringLiteral("select_image_input_file")
                                             : QStringLiteral("select_input_file")));
        return;
    }
    const QString output_folder = label_output_folder->text();
    if (output_folder.isEmpty()) {
        dialogs->warning(this, tr(QStringLiteral("error")),
                         tr(QStringLiteral("select_output_folder")));
        return;
    }
    // The measuring ffmpeg goes before the conversion's starts.
    label_estimated->stop();
    if (_has_batch()) {
        _batch->start(output_folder);
        return;
    }
    if (_is_image_mode()) {
        _start_image_conversion(output_folder);
        return;
    }
    if (check_use_gpu->isChecked() && !hardware.is_detected()) {
        // The encoder depends on what the detection finds; the run starts when it ends.
        _start_hardware_detection();
        _start_after_detection = true;
        progress_group->show();
        progress_bar->setValue(0);
        label_progress_status->setText(tr(QStringLiteral("waiting_for_gpu_check")));
        _update_convert_button_state();
        return;
    }

    const VideoChoices choices = _video_choices();
    const QString output_file = _confirmed_output_path(native_path_in(
        output_folder, VideoConverter::get_output_filename(*input_file, choices.format)));
    if (output_file.isEmpty()) {
        _update_estimated_size(); // not started after all: measured again
        return;
    }
    const bool use_gpu = choices.use_gpu;

    _show_run_started();
    btn_convert->hide();
    btn_stop->show();
    btn_stop->setFocus();

    ++_run_serial;
    _run_clock.start();
    const auto [worker, gpu_used, compatibility] = converter.start_conversion(
        *input_file, output_file, choices.video_codec, choices.audio_codec, choices.video_bitrate,
        choices.audio_bitrate, choices.resolution, choices.frame_rate, use_gpu,
        video_info ? video_info->duration : 0.0, this,
        for_this_run(this, &MainWindow::_on_progress_update),
        for_this_run(this, &MainWindow::_on_conversion_complete),
        for_this_run(this, &MainWindow::_on_conversion_error), video_info);
    current_worker = worker;

    // The boxes below open while the run goes on; its reports are handled underneath them.
    _show_start_adjustments(compatibility);
    _update_estimated_size();
    if (use_gpu && !gpu_used)
        dialogs->information(this, tr(QStringLiteral("information")),
                             tr(QStringLiteral("gpu_disabled_for_codec")));
}

void MainWindow::_show_start_adjustments(const CompatibilityInfo& compatibility) {
    QStringList lines;
    const auto adjust = [&](QComboBox* combo, const QString& original, const QString& sanitized,
                            const VideoConverter::CodecTable& table, const char* line_key) {
        if (original == sanitized || sanitized.isEmpty())
            return;
        _set_combo_codec(combo, sanitized);
        lines << tr(QString::fromLatin1(line_key))
                     .replace(QStringLiteral("{codec}"), _codec_display_name(table, sanitized));
    };
    adjust(combo_video_codec, compatibility.video_original, compatibility.video_sanitized,
           VideoConverter::VIDEO_CODECS, "format_video_codec_adjusted");
    adjust(combo_audio_codec, compatibility.audio_original, compatibility.audio_sanitized,
           VideoConverter::AUDIO_CODECS, "format_audio_codec_adjusted");
    if (!lines.isEmpty() && _format_change_feedback_enabled) {
        const QString container = compatibility.container.isEmpty() ? combo_format->currentText()
                                                                    : compatibility.container;
        _show_codec_adjustment_box(container, lines);
    }
}

void MainWindow::_start_image_conversion(const QString& output_folder) {
    if (!image_info || !input_file) {
        dialogs->warning(this, tr(QStringLiteral("error")),
                         tr(QStringLiteral("select_image_input_file")));
        return;
    }
    const QString target = combo_image_format->currentData().toString();
    if (combo_image_format->count() == 0 || target.isEmpty()) {
        dialogs->warning(this, tr(QStringLiteral("error")),
                         tr(QStringLiteral("image_conversion_not_available")));
        return;
    }
    // The list offered follows the detected format; this check follows the file's name, so a
    // PNG named pic.jpg cannot be turned into a JPEG.
    if (!_image_outputs_for(image_info->extension).contains(target)) {
        dialogs->warning(this, tr(QStringLiteral("error")),
                         tr(QStringLiteral("unsupported_image_conversion")));
        return;
    }
    const QString output_path = _confirmed_output_path(
        native_path_in(output_folder, file_name_stem(*input_file) + QLatin1Char('.') + target));
    if (output_path.isEmpty())
        return;

    btn_convert->setEnabled(false);
    _show_run_started();
    progress_bar->setRange(0, 0); // busy: a picture's conversion has no steps to count
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The picture is decoded and written on the job's thread; the window repaints meanwhile.
    _image_job.start(image_converter, *input_file, output_path, target, this,
                     [this, output_path](const ImageConversionJob::Outcome& outcome) {
                         _on_image_conversion_done(output_path, outcome);
                     });
}

void MainWindow::_on_image_conversion_done(const QString& output_path,
                                           const ImageConversionJob::Outcome& outcome) {
    using Kind = ImageConversionJob::Outcome::Kind;
    progress_bar->setRange(0, 100);
    _show_run_ended(outcome.kind == Kind::Written ? OutcomeCode::Succeeded : OutcomeCode::Failed);
    // A failure's box is shown under the wait cursor; success restores it before its box.
    if (outcome.kind == Kind::Unsupported) {
        dialogs->warning(this, tr(QStringLiteral("error")),
                         tr(QStringLiteral("unsupported_image_conversion")));
        _log_error(QStringLiteral("Unsupported image conversion: ") + outcome.description);
    } else if (outcome.kind == Kind::Failed) {
        dialogs->critical(this, tr(QStringLiteral("error")),
                          tr(QStringLiteral("image_conversion_failed"))
                              .replace(QStringLiteral("{message}"), outcome.description),
                          QString());
        _log_error(QStringLiteral("Image conversion error: ") + outcome.description);
    }
    QApplication::restoreOverrideCursor();
    _update_convert_button_state();
    if (outcome.kind == Kind::Written)
        show_result_box(*dialogs, this, tr, tr(QStringLiteral("success")),
                        tr(QStringLiteral("image_conversion_complete"))
                            .replace(QStringLiteral("{path}"), output_path),
                        QFileInfo(output_path).absolutePath(), output_path);
    if (std::exchange(_close_after_image_conversion, false))
        close();
}

void MainWindow::_stop_conversion() {
    if (_is_batch_running()) {
        _batch->ask_stop();
        return;
    }
    if (!dialogs->question(this, tr(QStringLiteral("stop")),
                           tr(QStringLiteral("cancel_confirmation"))))
        return;
    // The worker ends with its Stopped outcome, which sets the status.
    converter.stop_conversion();
    _reset_ui();
}

void MainWindow::_on_progress_update(const ProgressReport& report) {
    // The worker never goes back; a late report of the run before cannot reach here.
    progress_bar->setValue(std::max(progress_bar->value(), report.percent));
    _taskbar_progress.show(winId(), progress_bar->value());
    QString status = tr(QStringLiteral("converting"));
    if (report.speed)
        status += QStringLiteral(" \u2013 ") + decimal_text(tr, *report.speed, 2) + u'x';
    label_progress_status->setText(status);
    label_time_remaining->setText(time_remaining_text(
        tr, report.time_remaining ? ConversionWorker::_format_time(*report.time_remaining)
                                  : tr(QStringLiteral("calculating"))));
}

void MainWindow::_on_conversion_complete(const Outcome& outcome) {
    // A stop question still open asks about a run that is over.
    dialogs->close_question();
    _reset_ui();
    _show_run_ended(outcome.code);
    // A run long enough for the user to turn to something else is announced by the desktop.
    if (_run_clock.isValid() && _run_clock.elapsed() > kNotifyAfterMs)
        notify_if_away(*dialogs, this, tr(QStringLiteral("run_finished")),
                       outcome.succeeded() ? outcome.output_path : cause_sentence(tr, outcome));
    if (outcome.succeeded()) {
        // A short output is kept, since it holds what could be read, but not called a success.
        const QString text =
            outcome.converted_seconds
                ? tr(QStringLiteral("conversion_truncated"))
                      .replace(QStringLiteral("{converted}"),
                               VideoAnalyzer::format_duration(*outcome.converted_seconds))
                      .replace(QStringLiteral("{total}"),
                               VideoAnalyzer::format_duration(outcome.source_seconds))
                : tr(QStringLiteral("conversion_complete"));
        show_result_box(*dialogs, this, tr,
                        tr(outcome.converted_seconds ? QStringLiteral("conversion_complete")
                                                     : QStringLiteral("success")),
                        text + QLatin1Char('\n') + outcome.output_path,
                        QFileInfo(outcome.output_path).absolutePath(), outcome.output_path);
    } else if (outcome.failed()) {
        _log_error(QStringLiteral("Conversion échouée : ") + log_text(outcome));
        dialogs->critical(this, tr(QStringLiteral("conversion_failed")),
                          cause_sentence(tr, outcome), outcome_details(outcome));
    }
}

void MainWindow::_on_conversion_error(const Outcome& outcome) {
    // The completion report that follows shows the one box; this report is the log's.
    _log_error(QStringLiteral("Erreur de conversion : ") + log_text(outcome));
}

void MainWindow::_reset_ui() {
    _run_lock.unlock();
    btn_convert->show();
    btn_stop->hide();
    _taskbar_progress.clear(winId());
    _update_convert_button_state();
    _update_estimated_size(); // measured again, now that the processors are free
}

std::vector<QWidget*> MainWindow::_run_controls() const {
    return {combo_mode, drop_zone, btn_select_file, mode_stack, check_use_gpu, btn_select_output};
}

void MainWindow::_show_run_started() {
    _run_lock.lock(_run_controls());
    progress_group->show();
    progress_bar->setValue(0);
    label_progress_status->setText(tr(QStringLiteral("converting")));
    label_time_remaining->setText(time_remaining_text(tr, tr(QStringLiteral("calculating"))));
}

void MainWindow::_show_run_ended(OutcomeCode code) {
    _run_lock.unlock();
    // 100 only for a finished file; no speed or time left survives the run.
    progress_bar->setValue(code == OutcomeCode::Succeeded ? 100 : 0);
    label_progress_status->setText(
        tr(code == OutcomeCode::Succeeded ? QStringLiteral("conversion_complete")
           : code == OutcomeCode::Stopped ? QStringLiteral("conversion_stopped")
                                          : QStringLiteral("conversion_failed")));
    label_time_remaining->clear();
}

QString MainWindow::_confirmed_output_path(const QString& output_path) {
    if (!QFileInfo::exists(output_path) && !QFileInfo(output_path).isSymLink())
        return output_path;
    const ReplaceChoice choice = dialogs->ask_replace(
        this, tr(QStringLiteral("output_exists_title")),
        tr(QStringLiteral("output_exists")).replace(QStringLiteral("{path}"), output_path),
        tr(QStringLiteral("replace")), tr(QStringLiteral("keep_both")));
    if (choice == ReplaceChoice::Replace)
        return output_path;
    if (choice == ReplaceChoice::Cancel)
        return {};
    const QString free_path = first_free_path(output_path);
    if (free_path.isEmpty())
        dialogs->warning(this, tr(QStringLiteral("error")), tr(QStringLiteral("no_free_name")));
    return free_path;
}

void MainWindow::end_on_termination() {
    // Ends as a stop does: the child ended and the partial file removed, before the program
    // goes.
    _terminating = true;
    dialogs->close_question();
    close();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (_image_job.is_running()) {
        // The conversion cannot be interrupted halfway through a file: the window stays, and
        // goes on repainting, until the picture is written and its outcome shown. A batch
        // starts no other.
        if (_batch)
            _batch->abandon();
        _close_after_image_conversion = true;
        event->ignore();
        return;
    }
    if (converter.is_converting()) {
        // A run that ends while the question is open closes it: the window then closes too. The
        // system's request to end (a log-out) asks nobody.
        const bool stop =
            _terminating || dialogs->question(this, tr(QStringLiteral("stop")),
                                              tr(QStringLiteral("cancel_confirmation")));
        if (!stop && converter.is_converting()) {
            event->ignore();
            return;
        }
        if (_batch)
            _batch->abandon();
        converter.stop_conversion();
    }
    // Nothing of the last run is shown once the window has gone, and its ffmpeg is gone when
    // the program quits: the stopped worker gets a bounded time to end its child.
    ++_run_serial;
    label_estimated->stop();
    label_image_estimated->stop();
    if (current_worker)
        current_worker->wait(CLOSE_WAIT_MS);
    _save_window_settings();
    event->accept();
}
