#include "core/conversion_worker.h"

#include "core/conversion_command.h"
#include "core/file_names.h"
#include "core/media_formats.h"
#include "core/output_check.h"
#include "core/partial_files.h"
#include "core/process_runner.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStringDecoder>

#include <cmath>
#include <filesystem>
#include <limits>
#include <system_error>

namespace {

// The speed of a run is measured over the last seconds of its reports: ffmpeg's own figure is
// the average since its start, which its first burst of output (audio ahead of a VP9 encoder
// still filling its look-ahead) puts at 13x for a run going at 0.8x. The time left is unknown
// until the reports span a few seconds.
constexpr double SPEED_WINDOW_S = 3.0;
constexpr double SPEED_MIN_SPAN_S = 2.0;

// How often the reading loop wakes up to look at the stop flag while ffmpeg is silent, and how
// long a child that was asked to end may take to finish its file before it is killed.
constexpr int POLL_INTERVAL_MS = 100;
constexpr int EXIT_GRACE_MS = 5000;

// A line may carry a number only when it is a plain decimal (or "N/A", "inf" and the like,
// which give nothing).
std::optional<double> finite_number(const QString& text) {
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString value_after_equals(const QString& line) {
    return line.mid(line.indexOf(u'=') + 1).trimmed();
}

double clock_seconds(const QRegularExpressionMatch& match) {
    return match.captured(1).toDouble() * 3600 + match.captured(2).toDouble() * 60 +
           match.captured(3).toDouble();
}

QString without_trailing_space(const QString& line) {
    qsizetype end = line.size();
    while (end > 0 && line.at(end - 1).isSpace())
        --end;
    return line.left(end);
}

// ffprobe lives beside ffmpeg; for a bare program name, it is found the way ffmpeg was.
QString ffprobe_beside(const QString& ffmpeg_path) {
    const QFileInfo ffmpeg(ffmpeg_path);
    if (!ffmpeg_path.contains(u'/') && !ffmpeg_path.contains(u'\\'))
        return ffprobe_tool();
    const QString suffix = ffmpeg.suffix().isEmpty() ? QString() : u'.' + ffmpeg.suffix();
    return ffmpeg.dir().filePath(QStringLiteral("ffprobe") + suffix);
}

std::filesystem::path native_path(const QString& path) {
    return std::filesystem::u8path(path.toStdString());
}

// A symbolic link, a folder or a device in the target's place is never replaced.
bool is_replaceable(const QString& path) {
    std::error_code error;
    const std::filesystem::file_status status =
        std::filesystem::symlink_status(native_path(path), error);
    return status.type() == std::filesystem::file_type::not_found ||
           status.type() == std::filesystem::file_type::regular;
}

bool is_present(const std::optional<QString>& option) {
    return option && !option->isEmpty() && *option != QStringLiteral("auto");
}

} // namespace

ConversionWorker::ConversionWorker(const QString& input_file, const QString& output_file,
                                   const ConversionParams& conversion_params,
                                   const QString& ffmpeg_path, QObject* parent)
    : QThread(parent), input_file(input_file), output_file(output_file),
      conversion_params(conversion_params), ffmpeg_path(ffmpeg_path) {}

ConversionWorker::~ConversionWorker() {
    // Destroying a running QThread aborts the program; end the run instead.
    if (isRunning()) {
        stop();
        wait();
    }
}

void ConversionWorker::stop() {
    should_stop = true;
    _terminate_child();
}

QStringList ConversionWorker::_build_ffmpeg_command(const std::optional<MediaInfo>& source) const {
    const ConversionParams& p = conversion_params;
    const QString encoder = p.encoder.value_or(QStringLiteral("libx264"));
    const QString audio_encoder = p.audio_codec.value_or(QStringLiteral("aac"));
    const QString container = file_name_extension(output_file).toLower();
    const std::optional<VideoStreamInfo> video = source ? source->video_stream : std::nullopt;
    QStringList command{ffmpeg_path, QStringLiteral("-hide_banner"), QStringLiteral("-y")};
    const VideoEncoder* encoder_row = MediaFormats::video_encoder(encoder);
    if (p.use_gpu.value_or(false) && encoder_row && !encoder_row->hwaccel.isEmpty())
        command << QStringLiteral("-hwaccel") << encoder_row->hwaccel;
    command << QStringLiteral("-i") << ffmpeg_file_argument(input_file);
    command << stream_arguments(container, source);
    command << QStringLiteral("-c:v") << encoder;
    if (p.video_bitrate.value_or(0) != 0)
        command << QStringLiteral("-b:v") << QString::number(*p.video_bitrate) + u'k';
    const QString resolution = is_present(p.resolution) ? *p.resolution : QString();
    command << QStringLiteral("-vf") << video_filter(encoder, resolution, video);
    command << colour_arguments(video) << codec_tag_arguments(encoder, container);
    if (is_present(p.frame_rate))
        command << QStringLiteral("-r") << *p.frame_rate;
    command << timing_arguments(container, encoder, !is_present(p.frame_rate));
    command << QStringLiteral("-c:a") << audio_encoder;
    if (p.audio_bitrate.value_or(0) != 0)
        command << QStringLiteral("-b:a") << QString::number(*p.audio_bitrate) + u'k';
    const QString layouts = audio_filter(audio_encoder);
    if (!layouts.isEmpty())
        command << QStringLiteral("-af") << layouts;
    if (p.encoder && p.encoder->contains(QStringLiteral("libx264")))
        command << QStringLiteral("-preset") << p.preset.value_or(QStringLiteral("medium"));
    command << speed_arguments(encoder);
    if (p.threads.value_or(0) > 0)
        command << QStringLiteral("-threads") << QString::number(*p.threads);
    command << QStringLiteral("-progress") << QStringLiteral("pipe:1");
    command << ffmpeg_file_argument(_partial_file.isEmpty() ? output_file : _partial_file);
    return command;
}

std::optional<ProgressReport> ConversionWorker::_parse_progress(const QString& raw_line,
                                                                double total_duration,
                                                                std::optional<double> now) {
    static const QRegularExpression clock(QStringLiteral(R"(^(\d+):(\d+):(\d+(?:\.\d+)?))"));
    static const QRegularExpression stats_time(QStringLiteral(R"(time=(\d+):(\d+):(\d+\.\d+))"));

    const QString line = raw_line.trimmed();
    if (line.isEmpty())
        return std::nullopt;
    std::optional<double> current;
    if (line.startsWith(QStringLiteral("out_time_ms=")) ||
        line.startsWith(QStringLiteral("out_time_us="))) {
        // Despite its name, ffmpeg writes out_time_ms in microseconds, like out_time_us.
        _progress_clock_seen = true;
        const std::optional<double> micros = finite_number(value_after_equals(line));
        if (micros)
            current = *micros / 1e6;
    } else if (line.startsWith(QStringLiteral("out_time="))) {
        _progress_clock_seen = true;
        const QRegularExpressionMatch match = clock.match(value_after_equals(line));
        if (match.hasMatch())
            current = clock_seconds(match);
    } else if (!_progress_clock_seen) {
        const QRegularExpressionMatch match = stats_time.match(line);
        if (match.hasMatch())
            current = clock_seconds(match);
    }
    if (!current)
        return std::nullopt;
    // The clock starts below zero for a source with an early audio start, and the statistics
    // line can lag the -progress block: the bar only ever moves forward.
    _furthest_time = std::max(_furthest_time, *current);
    _measure_speed(now ? *now : _seconds_since_first_report());
    return _build_progress_info(_furthest_time, total_duration);
}

double ConversionWorker::_seconds_since_first_report() {
    if (!_wall_clock.isValid())
        _wall_clock.start();
    return _wall_clock.nsecsElapsed() / 1e9;
}

void ConversionWorker::_measure_speed(double now) {
    _recent_clock.emplace_back(now, _furthest_time);
    // The oldest sample kept is the last one at least a window old.
    while (_recent_clock.size() > 2 && _recent_clock[1].first <= now - SPEED_WINDOW_S)
        _recent_clock.pop_front();
    const auto& [then, media_then] = _recent_clock.front();
    const double span = now - then;
    const double advanced = _furthest_time - media_then;
    if (span >= SPEED_MIN_SPAN_S && advanced > 0)
        _speed = advanced / span;
}

ProgressReport ConversionWorker::_build_progress_info(double current_time,
                                                      double total_duration) const {
    ProgressReport report;
    report.speed = _speed;
    if (total_duration > 0) {
        // ffmpeg's clock can pass the probed duration before the file is finished (audio
        // padding, a changed frame rate), and ffmpeg ends its progress even when it fails:
        // 100 belongs to a successful outcome alone.
        const double percent = std::trunc(current_time / total_duration * 100);
        report.percent = static_cast<int>(std::clamp(percent, 0.0, 99.0));
        if (_speed)
            report.time_remaining =
                std::max(total_duration - std::max(current_time, 0.0), 0.0) / *_speed;
    }
    return report;
}

QString ConversionWorker::_format_time(double seconds) {
    // Beyond a century nothing shown changes; the bound keeps the conversion to integer defined.
    constexpr double longest = 100.0 * 365 * 24 * 3600;
    const auto whole = static_cast<qint64>(std::clamp(seconds, 0.0, longest));
    const qint64 hours = whole / 3600;
    const qint64 minutes = whole % 3600 / 60;
    const qint64 secs = whole % 60;
    if (hours > 0)
        return QStringLiteral("%1h %2m").arg(hours).arg(minutes);
    if (minutes > 0)
        return QStringLiteral("%1m %2s").arg(minutes).arg(secs);
    return QStringLiteral("%1s").arg(secs);
}

void ConversionWorker::run() {
    Outcome outcome;
    outcome.input_path = input_file;
    outcome.output_path = output_file;
    if (_prepare_output(outcome)) {
        if (!should_stop)
            _source = _probe_source();
        _run_child(outcome);
        if (outcome.succeeded())
            check_written_output(outcome, {_recent_output.begin(), _recent_output.end()},
                                 ffprobe_beside(ffmpeg_path), _partial_file, _source_duration(),
                                 &should_stop);
        if (should_stop && !outcome.failed())
            outcome.code = OutcomeCode::Stopped;
        _settle_output(outcome);
    }
    if (outcome.failed())
        emit error_occurred(outcome);
    emit conversion_complete(outcome);
}

bool ConversionWorker::_prepare_output(Outcome& outcome) {
    if (platform_file_name_length(QFileInfo(output_file).fileName()) > PLATFORM_LONGEST_FILE_NAME) {
        outcome.code = OutcomeCode::Failed;
        outcome.cause = FailureCause::NameTooLong;
        return false;
    }
    if (!is_replaceable(output_file)) {
        outcome.code = OutcomeCode::Failed;
        outcome.cause = FailureCause::OutputNotReplaceable;
        return false;
    }
    _partial_file = partial_output_path(output_file);
    _partial_folder = std::make_unique<FolderHandle>(QFileInfo(_partial_file).absolutePath());
    return true;
}

double ConversionWorker::_source_duration() const {
    const double given = conversion_params.duration.value_or(0.0);
    return given > 0 ? given : (_source ? _source->duration : 0.0);
}

std::optional<MediaInfo> ConversionWorker::_probe_source() const {
    // The window has read the file already; an ffprobe start costs a tenth of a second or more.
    const std::optional<MediaInfo>& known = conversion_params.source_probe;
    if (known && probe_is_current(*known, input_file))
        return known;
    // Without a probe the command still converts, keeping to what cannot fail.
    QString ignored;
    Outcome failure;
    // Stop ends a probe that hangs at once, as it ends ffmpeg.
    return VideoAnalyzer(ffprobe_beside(ffmpeg_path))
        ._probe(input_file, ignored, failure, &should_stop);
}

// A finished run replaces the target in one rename; any other end removes what ffmpeg wrote, so
// the target is either the earlier file or the new one, never a part of either.
void ConversionWorker::_settle_output(Outcome& outcome) const {
    std::error_code error;
    if (outcome.succeeded()) {
        if (!QFileInfo(_partial_file).isFile())
            error = std::make_error_code(std::errc::no_such_file_or_directory);
        else if (is_replaceable(output_file))
            std::filesystem::rename(native_path(_partial_file), native_path(output_file), error);
        else
            error = std::make_error_code(std::errc::file_exists);
        if (!error)
            return;
        outcome.code = OutcomeCode::Failed;
        outcome.cause = FailureCause::OutputNotWritten;
        outcome.detail = QString::fromStdString(error.message());
    }
    if (!std::filesystem::remove(native_path(_partial_file), error) && _partial_folder)
        _partial_folder->remove_file(QFileInfo(_partial_file).fileName()); // the folder moved
}

void ConversionWorker::_run_child(Outcome& outcome) {
    const double total_duration = conversion_params.duration.value_or(0.0);
    _recent_output.clear();
    QProcess process;
    if (!_start_child(process)) {
        outcome.code = should_stop ? OutcomeCode::Stopped : OutcomeCode::Failed;
        outcome.cause = FailureCause::ProgramNotStarted;
        outcome.detail = process.errorString();
        return;
    }

    QStringDecoder decoder(QStringDecoder::System);
    LineSplitter splitter;
    const auto handle = [&](const QStringList& lines) {
        for (const QString& line : lines) {
            if (should_stop)
                return;
            _handle_line(line, total_duration);
        }
    };
    while (!should_stop) {
        if (process.waitForReadyRead(POLL_INTERVAL_MS))
            handle(splitter.feed(decoder(process.readAll())));
        else if (process.state() == QProcess::NotRunning)
            break;
    }
    if (!should_stop)
        handle(splitter.feed(decoder(process.readAll())) + splitter.finish());
    if (should_stop)
        _terminate_child();
    if (process.state() != QProcess::NotRunning && !process.waitForFinished(EXIT_GRACE_MS)) {
        process.kill();
        process.waitForFinished(-1);
    }
    _release_child();

    if (should_stop) {
        outcome.code = OutcomeCode::Stopped;
        return;
    }
    const QStringList lines(_recent_output.begin(), _recent_output.end());
    if (process.error() == QProcess::ReadError) {
        fail_from_output(outcome, lines, std::nullopt);
        outcome.detail = process.errorString();
        return;
    }
    // A crashed child never reads as an ordinary exit status, nor as success: a signal reports
    // minus its number (-11 for a segmentation fault), a Windows crash its status, which is
    // already negative (-1073741819 for an access violation).
    const bool crashed = process.exitStatus() == QProcess::CrashExit;
    const int code = process.exitCode();
    const int status = crashed && code > 0 ? -code : code;
    if (crashed || status != 0 || output_write_failed(lines))
        fail_from_output(outcome, lines, status);
}

bool ConversionWorker::_start_child(QProcess& process) {
    if (should_stop)
        return false; // stopped before it began: the output file is left untouched
    QStringList command = _build_ffmpeg_command(_source);
    const QString program = command.takeFirst();
    ProcessOptions options;
    options.merge_channels = true;
    platform::ChildHandle child;
    if (!start_process(process, program, command, options, child))
        return false;
    std::lock_guard lock(_child_mutex);
    _child = std::move(child);
    return true;
}

void ConversionWorker::_terminate_child() {
    std::lock_guard lock(_child_mutex);
    _child.terminate();
}

// Once QProcess has reaped the child its pid may be anyone's; the handle never is, and closing
// it under the lock keeps stop() from using it while it goes.
void ConversionWorker::_release_child() {
    std::lock_guard lock(_child_mutex);
    _child = {};
}

void ConversionWorker::_handle_line(const QString& line, double total_duration) {
    _remember(without_trailing_space(line));
    if (const std::optional<ProgressReport> report = _parse_progress(line, total_duration))
        _emit_progress(*report);
}

void ConversionWorker::_emit_progress(const ProgressReport& report) {
    std::lock_guard lock(_child_mutex);
    if (should_stop)
        return;
    emit progress_update(report);
}

void ConversionWorker::_remember(const QString& line) {
    if (_recent_output.size() == RECENT_OUTPUT_CAPACITY)
        _recent_output.pop_front();
    _recent_output.push_back(line);
}
