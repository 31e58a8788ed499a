#include "core/size_sampler.h"

#include "core/conversion_command.h"
#include "core/platform/process_platform.h"
#include "core/process_runner.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>

namespace {

// However small the budget, the first sample gets this long before it is ended, so that a slow
// encoder on a busy machine still gives a figure; the next ones only what is left of the budget.
// The first is not ended by its processor time: ended before its probe, a window tells nothing
// of the keyframes the encoder places itself, which on a still picture are most of the file
// (libvpx at 4000 kbps on a still slide: 41 % under the file Start wrote, against 14.5 % for the
// whole window). The next ones have the first's probe.
constexpr int FIRST_SAMPLE_TIME_LIMIT_MS = 10000;
constexpr int MIN_SAMPLE_TIME_LIMIT_MS = 1000;
// How often the encoding child's processor time is read, and how long a child asked to end may
// take to code the frames it holds and write the file's end (x264, x265 and libvpx hold one to
// two seconds of frames: measured 0.7 to 2 s of CPU after the "q").
constexpr int CPU_WATCH_MS = 100;
constexpr int STOP_GRACE_MS = 5000;
// How long an ended child may take to go before cancel() returns anyway.
constexpr int END_WAIT_MS = 3000;
// ffmpeg's -benchmark line comes last; the rest of its output is of no use here.
constexpr qsizetype KEPT_OUTPUT_CHARS = 4096;

const QString FOLDER_PREFIX = QStringLiteral("vantorq-sample-");

QStringList packet_listing_arguments(const QString& sample_path) {
    return {QStringLiteral("-v"),
            QStringLiteral("error"),
            QStringLiteral("-show_entries"),
            QStringLiteral("packet=codec_type,pts_time,duration_time,size,flags:"
                           "stream=extradata_size"),
            QStringLiteral("-of"),
            QStringLiteral("compact=p=0"),
            ffmpeg_file_argument(sample_path)};
}

qint64 output_pixels(const SampleJob& job) {
    if (!job.source.video_stream)
        return 0;
    const std::optional<FrameSize> size = output_frame_size(
        job.params.resolution.value_or(QStringLiteral("auto")), *job.source.video_stream);
    return size ? qint64(size->width) * size->height : 0;
}

} // namespace

SizeSampler::SizeSampler(QObject* parent)
    : QObject(parent), _first_time_limit_ms(FIRST_SAMPLE_TIME_LIMIT_MS) {
    _time_limit.setSingleShot(true);
    connect(&_time_limit, &QTimer::timeout, this, [this] {
        if (!_current.stopped) {
            _stop_encoding();
            return;
        }
        _end_child();
        _finish(); // with the samples it has
    });
    _cpu_watch.setInterval(CPU_WATCH_MS);
    connect(&_cpu_watch, &QTimer::timeout, this, &SizeSampler::_watch_cpu);
}

SizeSampler::~SizeSampler() {
    cancel();
}

void SizeSampler::start(const SampleJob& job) {
    cancel();
    _job = job;
    _model = output_model(job.params.encoder.value_or(QStringLiteral("libx264")), job.container);
    _model.video_bits_per_second = qint64(job.params.video_bitrate.value_or(0)) * 1000;
    _budget = sample_budget(job.source.duration);
    _folder = make_folder();
    if (!_folder->isValid() || job.source.duration <= 0) {
        _finish();
        return;
    }
    _encode(first_sample_window(job.source.duration, output_pixels(job), _model.slow_to_encode));
}

void SizeSampler::cancel() {
    _end_child();
    _time_limit.stop();
    _cpu_watch.stop();
    _job.reset();
    _folder.reset(); // removes the folder and whatever is left in it
    _pending.clear();
    _samples.clear();
    _spent_wall = 0;
    _spent_cpu = 0;
}

std::unique_ptr<QTemporaryDir> SizeSampler::make_folder(const QString& parent) {
    return std::make_unique<QTemporaryDir>(
        QDir(parent).filePath(FOLDER_PREFIX + QString::number(QCoreApplication::applicationPid()) +
                              QStringLiteral("-XXXXXX")));
}

int SizeSampler::remove_stale_folders(const QString& parent) {
    static const QRegularExpression owned(QStringLiteral(R"(^vantorq-sample-([1-9][0-9]{0,9})-)"));
    int removed = 0;
    const QFileInfoList entries = QDir(parent).entryInfoList(
        {FOLDER_PREFIX + u'*'}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        const QRegularExpressionMatch match = owned.match(entry.fileName());
        if (!match.hasMatch() || entry.isSymLink() ||
            platform::is_running_process(match.captured(1).toLongLong()))
            continue;
        if (QDir(entry.absoluteFilePath()).removeRecursively())
            ++removed;
    }
    return removed;
}

QString SizeSampler::temporary_folder() const {
    return _folder ? _folder->path() : QString();
}

QString SizeSampler::_sample_path() const {
    return QDir(_folder->path()).filePath(QStringLiteral("sample.") + _job->container);
}

void SizeSampler::_encode(const SampleWindow& window) {
    const std::optional<VideoStreamInfo>& video = _job->source.video_stream;
    if (video && window.start > 0 && !covers_whole_source(window, _job->source.duration) &&
        _start_child(_job->ffprobe_path,
                     keyframe_listing_arguments(ffmpeg_file_argument(_job->input_file), window,
                                                video->start_time),
                     false)) {
        connect(_child.get(), &QProcess::finished, this,
                [this, window] { _on_keyframe_listed(window); });
        return;
    }
    _encode_window(window);
}

void SizeSampler::_on_keyframe_listed(const SampleWindow& planned) {
    const QString listing = QString::fromLocal8Bit(_child->readAllStandardOutput());
    _end_child();
    const std::optional<double> keyframe = keyframe_nearest(listing, planned.start);
    _encode_window(keyframe ? window_at_keyframe(planned, *keyframe, _job->source.duration)
                            : planned);
}

void SizeSampler::_encode_window(const SampleWindow& window) {
    _current = {};
    _current.window = window;
    // The worker is only asked for its command: the sample is encoded exactly as Start would.
    const ConversionWorker conversion(_job->input_file, _sample_path(), _job->params,
                                      _job->ffmpeg_path);
    QStringList command = sample_command(conversion._build_ffmpeg_command(_job->source), window,
                                         _job->source.duration);
    const QString program = command.takeFirst();
    _clock.start();
    if (!_start_child(program, command, true, true)) {
        _finish();
        return;
    }
    connect(_child.get(), &QProcess::finished, this, &SizeSampler::_on_encoded);
    if (_fixed_cost)
        return;
    const double left = std::min(_budget.wall_seconds, _budget.cpu_seconds) - _spent_wall;
    if (_samples.empty()) {
        _time_limit.start(_first_time_limit_ms);
        return;
    }
    _time_limit.start(std::max(int(left * 1000), MIN_SAMPLE_TIME_LIMIT_MS));
    _cpu_watch.start();
}

void SizeSampler::_watch_cpu() {
    const std::optional<double> used = platform::child_cpu_seconds(_child->processId());
    if (used && _spent_cpu + *used >= _budget.cpu_seconds)
        _stop_encoding();
}

void SizeSampler::_stop_encoding() {
    _cpu_watch.stop();
    _current.stopped = true;
    _child->write("q");
    _time_limit.start(STOP_GRACE_MS);
}

void SizeSampler::_on_encoded() {
    _time_limit.stop();
    _cpu_watch.stop();
    _child_output += QString::fromLocal8Bit(_child->readAll());
    const bool succeeded = _child->exitStatus() == QProcess::NormalExit && _child->exitCode() == 0;
    _end_child();
    _current.wall_seconds = double(_clock.nsecsElapsed()) / 1e9;
    _current.cpu_seconds = benchmark_cpu_seconds(_child_output).value_or(_current.wall_seconds);
    _current.quantizer = last_video_quantizer(_child_output);
    if (_fixed_cost)
        _current.wall_seconds = _current.cpu_seconds = *_fixed_cost * _current.window.length;
    _spent_wall += _current.wall_seconds;
    _spent_cpu += _current.cpu_seconds;
    _current.file_size = QFileInfo(_sample_path()).size();
    if (!succeeded || _current.file_size <= 0 ||
        !_start_child(_job->ffprobe_path, packet_listing_arguments(_sample_path()), false)) {
        _finish();
        return;
    }
    connect(_child.get(), &QProcess::finished, this, &SizeSampler::_on_listed);
}

void SizeSampler::_on_listed() {
    const QString listing = QString::fromLocal8Bit(_child->readAllStandardOutput());
    _end_child();
    QFile::remove(_sample_path());
    read_packet_listing(listing, _current, _model.slow_to_settle);
    _samples.push_back(_current);
    if (_samples.size() == 1)
        _pending = further_sample_windows(_job->source.duration, _current, _budget);
    _next_or_finish();
}

void SizeSampler::_next_or_finish() {
    const bool within_budget =
        _spent_wall < _budget.wall_seconds && _spent_cpu < _budget.cpu_seconds;
    if (_pending.empty() || !within_budget) {
        _finish();
        return;
    }
    const SampleWindow next = _pending.front();
    _pending.erase(_pending.begin());
    _encode(next);
}

void SizeSampler::_finish() {
    if (!_job)
        return;
    std::optional<SizeMeasurement> result =
        extrapolate_output_size(_samples, _job->source.duration, _model);
    if (result) {
        result->cpu_seconds = _spent_cpu;
        result->wall_seconds = _spent_wall;
    }
    cancel();
    if (result)
        emit measured(*result);
    else
        emit not_measured();
}

bool SizeSampler::_start_child(const QString& program, const QStringList& arguments, bool merged,
                               bool takes_commands) {
    _child_output.clear();
    _child = std::make_unique<QProcess>();
    // Only ffmpeg's last lines matter; keeping the rest would grow with a long sample.
    connect(_child.get(), &QProcess::readyReadStandardOutput, this, [this] {
        if (_child->processChannelMode() == QProcess::MergedChannels)
            _child_output = (_child_output + QString::fromLocal8Bit(_child->readAll()))
                                .right(KEPT_OUTPUT_CHARS);
    });
    ProcessOptions options;
    options.merge_channels = merged;
    options.lowest_priority = _lowest_priority;
    options.command_input = takes_commands;
    platform::ChildHandle handle; // the QProcess itself ends the child
    return start_process(*_child, program, arguments, options, handle);
}

// Ends the current child, if any, and waits for it to go, so that its folder can be removed.
// The process object itself goes later: this may run inside one of its own signals.
void SizeSampler::_end_child() {
    if (!_child)
        return;
    QProcess* child = _child.release();
    child->disconnect(this);
    if (child->state() != QProcess::NotRunning) {
        child->kill();
        child->waitForFinished(END_WAIT_MS);
    }
    child->setParent(this);
    child->deleteLater();
}
