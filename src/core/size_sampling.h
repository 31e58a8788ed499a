#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>
#include <vector>

// The arithmetic of a measured output size: which parts of the source to encode, what one
// encoded sample holds, and how the samples add up to the whole file. Pure functions; the
// encoding itself is SizeSampler's.

// A stretch of the source, in seconds.
struct SampleWindow {
    double start = 0;
    double length = 0;
};

// The packets of one kind of stream in a sample, as ffprobe lists them.
struct StreamBytes {
    qint64 bytes = 0;
    qint64 packets = 0;
    qint64 key_bytes = 0; // the packets flagged as keyframes
    qint64 key_packets = 0;
    double seconds = 0; // the packets' durations added up
};

// The packets of a sample by kind of stream.
struct StreamParts {
    StreamBytes video;
    StreamBytes audio;
    StreamBytes other; // subtitles and anything else the command maps
};

// An encoder's rate control starts every run from a guess and settles: the head of a sample is
// spent as the start of the whole run would be, and only its tail shows how the rest of the run
// goes. On a moving picture the rate settles within SAMPLE_HEAD_SECONDS, and the tail is all that
// comes after it before the probe: the longer it is, the less one busy or quiet second of the
// source sways the figure. A still picture keeps being refined for seconds (x264 for up to
// three), and x265 ramps up for about three on any picture: there the tail is only the last
// quarter of what comes before the probe, but at least SAMPLE_TAIL_SECONDS, after a head of at
// least SAMPLE_HEAD_SECONDS.
constexpr double SAMPLE_HEAD_SECONDS = 1.0;
constexpr double SAMPLE_TAIL_SECONDS = 1.0;
double still_sample_head_seconds(const SampleWindow& window);

// A keyframe that a whole run makes at the encoder's interval is coded at the quality the rate
// control has reached by then, which on a still picture is far above that of a run's first
// keyframe; a window is too short to reach the interval. So each window ends with a keyframe
// forced SAMPLE_PROBE_SECONDS before its end (the probe): its size is what such a keyframe
// costs. The frames after it are left out of the tail.
constexpr double SAMPLE_PROBE_SECONDS = 0.2;
double sample_probe_seconds(const SampleWindow& window);

// One encoded sample.
struct SampleMeasure {
    SampleWindow window;
    qint64 file_size = 0;
    StreamParts head;                // the packets of its head
    StreamParts tail;                // the packets after them, but the picture's after the probe
    StreamBytes probe;               // the picture's packets from the probe on
    qint64 extradata_bytes = 0;      // the streams' set-up data, which the container's header holds
    qint64 tail_median_frame = 0;    // the median size of the tail's frames but its keyframes
    std::optional<double> quantizer; // of the picture's last frame, as ffmpeg reports it
    // Ended before the end of its window (the budget ran out): the window is then only as long
    // as its packets reach, and has no probe when they end before it.
    bool stopped = false;
    double cpu_seconds = 0;  // ffmpeg's own user and system time
    double wall_seconds = 0; // from start to exit
};

// What the encoder and the container do beyond the samples' packets.
struct OutputModel {
    int keyframe_interval = 250; // the encoder's longest run of frames between keyframes
    // What a keyframe at that interval costs beyond a frame: the probe's, on a still picture
    // times a scale (libvpx boosts the keyframes it places itself there, a forced one much
    // less), or what the heads spend beyond the tails' rate (x265 refines each keyframe over
    // the next second, as it does the run's first).
    double interval_keyframe_scale = 1.0;
    bool keyframe_costs_a_head = false;
    bool slow_to_settle = false; // its rate control settles over seconds on any picture
    bool slow_to_encode = false; // a 4-s window costs it more than the processor time allowed
    qint64 header_bytes = 0;     // the container's bytes that do not grow with the packets
    // The bits a run may spend beyond its bitrate while the rate control can still raise the
    // quantizer up to max_quantizer; 0 for an encoder without such a bound.
    double excess_bits = 0;
    double max_quantizer = 0;
    qint64 video_bits_per_second = 0; // the bitrate asked for, 0 for none
};

// The measured size and how it was found.
struct SizeMeasurement {
    qint64 total = 0;
    qint64 video = 0;
    qint64 audio = 0;
    qint64 other = 0;
    qint64 container = 0;
    int samples = 0;
    double sampled_seconds = 0; // of the source
    bool whole_file = false;    // one sample was the whole source: the size is exact
    double cpu_seconds = 0;
    double wall_seconds = 0;
};

// The cost a measurement may take: encode time of at most a tenth of the source's duration, and
// at most five seconds of processor time.
struct SampleBudget {
    double wall_seconds = 0;
    double cpu_seconds = 0;
};
SampleBudget sample_budget(double duration);

// The first sample: the whole source when it is short, else a window from its middle, which
// also tells how fast the chosen settings encode: four seconds for pictures of up to 1280x720
// (rate control on a still picture settles within three, and the probe follows), three for an
// encoder `slow_to_encode`, two for larger pictures, whose encode costs more. `pixels`: the
// output picture's, 0 for sound alone.
SampleWindow first_sample_window(double duration, qint64 pixels, bool slow_to_encode = false);

// The samples that follow `first` within what is left of `budget`: one for the rest of the
// whole source when that fits (the size is then exact), else a window at the source's start
// and, as long as the budget allows, one around the three-quarter mark, else none.
std::vector<SampleWindow> further_sample_windows(double duration, const SampleMeasure& first,
                                                 const SampleBudget& budget);

// ffmpeg starts a window at the source's keyframe before it and decodes, only to drop them, the
// frames up to the window's start: at 1080p a few seconds of them cost as much as the window's
// encode. So a window is first moved to the keyframe nearest its planned start, before or
// after it, which ffprobe finds from the listing of `keyframe_listing_arguments`: the nearest
// keeps the window where it was meant to sample (a source's detail changes over time).
QStringList keyframe_listing_arguments(const QString& input_argument, const SampleWindow& window,
                                       double source_start);
// The time from the start of the source of the listed keyframe nearest `planned_start`
// (seconds from the source's start), from such a listing: its packets from the keyframe
// ffprobe's seek landed on, and the file's start. None when the listing does not start at a
// keyframe.
std::optional<double> keyframe_nearest(const QString& listing, double planned_start);
// `planned` moved to just after the keyframe at `keyframe` seconds, where ffmpeg's seek lands,
// when the keyframe lies within a quarter of the source's `duration` of the planned start and
// the window still fits in the source; a window after the source's start stays after it, and
// one at the start needs no keyframe.
SampleWindow window_at_keyframe(const SampleWindow& planned, double keyframe, double duration);

// Whether `window` is the whole of a source of `duration` seconds.
bool covers_whole_source(const SampleWindow& window, double duration);

// The conversion command of Start narrowed to `window` of the source, with its probe keyframe
// (the whole source keeps it as it is), reporting ffmpeg's processor time at its end.
QStringList sample_command(QStringList conversion_command, const SampleWindow& window,
                           double duration);

// Reads ffprobe's listing (-show_entries packet=codec_type,pts_time,duration_time,size,flags:
// stream=extradata_size -of compact=p=0) into `sample`'s head, tail and probe, which start at
// its earliest packet, and its streams' set-up data. The picture is still where its frames after
// the first second, but keyframes, come out under a twentieth of its largest keyframe; such a
// picture, or an encoder `slow_to_settle`, has the long head. A still picture's head also lasts
// until the encoder's last frame of refining it (one of twenty times the median frame or more),
// as long as half a second of tail is left. A sample `stopped` before its probe is shortened to
// where its packets end, with the tail up to there.
void read_packet_listing(const QString& listing, SampleMeasure& sample, bool slow_to_settle);

// The quantizer of the last frame in ffmpeg's statistics lines ("frame=… q=2.0 …"), if any.
std::optional<double> last_video_quantizer(const QString& output);

// The processor time in ffmpeg's "bench: utime=…s stime=…s rtime=…s" line, if `output` has one.
std::optional<double> benchmark_cpu_seconds(const QString& output);

// The keyframes of `encoder` and the fixed bytes of `container`, as the installed ffmpeg
// writes them.
OutputModel output_model(const QString& encoder, const QString& container);

// The size of the whole output from `samples` of a source of `duration` seconds. A sample of
// the whole source gives its own size. Otherwise the run begins as the head of the sample of its
// start does (as the samples' heads do on average, without one), and goes on at the rate of
// their tails; where the tails hold fewer keyframes than
// the encoder's interval puts into the run (a still picture), the missing ones are added at the
// probes' size. The picture never exceeds what the encoder's rate control lets a run spend
// (`model`'s excess over its bitrate), unless a sample ended at the highest quantizer. The
// container's per-packet bytes grow with the packets, its header does not. A sample stopped
// before its probe counts only from four seconds on (the shortest window planned).
// Empty without a usable sample.
std::optional<SizeMeasurement> extrapolate_output_size(const std::vector<SampleMeasure>& samples,
                                                       double duration, const OutputModel& model);
