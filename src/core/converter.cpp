/*
 * Turns a user's choice of codecs, bitrates and size into one ffmpeg run and keeps hold of the
 * latest run. A start first fits the requested codecs to the output's container, then asks the
 * hardware detector for an encoder, and hands the resulting parameters to a new worker thread
 * whose signals reach the caller through queued connections. The container and codec tables are
 * built once from the media catalogue and feed both the lists of choices and the codec fitting. A
 * worker that is replaced or stopped is let go at once but deletes itself only after its thread
 * ends.
 */
#include "core/converter.h"

#include "core/file_names.h"
#include "core/hardware.h"
#include "core/process_runner.h"

namespace {

QStringList codec_ids(const VideoConverter::CodecTable& table) {
    QStringList ids;
    for (const auto& [id, name] : table)
        ids << id;
    return ids;
}

// An absent or empty rule list means no restriction, so the whole table is allowed. A request
// outside the allowed list gives way to the rule's default, or to the first allowed id when there
// is none: with vp8 and vp9 allowed and vp9 as default, h264 becomes vp9. The match is exact, case
// included.
QString sanitized(const QString& requested, const std::optional<QStringList>& rule_codecs,
                  const std::optional<QString>& rule_default,
                  const VideoConverter::CodecTable& table) {
    const QStringList allowed =
        rule_codecs && !rule_codecs->isEmpty() ? *rule_codecs : codec_ids(table);
    if (allowed.contains(requested))
        return requested;
    return rule_default && !rule_default->isEmpty() ? *rule_default : allowed.first();
}

// Containers without rules are left out, so they appear neither among the supported formats nor in
// the compatibility lookup.
std::vector<std::pair<QString, ContainerRules>> container_rules() {
    std::vector<std::pair<QString, ContainerRules>> rules;
    for (const ContainerFormat& container : MediaFormats::containers())
        if (container.rules)
            rules.emplace_back(container.name, *container.rules);
    return rules;
}

// Catalogue order is kept, and it matters: the first id is the last resort of sanitized().
template <typename Codec> VideoConverter::CodecTable codec_table(const std::vector<Codec>& codecs) {
    VideoConverter::CodecTable table;
    for (const Codec& codec : codecs)
        table.emplace_back(codec.id, codec.display_name);
    return table;
}

} // namespace

const std::vector<std::pair<QString, ContainerRules>> VideoConverter::CONTAINER_COMPATIBILITY =
    container_rules();

const QStringList VideoConverter::SUPPORTED_FORMATS = [] {
    QStringList names;
    for (const auto& [name, rules] : container_rules())
        names << name;
    return names;
}();

const VideoConverter::CodecTable VideoConverter::VIDEO_CODECS =
    codec_table(MediaFormats::video_codecs());

const VideoConverter::CodecTable VideoConverter::AUDIO_CODECS =
    codec_table(MediaFormats::audio_codecs());

// The worker takes "auto" as no size given, so that key must keep its spelling.
const std::vector<std::pair<QString, QString>> VideoConverter::RESOLUTIONS = {
    {"auto", "Auto (Original)"},
    {"3840x2160", "4K (2160p)"},
    {"2560x1440", "2K (1440p)"},
    {"2048x1152", "QHD (1152p)"},
    {"1920x1080", "Full HD (1080p)"},
    {"1600x900", "HD+ (900p)"},
    {"1366x768", "WXGA (768p)"},
    {"1280x720", "HD (720p)"},
    {"1024x576", "WSVGA (576p)"},
    {"960x540", "qHD (540p)"},
    {"854x480", "SD (480p)"},
    {"720x405", "SD Wide (405p)"},
    {"640x360", "360p"},
    {"480x270", "nHD (270p)"},
    {"426x240", "Très basse (240p)"},
    {"320x180", "Extrême (180p)"},
    {"1440x2560", "Portrait 2K (1440x2560)"},
    {"1080x1920", "Portrait Full HD (1080x1920)"},
    {"720x1280", "Portrait HD (720x1280)"},
    {"540x960", "Portrait qHD (540x960)"},
    {"480x854", "Portrait FWVGA (480x854)"},
    {"360x640", "Portrait nHD (360x640)"},
    {"custom", "Custom"},
};

VideoConverter::VideoConverter(HardwareDetector* hardware_detector, const QString& ffmpeg_path,
                               QObject* parent)
    : QObject(parent), hardware_detector(hardware_detector), ffmpeg_path(ffmpeg_path) {}

VideoConverter::~VideoConverter() {
    // Every worker is a child of the controller; none may be destroyed while its thread runs.
    const QList<ConversionWorker*> workers = findChildren<ConversionWorker*>();
    // All are told to stop before any is waited for, so they wind down together: ends taking 1, 2
    // and 3 seconds cost about 3, not 6.
    for (ConversionWorker* running : workers)
        running->stop();
    for (ConversionWorker* running : workers)
        running->wait();
}

std::tuple<QPointer<ConversionWorker>, bool, CompatibilityInfo> VideoConverter::start_conversion(
    const QString& input_file, const QString& output_file, const QString& video_codec,
    const QString& audio_codec, int video_bitrate, int audio_bitrate, const QString& resolution,
    const QString& frame_rate, bool use_gpu, double duration, QObject* receiver,
    const ProgressCallback& progress_callback, const CompleteCallback& complete_callback,
    const ErrorCallback& error_callback, const std::optional<MediaInfo>& source_probe) {
    auto [params, info] =
        conversion_params(output_file, video_codec, audio_codec, video_bitrate, audio_bitrate,
                          resolution, frame_rate, use_gpu, duration);
    params.source_probe = source_probe;
    // This only lets go of the earlier worker; it does not stop it, unlike stop_conversion().
    _release_worker();
    worker = new ConversionWorker(input_file, output_file, params, ffmpeg_path, this);
    // Connections end with their context object, so callbacks cease once the receiver is
    // destroyed. They are queued because the worker emits progress while holding the lock that
    // stop() takes; a direct call back into stop() would deadlock.
    QObject* context = receiver ? receiver : this;
    if (progress_callback)
        connect(worker, &ConversionWorker::progress_update, context, progress_callback,
                Qt::QueuedConnection);
    if (complete_callback)
        connect(worker, &ConversionWorker::conversion_complete, context, complete_callback,
                Qt::QueuedConnection);
    if (error_callback)
        connect(worker, &ConversionWorker::error_occurred, context, error_callback,
                Qt::QueuedConnection);
    // Started only after the connections are made, so that no early report or failure is missed.
    worker->start();

    return {worker, info.gpu_used.value_or(false), info};
}

std::pair<ConversionParams, CompatibilityInfo>
VideoConverter::conversion_params(const QString& output_file, const QString& video_codec,
                                  const QString& audio_codec, int video_bitrate, int audio_bitrate,
                                  const QString& resolution, const QString& frame_rate,
                                  bool use_gpu, double duration) const {
    const QString container = file_name_extension(output_file).toLower();
    auto [video, audio, info] = _sanitize_codecs_for_container(container, video_codec, audio_codec);
    // The detector has the last word on the graphics processor: gpu_used, not the request, decides
    // the thread count and what the caller is told.
    const auto [encoder, gpu_used] = hardware_detector->get_ffmpeg_encoder(video, use_gpu);

    ConversionParams params;
    params.encoder = encoder;
    params.audio_codec = MediaFormats::audio_encoder(audio);
    params.video_bitrate = video_bitrate;
    params.audio_bitrate = audio_bitrate;
    params.resolution = resolution;
    params.frame_rate = frame_rate;
    params.use_gpu = gpu_used;
    params.gpu_requested = use_gpu;
    // The worker passes -threads only for a value above 0, so 0 leaves the count to ffmpeg.
    params.threads = gpu_used ? 0 : hardware_detector->get_optimal_threads();
    params.preset = QStringLiteral("medium");
    params.duration = duration;
    info.video_encoder = encoder;
    info.gpu_used = gpu_used;
    return {params, info};
}

// Returns without waiting for the thread. As the worker is dropped here, is_converting() turns
// false even while ffmpeg is still ending.
void VideoConverter::stop_conversion() {
    if (!worker)
        return;
    worker->stop();
    _release_worker();
}

bool VideoConverter::is_converting() const {
    return worker && worker->isRunning();
}

void VideoConverter::_release_worker() {
    // A dropped worker lives on until its thread has ended, then goes.
    ConversionWorker* dropped = worker;
    worker = nullptr;
    if (!dropped)
        return;
    connect(dropped, &QThread::finished, dropped, &QObject::deleteLater);
    // A thread that ended before the connection above will not emit finished again, so its
    // deletion is requested here. If it ends between the two, both requests are made, which Qt
    // allows.
    if (dropped->isFinished())
        dropped->deleteLater();
}

ContainerRules VideoConverter::get_container_compatibility(const QString& container) {
    // Only the argument is lowered, so catalogue names must be lower case to be found.
    const QString key = container.toLower();
    for (const auto& [name, rules] : CONTAINER_COMPATIBILITY)
        if (name == key)
            return rules;
    return {};
}

std::tuple<QString, QString, CompatibilityInfo>
VideoConverter::_sanitize_codecs_for_container(const QString& container, const QString& video_codec,
                                               const QString& audio_codec) {
    const ContainerRules rules = get_container_compatibility(container);
    CompatibilityInfo info;
    info.container = container;
    info.video_original = video_codec;
    info.audio_original = audio_codec;
    info.video_sanitized =
        sanitized(video_codec, rules.video_codecs, rules.default_video, VIDEO_CODECS);
    info.audio_sanitized =
        sanitized(audio_codec, rules.audio_codecs, rules.default_audio, AUDIO_CODECS);
    return {info.video_sanitized, info.audio_sanitized, info};
}

QString VideoConverter::get_output_filename(const QString& input_file, const QString& output_format,
                                            const QString& suffix) {
    // The suffix is inserted as given and the format comes without its dot: stem "clip", suffix
    // "_new" and format "mp4" give "clip_new.mp4".
    return file_name_stem(input_file) + suffix + u'.' + output_format;
}

bool VideoConverter::validate_ffmpeg(const QString& ffmpeg_path) {
    ProcessOptions options;
    // Bounds the check to five seconds, so a program that hangs cannot hold up the caller
    // indefinitely.
    options.timeout_ms = 5000;
    return run_process(ffmpeg_path, {QStringLiteral("-version")}, options).succeeded();
}
