/*
 * Shows one output size in a label, reached by two routes. For a video, a guess and its job are
 * stored, a timer waits for the options to settle, and the sampler then reports a measured size or
 * none. For a picture, a request is queued, converted into a temporary folder, and the written
 * file's size is read. Both routes end in _show(), which keeps state, text and tooltip in step.
 * Each new request first ends the video measurement before it, and a serial number keeps out
 * picture results that came too late.
 */
#include "ui/size_estimate_label.h"

#include "core/analyzer.h"
#include "ui/number_text.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <utility>

SizeEstimateLabel::SizeEstimateLabel(const TranslationManager& tr, QWidget* parent)
    : QLabel(parent), _tr(tr) {
    setWordWrap(true);
    // start() on a running timer begins the wait again: changes at 0, 300 and 500 ms lead to one
    // measurement, at about 1100 ms.
    _settle.setSingleShot(true);
    _settle.setInterval(SETTLE_MS);
    connect(&_settle, &QTimer::timeout, this, [this] {
        if (!_job)
            return;
        // Shown before the sampler starts, so that a result reported from within start() would not
        // be overwritten.
        _show_guess(State::Measuring);
        _sampler.start(*_job);
    });
    connect(&_sampler, &SizeSampler::measured, this, &SizeEstimateLabel::_on_measured);
    connect(&_sampler, &SizeSampler::not_measured, this, [this] { _show_guess(State::Unsure); });
}

SizeEstimateLabel::~SizeEstimateLabel() {
    // The timer goes first, so that no new measurement can begin after the cancel.
    _settle.stop();
    _sampler.cancel();
}

void SizeEstimateLabel::show_first_guess(qint64 first_guess, std::optional<SampleJob> job) {
    // A measurement of the earlier options must not replace the new guess.
    _sampler.cancel();
    _first_guess = first_guess;
    _job = std::move(job);
    if (_job) {
        _show_guess(State::FirstGuess);
        _settle.start();
    } else {
        // An earlier call may have left the timer running.
        _settle.stop();
        _show_guess(State::Unsure);
    }
}

void SizeEstimateLabel::stop() {
    _settle.stop();
    // Read before cancel(), so that it tells what was under way. In FirstGuess the sampler is idle
    // and just the timer is pending, hence the second test.
    const bool measuring = _sampler.is_running() || _state == State::FirstGuess;
    _sampler.cancel();
    _job.reset();
    if (measuring || _state == State::Measured)
        _show_guess(State::Unsure);
}

void SizeEstimateLabel::reset() {
    stop();
    ++_image_serial; // a picture's size still on its way is not shown
    // A conversion already running is not interrupted; its callback then finds nothing to start
    // and shows nothing.
    _image_waiting.reset();
    _show(State::Empty, QString(), QString());
}

void SizeEstimateLabel::_show(State state, const QString& text, const QString& tooltip) {
    _state = state;
    setText(text);
    setToolTip(tooltip);
}

// Any state but FirstGuess and Measuring ends as Unsure, which has the text of the first guess and
// differs by its tooltip.
void SizeEstimateLabel::_show_guess(State state) {
    const QString size = size_text(_tr, double(_first_guess));
    const auto text = [&](const char* key) {
        return _tr(QString::fromLatin1(key)).replace(QStringLiteral("{size}"), size);
    };
    switch (state) {
    case State::FirstGuess:
        _show(state, text("estimate_first_guess"), _tr(QStringLiteral("estimate_first_guess_tip")));
        break;
    case State::Measuring:
        _show(state, text("estimate_measuring"), _tr(QStringLiteral("estimate_measuring_tip")));
        break;
    default:
        _show(State::Unsure, text("estimate_first_guess"),
              _tr(QStringLiteral("estimate_unsure_tip")));
        break;
    }
}

void SizeEstimateLabel::_on_measured(const SizeMeasurement& measurement) {
    // The tooltip names the source's duration, which the job holds.
    const QString tooltip = _measured_tooltip(measurement);
    _job.reset();
    _show(State::Measured, size_text(_tr, double(measurement.total)), tooltip);
}

// Must run while _job is still held; without it the duration falls back to 0.
QString SizeEstimateLabel::_measured_tooltip(const SizeMeasurement& measurement) const {
    if (measurement.whole_file)
        return _tr(QStringLiteral("estimate_measured_whole_tip"));
    const double duration = _job ? _job->source.duration : 0.0;
    const double seconds = measurement.sampled_seconds;
    // The text for one sample has no {count}, so that replacement finds nothing to change.
    QString how = _tr(measurement.samples == 1 ? QStringLiteral("estimate_measured_one_tip")
                                               : QStringLiteral("estimate_measured_tip"));
    how.replace(QStringLiteral("{count}"), QString::number(measurement.samples))
        .replace(QStringLiteral("{seconds}"), decimal_text(_tr, seconds, seconds < 10 ? 1 : 0))
        .replace(QStringLiteral("{duration}"), VideoAnalyzer::format_duration(duration));
    const QString parts =
        _tr(QStringLiteral("estimate_parts_tip"))
            .replace(QStringLiteral("{video}"), size_text(_tr, double(measurement.video)))
            .replace(QStringLiteral("{audio}"), size_text(_tr, double(measurement.audio)))
            .replace(QStringLiteral("{container}"),
                     size_text(_tr, double(measurement.container + measurement.other)));
    return how + u'\n' + parts;
}

void SizeEstimateLabel::measure_image(const ImageConverter& converter, const QString& input_path,
                                      const QString& target_format) {
    stop();
    _show(State::Measuring, _tr(QStringLiteral("estimate_image_measuring")), QString());
    // Overwrites a request that has not started: with A running, asking for B and then C converts
    // C next and never B.
    _image_waiting = ImageRequest{converter, input_path, target_format};
    if (!_image_job.is_running())
        _start_image_job();
}

// Needs a waiting request, since it is dereferenced unchecked: measure_image() has just set one,
// and the callback tests for one.
void SizeEstimateLabel::_start_image_job() {
    const ImageRequest request = *std::exchange(_image_waiting, std::nullopt);
    _image_folder = SizeSampler::make_folder();
    const QString output =
        QDir(_image_folder->path()).filePath(QStringLiteral("picture.") + request.target_format);
    const quint64 serial = ++_image_serial;
    _image_job.start(request.converter, request.input_path, output, request.target_format, this,
                     [this, output, serial](const ImageConversionJob::Outcome& outcome) {
                         // Read before the folder is reset, because QTemporaryDir deletes its
                         // files when destroyed.
                         const qint64 size = QFileInfo(output).size();
                         _image_folder.reset();
                         // Tested before the serial: a request made after reset() must start even
                         // though the finished job's own serial is stale.
                         if (_image_waiting) {
                             _start_image_job(); // the options changed meanwhile
                             return;
                         }
                         // If job 3 runs when reset() raises the serial to 4, its size is dropped
                         // here.
                         if (serial != _image_serial)
                             return;
                         if (outcome.kind == ImageConversionJob::Outcome::Kind::Written)
                             _show(State::Measured, size_text(_tr, double(size)),
                                   _tr(QStringLiteral("estimate_image_measured_tip")));
                         else
                             _show(State::Unsure, QStringLiteral("\u2014"),
                                   _tr(QStringLiteral("estimate_image_unsure_tip")));
                     });
}
