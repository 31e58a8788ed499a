#pragma once

#include "core/outcome.h"
#include "core/platform/paths_platform.h"
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <atomic>

#include <nlohmann/json.hpp>

#include <optional>
#include <set>
#include <utility>
#include <variant>
#include <vector>

// The video stream of a probed file that a conversion takes: the first one ffmpeg can decode
// that is not a cover picture or a thumbnail, as ffprobe describes it. The size and the pixel
// aspect are those of the picture as it is displayed: a phone clip stored as 1280x720 with a
// quarter-turn rotation reads as 720x1280.
struct VideoStreamInfo {
    QString codec = QStringLiteral("unknown"); // codec_name, such as "h264" or "hevc"
    int width = 0;                             // pixels, as displayed
    int height = 0;                            // pixels, as displayed
    double fps = 0.0;                          // from r_frame_rate; 0 when unknown
    qint64 bitrate = 0;                        // bit/s; 0 when ffprobe gives none
    QString pixel_format = QStringLiteral("unknown");
    int rotation = 0; // display rotation in degrees, 0 to 359 (ffprobe's -90 gives 270)
    int sar_num = 1;  // sample (pixel) aspect ratio as displayed; 1:1 when unknown
    int sar_den = 1;
    QString color_transfer;  // such as "smpte2084"; empty when untagged
    QString color_primaries; // such as "bt2020"
    QString color_space;     // the matrix, such as "bt2020nc"
    int index = -1;          // the stream's index in the file; -1 when unknown
    double start_time = 0.0; // seconds, the first timestamp
};

// The first audio stream of a probed file that ffmpeg can decode.
struct AudioStreamInfo {
    QString codec = QStringLiteral("unknown");
    nlohmann::ordered_json sample_rate = 0; // hertz, kept as ffprobe wrote it (a text of digits)
    int channels = 0;
    qint64 bitrate = 0; // bit/s
    int index = -1;     // the stream's index in the file; -1 when unknown
};

// What a probe found out about one video file.
struct MediaInfo {
    QString file_path; // the path as the caller gave it
    qint64 file_size = 0;
    QDateTime file_modified;       // the file's modification time when it was probed
    double duration = 0.0;         // seconds of content, without the start offset
    qint64 bitrate = 0;            // bit/s, the container's overall bitrate
    std::optional<QString> format; // ffprobe's comma-separated container names
    std::optional<VideoStreamInfo> video_stream;
    std::optional<AudioStreamInfo> audio_stream;
    QStringList subtitle_codecs; // codec_name of each subtitle stream, in file order
    // The codec_type ("audio", "subtitle", ...) of each stream ffmpeg cannot decode; the
    // conversion leaves them out.
    QStringList undecodable_streams;
    // The codec of a picture this ffmpeg cannot decode, when it is the file's only picture.
    std::optional<QString> undecodable_video;
};

// Whether `info` still describes the file at `path`: the same file, of the same size, not
// modified since it was probed. A conversion then reuses it instead of probing again.
bool probe_is_current(const MediaInfo& info, const QString& path);

// One suggested set of encoding choices with its size estimate.
struct QualityPreset {
    int video_bitrate = 0; // kbps
    int audio_bitrate = 0; // kbps
    QString description;
    std::optional<QString> suggested_resolution; // a resolution id, or "auto"
    std::optional<bool> lock_resolution;
    qint64 estimated_size = 0; // bytes
};

// Presets by key, in the order they are offered.
using QualityPresets = std::vector<std::pair<QString, QualityPreset>>;

// The target size of an estimate: nothing (keep the source size), a resolution id such as "auto"
// or "1280x720", or the width and height of a custom size.
using ResolutionChoice = std::variant<std::monostate, QString, std::pair<int, int>>;

// The target frame rate of an estimate: nothing or "auto" (keep the source rate), a text holding
// a number, or a number.
using FrameRateChoice = std::variant<std::monostate, QString, double>;

// A lower-case name to factor map with a factor for every other name.
struct FactorTable {
    std::vector<std::pair<QString, double>> factors;
    double default_factor;

    double lookup(const QString& name) const;
};

// Probes video files with ffprobe, formats durations, sizes and bitrates for display, and
// estimates output sizes. Everything but analyze_video is pure arithmetic.
class VideoAnalyzer {
public:
    explicit VideoAnalyzer(QString ffprobe_path = ffprobe_tool());

    // The program run to probe a file; a bare name is looked up on the search path.
    QString ffprobe_path;

    // Overhead of each container over the raw streams, by container name.
    static const FactorTable _CONTAINER_OVERHEAD;
    // Size of each codec's output relative to H.264 / AAC at the same quality.
    static const FactorTable _VIDEO_CODEC_MULTIPLIER;
    static const FactorTable _AUDIO_CODEC_MULTIPLIER;

    // Runs ffprobe on the file (30 s at most). Every failure gives no record and one diagnostic
    // line on standard output.
    std::optional<MediaInfo> analyze_video(const QString& file_path) const;
    // The same, and on failure `failure` tells why, as facts: the cause and ffprobe's words.
    std::optional<MediaInfo> analyze_video(const QString& file_path, Outcome& failure) const;

    // The same probe without the diagnostic line: on failure, `failure` holds the line's text
    // and `outcome` the facts. Any thread may run it; `stop`, when raised, kills ffprobe (the
    // probe then fails).
    std::optional<MediaInfo> _probe(const QString& file_path, QString& failure, Outcome& outcome,
                                    const std::atomic<bool>* stop = nullptr) const;

    // Reduces ffprobe's JSON document to a record. Throws (std::exception) on members of an
    // unexpected kind, a duration that is not a number and an infinite bitrate.
    // `undecodable` holds the indexes of the streams ffprobe found no decoder for.
    static MediaInfo _parse_video_info(const nlohmann::ordered_json& data, const QString& file_path,
                                       qint64 file_size, const std::set<int>& undecodable = {});

    // The picture's duration from its packets, from its first timestamp to the end of its last
    // packet; none when ffprobe cannot list them.
    std::optional<double> _measure_duration(const QString& file_path, const VideoStreamInfo& video,
                                            const std::atomic<bool>* stop = nullptr) const;
    // The end of the last packet in ffprobe's "pts_time,duration_time" lines.
    static std::optional<double> _last_packet_end(const QString& packet_lines);

    // The indexes of the streams that ffprobe's warnings name as having no decoder.
    static std::set<int> _undecodable_streams(const QString& probe_warnings);

    // "30000/1001", "25/1" or "24" as frames per second; 0 for anything else.
    static double _parse_fps(const QString& fps_string);

    // A bitrate as ffprobe may give it (number, text, "N/A", null) truncated to an integer; 0
    // when there is none. Throws std::overflow_error on an infinite value.
    static qint64 _safe_int(const nlohmann::ordered_json& value);

    // A size in the first of B, KB, MB, GB whose value stays below 1024, else in TB: 1536
    // bytes are 1.5 KB. The window words the unit in its own language.
    struct ScaledSize {
        double value;
        QLatin1String unit; // "B", "KB", "MB", "GB" or "TB"
    };
    static ScaledSize scale_size(double size_bytes);

    static QString format_duration(double seconds);    // "01:01:01"
    static QString format_size(double size_bytes);     // "1.50 KB"
    static QString format_bitrate(double bitrate_bps); // "128 kbps", "4.57 Mbps"

    // Predicts the output size in bytes. Bitrates in kbps; 0 or less picks one from the target
    // size, frame rate and codec.
    static qint64 estimate_output_size(const std::optional<MediaInfo>& input_info,
                                       int video_bitrate, int audio_bitrate,
                                       const QString& output_format = QStringLiteral("mp4"),
                                       const QString& video_codec = QStringLiteral("h264"),
                                       const QString& audio_codec = QStringLiteral("aac"),
                                       const ResolutionChoice& resolution = {},
                                       const FrameRateChoice& frame_rate = {});

    // Five presets derived from the input's size and bitrate, in the order high_quality,
    // balanced, max_compression, ultra, extreme; none for an input without a video stream.
    static QualityPresets suggest_quality_presets(const std::optional<MediaInfo>& input_info);

    // The steps of the estimate; a missing stream is passed as an empty record.
    static std::pair<int, int> _resolve_resolution(const ResolutionChoice& resolution,
                                                   const VideoStreamInfo& video_stream);
    static double _resolve_frame_rate(const FrameRateChoice& frame_rate,
                                      const VideoStreamInfo& video_stream);
    static int _resolve_video_bitrate(int video_bitrate, int width, int height, double fps,
                                      const QString& codec, const VideoStreamInfo& video_stream);
    static int _resolve_audio_bitrate(int audio_bitrate, const QString& codec,
                                      const AudioStreamInfo& audio_stream);
    static int _calculate_base_bitrate(int width, int height);
};
