#include "core/size_sampling.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace {

// A source this short is encoded whole: windows would cover most of it anyway, and a few
// seconds encode quickly.
constexpr double SHORT_SOURCE_SECONDS = 6.0;
constexpr double FIRST_WINDOW_SECONDS = 4.0;
constexpr double SLOW_FIRST_WINDOW_SECONDS = 3.0;
constexpr double LARGE_FIRST_WINDOW_SECONDS = 2.0;
constexpr qint64 LARGE_PICTURE_PIXELS = 1280 * 720;
// A window tells something only with a tail after a settled head (x264 refines a still picture
// for up to three seconds at 1000 kbps, x265 ramps up for three); windows longer than the
// maximum add little once the budget is spent.
constexpr double MIN_WINDOW_SECONDS = 4.0;
constexpr double MAX_WINDOW_SECONDS = 10.0;
constexpr double ENCODE_TIME_SHARE = 0.1;
// A window moves to a keyframe by at most a quarter of the source: the middle one stays in the
// middle half, and they stay spread over the source.
constexpr double MAX_KEYFRAME_SHIFT = 0.25;
// How far past a window's planned start ffprobe lists packets for a keyframe after it: the
// longest interval between two keyframes of common encoders (250 frames at 25 fps).
constexpr double KEYFRAME_LOOKAHEAD_SECONDS = 10.0;
constexpr double CPU_BUDGET_SECONDS = 5.0;

// How each encoder places keyframes with ffmpeg's defaults: the longest run of frames between
// two (ffmpeg's own gop_size of 12 for mpeg4, libvpx's 128, 250 for the others), and what one at
// that interval costs, measured at 500 to 4000 kbps: on a still 1280x720 picture libvpx-vp9
// codes its own 2.1 to 2.3 times as large as a forced one (on a moving one 0.75 times: the
// scale is for still pictures only); x265 spends on each as much as on the run's start; x264
// as on the probe. x265's rate control also ramps up over about three seconds of any picture.
// libvpx-vp9 (-cpu-used 3) spends about 2 s of processor time on its start and 1.1 to 1.3 s on
// each second of 640x360 to 1280x720: a 4-s window costs it 4.7 to 8.7 s, a 3-s one 3.2 to 6.3
// (median 4.4 over the bench's 15 cases, the same 14 of them within 10 % as with 4 s).
// ffmpeg's own mpeg4 lets a run go over its bitrate by at most its tolerance (-bt, 4 Mbit by
// default) as long as it can raise the quantizer (up to 31): on a still 1280x720 slide at
// 500 kbps it stays at quantizer 2 and 715 kbps for 12 s, then holds the rest under 500.
struct EncoderKeyframes {
    QString encoder;
    int interval;
    double interval_scale = 1.0;
    bool costs_a_head = false;
    bool slow_to_settle = false;
    double excess_bits = 0;
    double max_quantizer = 0;
    bool slow_to_encode = false;
};
const std::vector<EncoderKeyframes> ENCODER_KEYFRAMES = {
    {"libx264", 250},
    {"libx265", 250, 1.0, true, true},
    {"libvpx-vp9", 128, 2.1, false, false, 0, 0, true},
    {"mpeg4", 12, 1.0, false, false, 4e6, 31},
    {"h264_nvenc", 250},
    {"hevc_nvenc", 250},
    {"h264_qsv", 250},
    {"hevc_qsv", 250},
    {"h264_amf", 250},
    {"hevc_amf", 250},
};
constexpr int DEFAULT_KEYFRAME_INTERVAL = 250;
// A picture is still where its frames come out under a twentieth of a keyframe (a slide: under
// a hundredth; a moving picture: a fifth to a half).
constexpr double STILL_KEYFRAME_TO_FRAME = 20;

// A frame of a still picture this many times its median size is a step of the encoder's
// refinement of the picture, not part of its settled rate (a periodic boosted frame of a settled
// one is 3 to 8 times the median).
constexpr double REFINED_TO_FRAME = 20;
constexpr double MIN_STILL_TAIL_SECONDS = 0.5;

bool looks_still(double frame, double keyframe) {
    return frame > 0 && frame * STILL_KEYFRAME_TO_FRAME < keyframe;
}

// The bytes of each container that do not grow with the packets (file header, track headers,
// AVI's reserved index space), measured on ffmpeg's muxers with one video and one audio track.
const std::vector<std::pair<QString, qint64>> HEADER_BYTES = {
    {"mp4", 1400}, {"m4v", 1400}, {"mov", 1450}, {"mkv", 750}, {"webm", 700}, {"avi", 10000},
};
constexpr qint64 DEFAULT_HEADER_BYTES = 1000;

QString seconds_text(double seconds) {
    return QString::number(seconds, 'f', 3); // locale-independent
}

StreamBytes& operator+=(StreamBytes& sum, const StreamBytes& part) {
    sum.bytes += part.bytes;
    sum.packets += part.packets;
    sum.key_bytes += part.key_bytes;
    sum.key_packets += part.key_packets;
    sum.seconds += part.seconds;
    return sum;
}

StreamParts& operator+=(StreamParts& sum, const StreamParts& part) {
    sum.video += part.video;
    sum.audio += part.audio;
    sum.other += part.other;
    return sum;
}

qint64 bytes(const StreamParts& parts) {
    return parts.video.bytes + parts.audio.bytes + parts.other.bytes;
}

qint64 packets(const StreamParts& parts) {
    return parts.video.packets + parts.audio.packets + parts.other.packets;
}

// A sample's packets; a whole-source sample has no probe, but its last frames are listed as one.
StreamParts all_packets(const SampleMeasure& sample) {
    StreamParts all = sample.head;
    all += sample.tail;
    all.video += sample.probe;
    return all;
}

qint64 rounded(double value) {
    return static_cast<qint64>(std::llround(std::max(value, 0.0)));
}

// One kind of stream over the whole run: its average head, then the rest at the tails' rate.
struct StreamEstimate {
    double bytes = 0;
    double packets = 0;
};

StreamEstimate by_time(const StreamBytes& head, const StreamBytes& tail, int samples,
                       double duration) {
    // A sample without a tail (a window no longer than its head) goes by time as a whole.
    const bool has_head = tail.seconds > 0;
    const StreamBytes& rate = has_head ? tail : head;
    if (rate.seconds <= 0)
        return {};
    const double head_seconds = has_head ? head.seconds / samples : 0.0;
    const double rest = std::max(duration - head_seconds, 0.0) / rate.seconds;
    const double head_bytes = has_head ? double(head.bytes) / samples : 0.0;
    const double head_packets = has_head ? double(head.packets) / samples : 0.0;
    return {head_bytes + double(rate.bytes) * rest, head_packets + double(rate.packets) * rest};
}

double probe_size(const StreamBytes& probe) {
    return probe.key_packets > 0 ? double(probe.key_bytes) / double(probe.key_packets) : 0.0;
}

// What a keyframe at the encoder's interval costs beyond a frame of `frame_size`: see
// OutputModel; the samples' average keyframe where the encoder made no probe.
std::optional<double> interval_keyframe_cost(const StreamBytes& head, const StreamBytes& tail,
                                             const StreamBytes& probe, int samples,
                                             double frame_size, const OutputModel& model) {
    if (model.keyframe_costs_a_head && tail.seconds > 0)
        return (double(head.bytes) - head.seconds * double(tail.bytes) / tail.seconds) / samples;
    if (probe.key_packets > 0) {
        const bool still = frame_size * STILL_KEYFRAME_TO_FRAME < probe_size(probe);
        return probe_size(probe) * (still ? model.interval_keyframe_scale : 1.0) - frame_size;
    }
    const qint64 key_packets = head.key_packets + tail.key_packets;
    if (key_packets == 0)
        return std::nullopt;
    return double(head.key_bytes + tail.key_bytes) / double(key_packets) - frame_size;
}

// The picture's packets of the samples.
struct VideoSamples {
    StreamBytes head; // the run's start's, or all samples'
    int heads = 0;
    StreamBytes tail;
    StreamBytes probe;
    StreamBytes windows; // every sample's before its probe: a run's start each
    int count = 0;
    double median_frame = 0; // the tails' median frame but keyframes, 0 for none
};

bool is_still(const VideoSamples& video) {
    return looks_still(video.median_frame, probe_size(video.probe));
}

// A still picture that x265 refines after each keyframe for seconds, which a tail may still
// show: the run starts as the windows before their probes do, goes on with frames of the median
// size, and spends that refinement again after each keyframe of the interval.
double refined_still_bytes(const VideoSamples& video, double run_frames, double interval_keys) {
    const double window_bytes = double(video.windows.bytes) / video.count;
    const double window_frames = double(video.windows.packets) / video.count;
    const double refinement = window_bytes - window_frames * video.median_frame;
    return window_bytes + std::max(run_frames - window_frames, 0.0) * video.median_frame +
           interval_keys * std::max(refinement, 0.0);
}

// The picture goes by time as well, plus the keyframes that the encoder's interval puts into a
// whole run after its first and the tails, shorter than the interval, did not show.
StreamEstimate video_estimate(const VideoSamples& video, double duration,
                              const OutputModel& model) {
    const StreamBytes& head = video.head;
    const StreamBytes& tail = video.tail;
    StreamEstimate estimate = by_time(head, tail, video.heads, duration);
    const qint64 frames = tail.packets - tail.key_packets;
    if (frames <= 0 || estimate.packets <= 0)
        return estimate;
    const double interval_keys =
        std::floor(std::max(estimate.packets - 1, 0.0) / std::max(model.keyframe_interval, 1));
    if (model.keyframe_costs_a_head && is_still(video)) {
        estimate.bytes = refined_still_bytes(video, estimate.packets, interval_keys);
        return estimate;
    }
    // Those after the run's first that the head holds are in it already.
    const double in_head = std::max(double(head.key_packets) / video.heads - 1, 0.0);
    const double rest_frames = estimate.packets - double(head.packets) / video.heads;
    const double shown = double(tail.key_packets) / double(tail.packets) * rest_frames;
    const double expected = std::max(interval_keys - in_head, 0.0);
    const double frame_size = double(tail.bytes - tail.key_bytes) / double(frames);
    // A still picture has no scene cuts: a keyframe in a tail is one of the interval's, which a
    // window longer than the interval holds, and stands for no more of them than the interval
    // puts into the run.
    if (is_still(video) && shown > expected) {
        const double tail_key_size = double(tail.key_bytes) / double(tail.key_packets);
        estimate.bytes -= (shown - expected) * std::max(tail_key_size - frame_size, 0.0);
        return estimate;
    }
    const std::optional<double> key_cost =
        interval_keyframe_cost(head, tail, video.probe, video.heads, frame_size, model);
    if (key_cost)
        estimate.bytes += std::max(expected - shown, 0.0) * std::max(*key_cost, 0.0);
    return estimate;
}

// The picture's bytes that the encoder's rate control lets a whole run reach: its bitrate and
// the excess it allows, where every sample ended with room to raise the quantizer. None where
// the encoder has no such bound.
std::optional<double> most_video_bytes(const std::vector<SampleMeasure>& samples, double duration,
                                       const OutputModel& model) {
    if (model.excess_bits <= 0 || model.video_bits_per_second <= 0)
        return std::nullopt;
    for (const SampleMeasure& sample : samples)
        if (!sample.quantizer || *sample.quantizer >= model.max_quantizer)
            return std::nullopt;
    return (double(model.video_bits_per_second) * duration + model.excess_bits) / 8;
}

// A sample stopped before its probe and shorter than the shortest later window tells nothing
// of the rate: x265 on a talking head, stopped after a second or two, measured 20 to 35 % under
// the file Start wrote.
bool is_fragment(const SampleMeasure& sample) {
    return sample.stopped && sample.probe.key_packets == 0 &&
           sample.window.length < MIN_WINDOW_SECONDS;
}

SizeMeasurement exact_measurement(const SampleMeasure& sample) {
    const StreamParts all = all_packets(sample);
    SizeMeasurement measurement;
    measurement.total = sample.file_size;
    measurement.video = all.video.bytes;
    measurement.audio = all.audio.bytes;
    measurement.other = all.other.bytes;
    measurement.container = std::max<qint64>(sample.file_size - bytes(all), 0);
    measurement.samples = 1;
    measurement.sampled_seconds = sample.window.length;
    measurement.whole_file = true;
    return measurement;
}

// The value of `key` in a line of ffprobe's compact listing ("key=value|key=value").
QString field(const QString& line, QStringView key) {
    for (const QString& pair : line.trimmed().split(u'|'))
        if (pair.startsWith(key) && pair.mid(key.size()).startsWith(u'='))
            return pair.mid(key.size() + 1);
    return {};
}

std::optional<double> number_field(const QString& line, QStringView key) {
    bool ok = false;
    const double value = field(line, key).toDouble(&ok); // "N/A" for none
    return ok && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

// A packet of the listing.
struct Packet {
    QString codec_type;
    double pts = 0;
    double seconds = 0;
    qint64 size = 0;
    bool key = false;
};

std::optional<Packet> packet_of(const QString& line) {
    Packet packet;
    packet.size = field(line, u"size").toLongLong();
    if (packet.size <= 0)
        return std::nullopt;
    packet.codec_type = field(line, u"codec_type");
    packet.pts = number_field(line, u"pts_time").value_or(0); // none: counted with the head
    packet.seconds = std::max(number_field(line, u"duration_time").value_or(0), 0.0);
    packet.key = field(line, u"flags").startsWith(u'K');
    return packet;
}

// The median size of the picture's frames but keyframes from `from` seconds of a sample up to
// its probe, 0 for none.
qint64 median_frame(const std::vector<Packet>& listed, double from, double probe_seconds) {
    std::vector<qint64> sizes;
    for (const Packet& packet : listed)
        if (packet.codec_type == u"video" && !packet.key && packet.pts >= from &&
            packet.pts < probe_seconds)
            sizes.push_back(packet.size);
    if (sizes.empty())
        return 0;
    const auto middle = sizes.begin() + qsizetype(sizes.size() / 2);
    std::nth_element(sizes.begin(), middle, sizes.end());
    return *middle;
}

bool is_still(const std::vector<Packet>& listed, double probe_seconds) {
    qint64 largest_key = 0;
    for (const Packet& packet : listed)
        if (packet.codec_type == u"video" && packet.key)
            largest_key = std::max(largest_key, packet.size);
    const qint64 frame = median_frame(listed, SAMPLE_HEAD_SECONDS, probe_seconds);
    return looks_still(double(frame), double(largest_key));
}

// Where the encoder stops refining a still picture: the end of its last frame but keyframes
// before the probe that is REFINED_TO_FRAME times the median frame or more, 0 for none. libvpx
// refines a still 1280x720 slide at 500 kbps through boosted frames of 1.7 to 7.8 KB every
// 0.4 s for its first 2.1 s, against 45 bytes for a settled frame.
double refinement_end(const std::vector<Packet>& listed, double probe_seconds) {
    const qint64 frame = median_frame(listed, SAMPLE_HEAD_SECONDS, probe_seconds);
    double end = 0;
    for (const Packet& packet : listed)
        if (packet.codec_type == u"video" && !packet.key && packet.pts < probe_seconds &&
            double(packet.size) >= REFINED_TO_FRAME * double(frame))
            end = std::max(end, packet.pts + packet.seconds);
    return end;
}

// The long head of a sample whose probe is at `probe_seconds`: see SAMPLE_HEAD_SECONDS.
double long_head_seconds(double probe_seconds) {
    const double tail = std::max(SAMPLE_TAIL_SECONDS, probe_seconds / 4);
    return std::max(SAMPLE_HEAD_SECONDS, probe_seconds - tail);
}

// A still picture's head lasts at least as long as the encoder refines it: a tail that held one
// such frame would count it as hundreds of settled ones. Some tail is always kept.
double still_head_seconds(const std::vector<Packet>& listed, double probe_seconds) {
    const double longest = std::max(probe_seconds - MIN_STILL_TAIL_SECONDS, SAMPLE_HEAD_SECONDS);
    return std::max(long_head_seconds(probe_seconds),
                    std::min(refinement_end(listed, probe_seconds), longest));
}

// Where the packets of a sample end, the picture's where it has one.
double end_of_packets(const std::vector<Packet>& listed) {
    double end = 0;
    double picture_end = 0;
    for (const Packet& packet : listed) {
        end = std::max(end, packet.pts + packet.seconds);
        if (packet.codec_type == u"video")
            picture_end = std::max(picture_end, packet.pts + packet.seconds);
    }
    return picture_end > 0 ? picture_end : end;
}

StreamBytes& kind_of(StreamParts& parts, const QString& codec_type) {
    if (codec_type == u"video")
        return parts.video;
    if (codec_type == u"audio")
        return parts.audio;
    return parts.other;
}

} // namespace

double still_sample_head_seconds(const SampleWindow& window) {
    return long_head_seconds(sample_probe_seconds(window));
}

double sample_probe_seconds(const SampleWindow& window) {
    return std::max(window.length - SAMPLE_PROBE_SECONDS, 0.0);
}

SampleBudget sample_budget(double duration) {
    return {ENCODE_TIME_SHARE * std::max(duration, 0.0), CPU_BUDGET_SECONDS};
}

SampleWindow first_sample_window(double duration, qint64 pixels, bool slow_to_encode) {
    if (duration <= SHORT_SOURCE_SECONDS)
        return {0, duration};
    const double length = pixels > LARGE_PICTURE_PIXELS ? LARGE_FIRST_WINDOW_SECONDS
                          : slow_to_encode              ? SLOW_FIRST_WINDOW_SECONDS
                                                        : FIRST_WINDOW_SECONDS;
    return {duration / 2 - length / 2, length};
}

std::vector<SampleWindow> further_sample_windows(double duration, const SampleMeasure& first,
                                                 const SampleBudget& budget) {
    if (covers_whole_source(first.window, duration) || first.window.length <= 0)
        return {};
    // The cost of one second of source with these settings, ffmpeg's start-up included, so on
    // the safe side.
    const double wall_rate = std::max(first.wall_seconds, 1e-3) / first.window.length;
    const double cpu_rate = std::max(first.cpu_seconds, 1e-3) / first.window.length;
    const double affordable = std::min((budget.wall_seconds - first.wall_seconds) / wall_rate,
                                       (budget.cpu_seconds - first.cpu_seconds) / cpu_rate);
    if (affordable >= duration)
        return {{0, duration}};
    // The run's own start first: its head is what the whole run begins with, exactly; then the
    // three-quarter mark where the budget allows a second window.
    const int count = affordable >= 2 * MIN_WINDOW_SECONDS ? 2 : 1;
    const double length = std::min({affordable / count, duration / 4, MAX_WINDOW_SECONDS});
    if (length < MIN_WINDOW_SECONDS)
        return {};
    std::vector<SampleWindow> windows = {{0, length}};
    if (count == 2)
        windows.push_back({duration * 3 / 4 - length / 2, length});
    return windows;
}

QStringList keyframe_listing_arguments(const QString& input_argument, const SampleWindow& window,
                                       double source_start) {
    return {QStringLiteral("-v"),
            QStringLiteral("error"),
            QStringLiteral("-select_streams"),
            QStringLiteral("v:0"),
            QStringLiteral("-read_intervals"),
            seconds_text(source_start + window.start) + QStringLiteral("%+") +
                seconds_text(KEYFRAME_LOOKAHEAD_SECONDS),
            QStringLiteral("-show_entries"),
            QStringLiteral("packet=pts_time,flags:format=start_time"),
            QStringLiteral("-of"),
            QStringLiteral("compact=p=0"),
            input_argument};
}

std::optional<double> keyframe_nearest(const QString& listing, double planned_start) {
    std::vector<double> keyframes;
    std::optional<double> file_start;
    bool first_packet = true;
    for (const QString& line : listing.split(u'\n', Qt::SkipEmptyParts)) {
        const std::optional<double> start = number_field(line, u"start_time");
        if (start) {
            file_start = start;
            continue;
        }
        const std::optional<double> pts = number_field(line, u"pts_time");
        const bool keyframe = field(line, u"flags").startsWith(u'K');
        // ffprobe's seek lands on a keyframe: a listing that starts elsewhere is not trusted.
        if (first_packet && (!pts || !keyframe))
            return std::nullopt;
        first_packet = false;
        if (pts && keyframe)
            keyframes.push_back(*pts);
    }
    if (keyframes.empty() || !file_start)
        return std::nullopt;
    std::sort(keyframes.begin(), keyframes.end());
    const auto distance = [&](double keyframe) {
        return std::abs(keyframe - *file_start - planned_start);
    };
    // The earlier of two as near (to the millisecond): ffmpeg's own seek would land there.
    double nearest = keyframes.front();
    for (double keyframe : keyframes)
        if (distance(keyframe) < distance(nearest) - 1e-3)
            nearest = keyframe;
    return nearest - *file_start;
}

SampleWindow window_at_keyframe(const SampleWindow& planned, double keyframe, double duration) {
    // ffmpeg seeks to the last keyframe at or before the start and drops the frames before it:
    // a start a little after the keyframe's (ffprobe rounds it to the microsecond) is safe.
    const double start = std::ceil((keyframe + 1e-5) * 1000) / 1000;
    const bool near = std::abs(start - planned.start) <= duration * MAX_KEYFRAME_SHIFT;
    const bool fits = start + planned.length <= duration;
    if (planned.start <= 0 || keyframe <= 0 || !near || !fits)
        return planned;
    return {start, planned.length};
}

bool covers_whole_source(const SampleWindow& window, double duration) {
    return window.start <= 0 && window.length >= duration;
}

QStringList sample_command(QStringList conversion_command, const SampleWindow& window,
                           double duration) {
    if (conversion_command.isEmpty())
        return conversion_command;
    const qsizetype input = conversion_command.indexOf(QStringLiteral("-i"));
    if (input > 0 && !covers_whole_source(window, duration)) {
        // Before -i: ffmpeg seeks the input, then decodes from the keyframe before the start
        // and drops what comes before it, so the window begins where it is asked to.
        conversion_command.insert(input, seconds_text(window.length));
        conversion_command.insert(input, QStringLiteral("-t"));
        conversion_command.insert(input, seconds_text(window.start));
        conversion_command.insert(input, QStringLiteral("-ss"));
        // The probe: the first frame from its time on, as an output option before the file.
        conversion_command.insert(conversion_command.size() - 1,
                                  QStringLiteral("-force_key_frames"));
        conversion_command.insert(conversion_command.size() - 1,
                                  QStringLiteral("expr:eq(n_forced,0)*gte(t,%1)")
                                      .arg(seconds_text(sample_probe_seconds(window))));
    }
    conversion_command.insert(1, QStringLiteral("-benchmark"));
    return conversion_command;
}

void read_packet_listing(const QString& listing, SampleMeasure& sample, bool slow_to_settle) {
    sample.head = {};
    sample.tail = {};
    sample.probe = {};
    sample.tail_median_frame = 0;
    sample.extradata_bytes = 0;
    std::vector<Packet> listed;
    static const QString extradata = QStringLiteral("extradata_size=");
    for (const QString& line : listing.split(u'\n', Qt::SkipEmptyParts)) {
        if (line.startsWith(extradata))
            sample.extradata_bytes +=
                std::max(line.mid(extradata.size()).trimmed().toLongLong(), 0LL);
        else if (const std::optional<Packet> packet = packet_of(line))
            listed.push_back(*packet);
    }
    if (listed.empty())
        return;
    const double first = std::min_element(listed.begin(), listed.end(), [](auto& a, auto& b) {
                             return a.pts < b.pts;
                         })->pts;
    for (Packet& packet : listed)
        packet.pts -= first - 1e-6; // from the sample's start
    double probe_seconds = sample_probe_seconds(sample.window);
    if (const double end = end_of_packets(listed); sample.stopped && end < probe_seconds) {
        sample.window.length = end;
        probe_seconds = end; // the probe was never reached
    }
    const double head_seconds = is_still(listed, probe_seconds)
                                    ? still_head_seconds(listed, probe_seconds)
                                : slow_to_settle ? long_head_seconds(probe_seconds)
                                                 : std::min(SAMPLE_HEAD_SECONDS, probe_seconds);
    for (const Packet& packet : listed) {
        StreamParts& part = packet.pts < head_seconds ? sample.head : sample.tail;
        StreamBytes& kind = packet.codec_type == u"video" && packet.pts >= probe_seconds
                                ? sample.probe
                                : kind_of(part, packet.codec_type);
        kind.bytes += packet.size;
        ++kind.packets;
        kind.seconds += packet.seconds;
        if (packet.key) {
            kind.key_bytes += packet.size;
            ++kind.key_packets;
        }
    }
    sample.tail_median_frame = median_frame(listed, head_seconds, probe_seconds);
}

std::optional<double> last_video_quantizer(const QString& output) {
    // "frame=  100 fps=0.0 q=2.0 Lsize=…"; -progress's "stream_0_0_q=2.0" is not matched.
    static const QRegularExpression quantizer(QStringLiteral(R"(\bq=(-?\d+(?:\.\d+)?))"));
    std::optional<double> last;
    for (const QRegularExpressionMatch& match : quantizer.globalMatch(output))
        last = match.captured(1).toDouble();
    return last;
}

std::optional<double> benchmark_cpu_seconds(const QString& output) {
    static const QRegularExpression bench(
        QStringLiteral(R"(bench: utime=(\d+(?:\.\d+)?)s stime=(\d+(?:\.\d+)?)s)"));
    const QRegularExpressionMatch match = bench.match(output);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toDouble() + match.captured(2).toDouble();
}

OutputModel output_model(const QString& encoder, const QString& container) {
    OutputModel model;
    model.keyframe_interval = DEFAULT_KEYFRAME_INTERVAL;
    model.header_bytes = DEFAULT_HEADER_BYTES;
    for (const EncoderKeyframes& row : ENCODER_KEYFRAMES)
        if (row.encoder == encoder) {
            model.keyframe_interval = row.interval;
            model.interval_keyframe_scale = row.interval_scale;
            model.keyframe_costs_a_head = row.costs_a_head;
            model.slow_to_settle = row.slow_to_settle;
            model.excess_bits = row.excess_bits;
            model.max_quantizer = row.max_quantizer;
            model.slow_to_encode = row.slow_to_encode;
        }
    for (const auto& [name, bytes] : HEADER_BYTES)
        if (name == container.toLower())
            model.header_bytes = bytes;
    return model;
}

std::optional<SizeMeasurement> extrapolate_output_size(const std::vector<SampleMeasure>& samples,
                                                       double duration, const OutputModel& model) {
    if (duration <= 0)
        return std::nullopt;
    std::vector<SampleMeasure> usable;
    for (const SampleMeasure& sample : samples) {
        if (sample.file_size <= 0 || packets(all_packets(sample)) == 0 || is_fragment(sample))
            continue;
        if (covers_whole_source(sample.window, duration))
            return exact_measurement(sample);
        usable.push_back(sample);
    }
    if (usable.empty())
        return std::nullopt;

    StreamParts head; // the run's own start where a sample has it, else all heads
    VideoSamples video;
    StreamParts tail;
    qint64 overhead = 0;
    qint64 fewest_overhead = std::numeric_limits<qint64>::max();
    qint64 sampled_packets = 0;
    const int count = int(usable.size());
    const auto run_start =
        std::find_if(usable.begin(), usable.end(),
                     [](const SampleMeasure& sample) { return sample.window.start <= 0; });
    for (const SampleMeasure& sample : usable) {
        if (run_start == usable.end() || &sample == &*run_start) {
            head += sample.head;
            ++video.heads;
        }
        tail += sample.tail;
        video.probe += sample.probe;
        video.windows += sample.head.video;
        video.windows += sample.tail.video;
        video.median_frame += double(sample.tail_median_frame) / count;
        const qint64 own = std::max<qint64>(sample.file_size - bytes(all_packets(sample)), 0);
        overhead += own;
        fewest_overhead =
            std::min(fewest_overhead, std::min(own, model.header_bytes + sample.extradata_bytes));
        sampled_packets += packets(all_packets(sample));
    }
    video.head = head.video;
    video.tail = tail.video;
    video.count = count;
    StreamEstimate picture = video_estimate(video, duration, model);
    if (const std::optional<double> most = most_video_bytes(usable, duration, model))
        picture.bytes = std::min(picture.bytes, *most);
    const StreamEstimate audio = by_time(head.audio, tail.audio, video.heads, duration);
    const StreamEstimate other = by_time(head.other, tail.other, video.heads, duration);
    // The header is in every sample once; what is left of their overhead comes with packets.
    const qint64 header = fewest_overhead;
    const double per_packet =
        double(std::max<qint64>(overhead - header * count, 0)) / double(sampled_packets);

    SizeMeasurement measurement;
    measurement.video = rounded(picture.bytes);
    measurement.audio = rounded(audio.bytes);
    measurement.other = rounded(other.bytes);
    measurement.container =
        rounded(double(header) + per_packet * (picture.packets + audio.packets + other.packets));
    measurement.total =
        measurement.video + measurement.audio + measurement.other + measurement.container;
    measurement.samples = count;
    for (const SampleMeasure& sample : usable)
        measurement.sampled_seconds += sample.window.length;
    return measurement;
}
