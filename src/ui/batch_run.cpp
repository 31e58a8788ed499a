/*
 * Drives the queued files through the converters one at a time and keeps the window's controls and
 * progress in step. start() settles what happens to existing outputs and calls _next(), which
 * picks a waiting row, names its output and hands it to _run_video() or _run_image(). The end
 * report records the result, and _ended() queues the next _next(), until no row is left and
 * _finish() shows the summary. Probes form a chain of their own beside this, and _next() waits for
 * the one its file needs. Conversion reports carry the batch's _serial and are dropped once it has
 * moved on.
 */
#include "ui/batch_run.h"

#include "core/conversion_queue.h"
#include "core/file_names.h"
#include "core/media_formats.h"
#include "ui/compact_card.h"
#include "ui/main_window.h"
#include "ui/number_text.h"
#include "ui/outcome_text.h"
#include "ui/queue_widget.h"
#include "ui/result_box.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <utility>

namespace {

// What a probe off the interface thread hands back: the record, or why there is none.
struct Probe {
    std::optional<MediaInfo> info;
    QString failure; // the diagnostic line
    Outcome facts;
};

QString file_name(const QString& path) {
    return QFileInfo(path).fileName();
}

} // namespace

BatchRun::BatchRun(MainWindow& window, ConversionQueue& queue)
    : _window(window), _queue(queue), _probe_tasks(std::make_unique<BackgroundTasks>()) {}

BatchRun::~BatchRun() = default;

// Starts at most one probe, whose completion calls this again, so the scan repeats until no
// waiting row lacks both a duration and a record in _probes.
void BatchRun::probe_durations() {
    if (_window._is_image_mode() || !_probing.empty())
        return; // one probe at a time: ffprobe on many files at once would only slow them all
    for (int row = 0; row < _queue.size(); ++row) {
        const QueueItem& item = _queue.at(row);
        if (item.state != QueueState::Waiting || item.duration || _probes.count(item.path))
            continue;
        const QString path = item.path;
        _probing.insert(path);
        // The task holds its own copies of the analyzer and the path, so it reads neither the
        // window nor the queue from its thread.
        _probe_tasks->run<Probe>(
            [prober = _window.analyzer, path](const BackgroundTasks::StopFlag& stop) {
                Probe probe;
                probe.info = prober._probe(path, probe.failure, probe.facts, &stop);
                return probe;
            },
            [this, path](Probe probe) {
                _probing.erase(path);
                if (!probe.info)
                    _window._log_error(probe.failure);
                // Rows are found again by path, not by the number seen at the start: the list may
                // have changed during the probe, and every row with this path gets the result.
                for (int row = 0; row < _queue.size(); ++row) {
                    if (_queue.at(row).path != path)
                        continue;
                    if (probe.info)
                        _queue.set_duration(row, probe.info->duration);
                    else
                        _queue.fail(row, cause_sentence(_window.tr, probe.facts));
                }
                // Stored before the next scan, which leaves out paths already in _probes, and
                // before _next(), whose _run_video() passes the record on as the source.
                if (probe.info)
                    _probes[path] = *probe.info;
                probe_durations();
                // _next() returns without starting anything when its file is still being probed,
                // so the run has to be woken here.
                if (_running)
                    _next();
            });
        return;
    }
}

void BatchRun::forget_probes() {
    // A new runner takes the next probes; the old one stops its tasks as it goes.
    _probe_tasks = std::make_unique<BackgroundTasks>();
    // A path left in this set would block everything: probe_durations() returns while the set is
    // not empty, and _next() waits for a file that is in it.
    _probing.clear();
    _probes.clear();
}

void BatchRun::start(const QString& output_folder) {
    _output_folder = output_folder;
    int existing = 0;
    for (int row = 0; row < _queue.size(); ++row)
        if (_queue.at(row).state == QueueState::Waiting) {
            // Each row counts for itself: two waiting rows planned to the same existing file add 2
            // to the number in the question.
            const QString planned = _planned_output(row);
            existing += !planned.isEmpty() && QFileInfo::exists(planned);
        }
    _existing = Existing::Replace;
    if (existing > 0) {
        const TranslationManager& tr = _window.tr;
        const int answer = _window.dialogs->choose(
            &_window, tr(QStringLiteral("output_exists_title")),
            tr(QStringLiteral("replace_batch_question"))
                .replace(QStringLiteral("{count}"), QString::number(existing)),
            {tr(QStringLiteral("replace_all")), tr(QStringLiteral("keep_both")),
             tr(QStringLiteral("skip_existing_files"))},
            -1);
        if (answer < 0)
            return; // closed without a choice: nothing starts
        // The answer is the button's index, so the order of the buttons above must stay that of
        // the enum: 0 Replace, 1 KeepBoth, 2 Skip.
        _existing = Existing(answer);
    }
    // Raised before the first file starts, so that a late report of an earlier batch no longer
    // matches.
    ++_serial;
    _running = true;
    _stop_all = false;
    // Names left from an earlier batch would count as this one's outputs and get a free name,
    // whatever the user answered.
    _written.clear();
    _media_seconds_done = 0;
    _clock.start();
    _window._queue_view().set_running(true);
    _window.progress_group->show();
    _window.btn_convert->hide();
    _window.btn_stop->show();
    _window.btn_stop->setFocus(); // as for one file: Start has gone, Stop is where it was
    _next();
}

// The conversion goes on while the question is open, so the converting row is compared again
// afterwards: otherwise the stop could hit the next file. Answer 0 stops this file only, 1 the
// whole batch, and 2, which Escape also gives, changes nothing.
void BatchRun::ask_stop() {
    const std::optional<int> row = _queue.converting_row();
    if (!row)
        return;
    const TranslationManager& tr = _window.tr;
    const int answer = _window.dialogs->choose(
        &_window, tr(QStringLiteral("stop")),
        tr(QStringLiteral("stop_batch_question"))
            .replace(QStringLiteral("{name}"), file_name(_queue.at(*row).path)),
        {tr(QStringLiteral("stop_this_file")), tr(QStringLiteral("stop_all")),
         tr(QStringLiteral("continue"))},
        2);
    if (answer == 2 || _queue.converting_row() != row)
        return; // go on, or the file ended while the question was open
    if (answer == 1) {
        // Set before the stop, so that the _next() following this file's end takes no further row
        // and goes to _finish().
        _stop_all = true;
        _queue.skip_waiting();
    }
    // A picture is written in one go; a video's worker ends with its stop report.
    _window.converter.stop_conversion();
}

// Raising _serial makes the reports of the file under way miss their batch, so neither _next() nor
// _finish() follows and no summary appears while the window closes.
void BatchRun::abandon() {
    if (!_running)
        return;
    ++_serial;
    _running = false;
    _queue.skip_waiting();
    _window.converter.stop_conversion();
}

// ---- One file after another ----------------------------------------------------------------

void BatchRun::_next() {
    // Calls come from start(), from _ended() and from finished probes, so one may arrive in the
    // middle of a conversion.
    if (_queue.converting_row())
        return; // one file at a time
    const std::optional<int> row = _stop_all ? std::nullopt : _queue.next_waiting();
    if (!row) {
        _finish();
        return;
    }
    if (_probing.count(_queue.at(*row).path))
        return; // its probe is under way: the run goes on when it ends
    const bool image = _window._is_image_mode();
    const QString target = _window.combo_image_format->currentData().toString();
    std::optional<SkipReason> skipped;
    QString output;
    // The pair of formats is checked first, for pictures only; an output name is chosen only for a
    // file that passes. An empty name means that the row is not to be written.
    if (image && !MediaFormats::is_picture_conversion(
                     file_name_extension(_queue.at(*row).path).toLower(), target))
        skipped = SkipReason::NoPair;
    else if ((output = _chosen_output(*row)).isEmpty())
        skipped = SkipReason::OutputExists;
    if (skipped) {
        // No conversion runs for this row, so no report would lead to _ended(): the next row is
        // tried directly. skip() has to take the row out of the waiting ones, or next_waiting()
        // would return it again.
        _queue.skip(*row, *skipped);
        _next();
        return;
    }
    _queue.start(*row);
    _window._show_run_started();
    _show_overall();
    if (image)
        _run_image(*row, output, target);
    else
        _run_video(*row, output);
}

// Joins the output folder with a name made from the input's: for a picture, the stem "photo" and
// the target "webp" give "photo.webp". Nothing is checked on disk here. The native separators
// matter because _chosen_output() looks the string up in _written.
QString BatchRun::_planned_output(int row) const {
    const QString& input = _queue.at(row).path;
    QString name;
    if (_window._is_image_mode()) {
        const QString target = _window.combo_image_format->currentData().toString();
        if (target.isEmpty())
            return {};
        name = file_name_stem(input) + QLatin1Char('.') + target;
    } else {
        name = VideoConverter::get_output_filename(input, _window.combo_format->currentText());
    }
    return QDir::toNativeSeparators(QDir(_output_folder).filePath(name));
}

// Decides between the planned name, a free one and none. If two inputs are both planned as
// clip.mp4, the first writes it and the second finds it in _written, so it gets a free name even
// when the answer was Replace or Skip.
QString BatchRun::_chosen_output(int row) const {
    const QString planned = _planned_output(row);
    if (planned.isEmpty())
        return {};
    // An output of this batch, or the source itself, is never replaced: the new file takes
    // the next free name. The other existing files as the user answered.
    const QFileInfo output(planned);
    // Canonical paths also recognise the source through a symbolic link. exists() comes first
    // because canonicalFilePath() is empty for a missing file, and two empty paths would compare
    // equal.
    const bool ours = _written.count(planned) > 0 ||
                      (output.exists() && output.canonicalFilePath() ==
                                              QFileInfo(_queue.at(row).path).canonicalFilePath());
    if (!ours && (!output.exists() || _existing == Existing::Replace))
        return planned;
    if (!ours && _existing == Existing::Skip)
        return {};
    return first_free_path(planned);
}

void BatchRun::_run_video(int row, const QString& output) {
    const QueueItem& item = _queue.at(row);
    const MainWindow::VideoChoices choices = _window._video_choices();
    const auto probe = _probes.find(item.path);
    // Without a finished probe the conversion starts with no source record, and with 0.0 as the
    // duration if the row has none.
    const std::optional<MediaInfo> source =
        probe != _probes.end() ? std::optional<MediaInfo>(probe->second) : std::nullopt;
    ++_window._run_serial; // the window's own handlers take no report of this run
    const quint64 serial = _serial;
    const auto [worker, gpu_used, compatibility] = _window.converter.start_conversion(
        item.path, output, choices.video_codec, choices.audio_codec, choices.video_bitrate,
        choices.audio_bitrate, choices.resolution, choices.frame_rate,
        choices.use_gpu && _window.hardware.is_detected(), item.duration.value_or(0.0), this,
        [this, row, serial](const ProgressReport& report) {
            // The number was copied when the file started, so it differs from _serial once the
            // batch is abandoned or another one begins.
            if (serial == _serial)
                _on_progress(row, report);
        },
        [this, row, serial](const Outcome& outcome) {
            if (serial == _serial)
                _on_video_done(row, outcome);
        },
        {}, source);
    Q_UNUSED(gpu_used);
    Q_UNUSED(compatibility);
    _window.current_worker = worker;
}

void BatchRun::_run_image(int row, const QString& output, const QString& target) {
    const quint64 serial = _serial;
    // The check on closing stands outside the serial test because abandon() changes the serial,
    // and the window must still close then. The exchange clears the flag before close() is called,
    // so one request closes once.
    _window._image_job.start(_window.image_converter, _queue.at(row).path, output, target, this,
                             [this, row, output, serial](const ImageConversionJob::Outcome& done) {
                                 if (serial == _serial)
                                     _on_image_done(row, output, done);
                                 // Closing waited for the picture under way.
                                 if (std::exchange(_window._close_after_image_conversion, false))
                                     _window.close();
                             });
}

// The row's percentage is stored first, since _show_overall() reads it back from the queue.
void BatchRun::_on_progress(int row, const ProgressReport& report) {
    _queue.set_progress(row, report.percent);
    _window._on_progress_update(report);
    _show_overall();
}

// Whatever the outcome, the path leads to _ended(), so a failed or stopped file does not end the
// batch; after a stop, _stop_all decides whether another file follows.
void BatchRun::_on_video_done(int row, const Outcome& outcome) {
    if (outcome.succeeded()) {
        _queue.finish(row, outcome.output_path, QFileInfo(outcome.output_path).size());
        _written.insert(outcome.output_path);
        // Only converted files add to the media time from which the batch's speed is worked out.
        _media_seconds_done += _queue.at(row).duration.value_or(0.0);
    } else if (outcome.stopped()) {
        _queue.stop(row);
    } else {
        _window._log_error(QStringLiteral("Conversion échouée : ") + log_text(outcome));
        _queue.fail(row, cause_sentence(_window.tr, outcome));
    }
    _ended(row);
}

void BatchRun::_on_image_done(int row, const QString& output,
                              const ImageConversionJob::Outcome& done) {
    // The path recorded is the one chosen before the job started, captured by its callback.
    if (done.kind == ImageConversionJob::Outcome::Kind::Written) {
        _queue.finish(row, output, QFileInfo(output).size());
        _written.insert(output);
    } else {
        _window._log_error(QStringLiteral("Image conversion error: ") + done.description);
        _queue.fail(row, done.description);
    }
    _ended(row);
}

// The serial is captured again for the queued call: if the batch is abandoned before the event
// loop gets to it, no further file starts.
void BatchRun::_ended(int row) {
    Q_UNUSED(row);
    // The next file starts from the event loop, so that the list repaints in between.
    QMetaObject::invokeMethod(
        this,
        [this, serial = _serial] {
            if (serial == _serial)
                _next();
        },
        Qt::QueuedConnection);
}

// Works out the batch's share done and time left, counting the current file by its percentage.
// With 600 media seconds done in 300 seconds the speed is 2, so 900 remaining media seconds give
// 450 seconds. No time is shown until some media time is done, which pictures without a duration
// never reach.
void BatchRun::_show_overall() {
    QString time_left;
    const std::optional<double> remaining = _queue.remaining_seconds();
    const double elapsed = double(_clock.elapsed()) / 1000.0;
    double done = _media_seconds_done;
    double files_done = _queue.ended_count();
    if (const std::optional<int> row = _queue.converting_row()) {
        done += _queue.at(*row).duration.value_or(0.0) * _queue.at(*row).percent / 100.0;
        files_done += _queue.at(*row).percent / 100.0;
    }
    // The speed measured over the batch so far, in media seconds per second.
    if (remaining && *remaining > 0 && done > 0 && elapsed > 0)
        time_left = ConversionWorker::_format_time(*remaining / (done / elapsed));
    // Two ended files and one at 50 percent, out of five, give 2.5 / 5 = 0.5. A run count of zero
    // shows 0 instead of dividing by it.
    const int total = _queue.run_count();
    _window._queue_view().show_overall(total > 0 ? files_done / total : 0, _queue.ended_count(),
                                       total, time_left);
}

// _running is cleared first, so a probe that ends later no longer calls _next(). One failure is
// enough for the card to show Failed, even beside converted files; Stopped is left for a batch
// with neither.
void BatchRun::_finish() {
    _running = false;
    _window._queue_view().set_running(false);
    _show_overall();
    const QueueSummary summary = _queue.summary();
    // The progress card tells how the batch ended, not how its last file was going.
    _window._show_run_ended(summary.failed > 0      ? OutcomeCode::Failed
                            : summary.converted > 0 ? OutcomeCode::Succeeded
                                                    : OutcomeCode::Stopped);
    _window._reset_ui();
    const TranslationManager& tr = _window.tr;
    const QString text =
        tr(QStringLiteral("batch_summary"))
            .replace(QStringLiteral("{converted}"), QString::number(summary.converted))
            .replace(QStringLiteral("{failed}"), QString::number(summary.failed))
            .replace(QStringLiteral("{skipped}"), QString::number(summary.skipped))
            .replace(QStringLiteral("{before}"), size_text(tr, double(summary.bytes_before)))
            .replace(QStringLiteral("{after}"), size_text(tr, double(summary.bytes_after)));
    // The failures, one per line, go into the result box only; the notification takes just the
    // first line of the summary.
    QString full = text;
    if (!summary.failures.isEmpty())
        full += QStringLiteral("\n\n") + tr(QStringLiteral("batch_failures")) +
                QStringLiteral("\n- ") + summary.failures.join(QStringLiteral("\n- "));
    notify_if_away(*_window.dialogs, &_window, tr(QStringLiteral("batch_finished")),
                   text.section(QLatin1Char('\n'), 0, 0));
    show_result_box(*_window.dialogs, &_window, tr, tr(QStringLiteral("batch_finished")), full,
                    _output_folder);
}
