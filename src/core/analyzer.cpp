/*
 * Turns ffprobe's JSON description of a media file into a MediaInfo record, and formats durations,
 * sizes and bitrates for display. _probe checks the path, runs ffprobe, and hands the parsed
 * document, with the stream indexes found in the warnings, to _parse_video_info. That method reads
 * the fields through small helpers: strict ones throw on an unexpected kind, lenient ones fall
 * back to a default. _probe catches those exceptions and turns them into a message and an Outcome,
 * which analyze_video prints or passes on. If the duration makes the bitrate implausibly low, a
 * second ffprobe run reads the packet times to measure the real length.
 */
#include "core/analyzer.h"

#include "core/diagnostics.h"
#include "core/json_reading.h"
#include "core/numbers.h"
#include "core/process_runner.h"
#include "core/safe_files.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <tuple>

using json = nlohmann::ordered_json;

namespace {

constexpr int probe_timeout_ms = 30000;

// Returned rather than thrown, so that the `throw` stands at the call. A text where a number
// belongs gives: ffprobe's "width" is a string.
std::runtime_error unexpected_kind(const char* key, const json& value) {
    return std::runtime_error(std::string("ffprobe's \"") + key + "\" is a " + value.type_name());
}

// A member copied as it comes. A missing member, and a null one, take the fallback: the
// record's fields are typed, and the window shows a codec name in upper case.
QString text_member(const json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return QStringLiteral("unknown");
    // Only absence is forgiven. A number or an object under this key fails the whole probe.
    if (!found->is_string())
        throw unexpected_kind(key, *found);
    return QString::fromStdString(found->get<std::string>());
}

int integer_member(const json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return 0;
    if (!found->is_number_integer())
        throw unexpected_kind(key, *found);
    // The parser stores non-negative integers as unsigned, so the two kinds are compared apart.
    // Read as signed, 18446744073709551615 would become -1 and seem to fit an int.
    const bool fits = found->is_number_unsigned()
                          ? found->get<quint64>() <= quint64(std::numeric_limits<int>::max())
                          : found->get<qint64>() >= std::numeric_limits<int>::min() &&
                                found->get<qint64>() <= std::numeric_limits<int>::max();
    if (!fits)
        throw std::runtime_error(std::string("ffprobe's \"") + key + "\" is out of range");
    return found->get<int>();
}

// Returns a copy. The fallback stands in only for a missing key: a member that is present but null
// comes back as null, so callers still have to test the kind.
json member_or(const json& object, const char* key, json fallback = nullptr) {
    const auto found = object.find(key);
    return found == object.end() ? fallback : *found;
}

// ffprobe writes the duration as a text holding a decimal number; one that is missing means 0,
// anything that is not a finite number fails the probe.
double duration_member(const json& format) {
    const auto found = format.find("duration");
    if (found == format.end())
        return 0.0;
    // Only a missing key gives 0. A null, a boolean or an object leaves `duration` empty and
    // throws below.
    std::optional<double> duration;
    if (found->is_string())
        duration = parse_decimal(QString::fromStdString(found->get<std::string>()));
    else if (found->is_number())
        duration = found->get<double>();
    if (!duration || !std::isfinite(*duration))
        throw std::runtime_error("ffprobe's duration is not a number: " + found->dump());
    return *duration;
}

double fps_member(const json& stream) {
    const auto found = stream.find("r_frame_rate");
    if (found == stream.end() || !found->is_string())
        return 0.0; // a missing rate reads as "0/0"
    return VideoAnalyzer::_parse_fps(QString::fromStdString(found->get<std::string>()));
}

// Returns the reference it was given, so the checked value must outlive its use; a temporary must
// not be passed and kept.
const json& object_member(const json& value, const char* what) {
    if (!value.is_object())
        throw unexpected_kind(what, value);
    return value;
}

// Colour tags and side data describe the picture but are not needed to show it: one of an
// unexpected kind reads as untagged rather than failing the probe.
QString optional_text(const json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        return {};
    return QString::fromStdString(found->get<std::string>());
}

// Accepts a JSON number or a text holding one, as ffprobe writes many numbers as text. The result
// is not tested for being finite; callers that need that do it themselves.
std::optional<double> number_in(const json& value) {
    if (value.is_number())
        return value.get<double>();
    if (value.is_string())
        return parse_decimal(QString::fromStdString(value.get<std::string>()));
    return std::nullopt;
}

// The lenient counterpart of duration_member: an unreadable, infinite or negative time counts as
// absent instead of failing the probe. A start_time of -0.02 therefore becomes 0 in
// video_stream_info.
std::optional<double> seconds_member(const json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end())
        return std::nullopt;
    const std::optional<double> seconds = number_in(*found);
    if (!seconds || !std::isfinite(*seconds) || *seconds < 0)
        return std::nullopt;
    return seconds;
}

// The display rotation: the display matrix in side_data_list, or the rotate tag that older
// files carry. Returned in whole degrees from 0 to 359.
int rotation_member(const json& stream) {
    std::optional<double> degrees;
    // The first entry whose rotation reads as a number wins. The rotate tag is consulted only if
    // no entry gave one.
    const json side_data = member_or(stream, "side_data_list", json::array());
    if (side_data.is_array())
        for (const json& entry : side_data)
            if (!degrees && entry.is_object() && entry.contains("rotation"))
                degrees = number_in(entry.at("rotation"));
    const json tags = member_or(stream, "tags", json::object());
    if (!degrees && tags.is_object() && tags.contains("rotate"))
        degrees = number_in(tags.at("rotate"));
    if (!degrees || !std::isfinite(*degrees))
        return 0;
    // fmod comes before the cast, so a huge angle cannot overflow the int. It keeps the sign,
    // which leaves -359 to 359; adding 360 before the last remainder makes that non-negative: -90
    // gives 270, 450 gives 90.
    const auto whole = static_cast<int>(std::fmod(std::round(*degrees), 360.0));
    return (whole + 360) % 360;
}

// "64:45" as a pair; "0:1", "N/A" and missing give square pixels.
std::pair<int, int> aspect_member(const json& stream) {
    // A missing ratio arrives as an empty text, which splits into one part and so takes the
    // square-pixel return.
    const QStringList parts = optional_text(stream, "sample_aspect_ratio").split(u':');
    if (parts.size() != 2)
        return {1, 1};
    bool num_ok = false;
    bool den_ok = false;
    const int num = parts[0].toInt(&num_ok);
    const int den = parts[1].toInt(&den_ok);
    if (!num_ok || !den_ok || num <= 0 || den <= 0)
        return {1, 1};
    return {num, den};
}

// Index, codec, size and pixel format go through strict helpers, so a wrong kind there fails the
// probe. Start time, rotation, pixel aspect and colour tags fall back to defaults.
VideoStreamInfo video_stream_info(const json& stream) {
    VideoStreamInfo info;
    info.index = integer_member(stream, "index");
    info.start_time = seconds_member(stream, "start_time").value_or(0.0);
    info.codec = text_member(stream, "codec_name");
    info.width = integer_member(stream, "width");
    info.height = integer_member(stream, "height");
    info.fps = fps_member(stream);
    info.bitrate = VideoAnalyzer::_safe_int(member_or(stream, "bit_rate"));
    info.pixel_format = text_member(stream, "pix_fmt");
    info.rotation = rotation_member(stream);
    std::tie(info.sar_num, info.sar_den) = aspect_member(stream);
    // Rotation is already within 0 to 359, so this holds for exactly 90 and 270 among the right
    // angles. A stored 1920x1080 with aspect 64:45 becomes 1080x1920 with 45:64; after this, width
    // and height are those of the picture as shown.
    if (info.rotation % 180 == 90) {
        // A quarter turn shows the stored columns as rows, and each pixel turned with them.
        std::swap(info.width, info.height);
        std::swap(info.sar_num, info.sar_den);
    }
    info.color_transfer = optional_text(stream, "color_transfer");
    info.color_primaries = optional_text(stream, "color_primaries");
    info.color_space = optional_text(stream, "color_space");
    return info;
}

AudioStreamInfo audio_stream_info(const json& stream) {
    AudioStreamInfo info;
    info.index = integer_member(stream, "index");
    info.codec = text_member(stream, "codec_name");
    info.sample_rate = member_or(stream, "sample_rate", 0);
    info.channels = integer_member(stream, "channels");
    info.bitrate = VideoAnalyzer::_safe_int(member_or(stream, "bit_rate"));
    return info;
}

// A cover picture, a thumbnail or a still stored as a video stream: ffmpeg's "V" leaves them
// out, and so does the probe.
bool is_still_picture(const json& stream) {
    const json disposition = member_or(stream, "disposition", json::object());
    if (!disposition.is_object())
        return false;
    // One flag equal to 1 is enough, and a missing flag reads as 0.
    for (const char* flag : {"attached_pic", "timed_thumbnails", "still_image"})
        if (member_or(disposition, flag, 0) == 1)
            return true;
    return false;
}

// ffprobe warns about each stream it has no decoder for: a codec this build lacks (VVC), or one
// it knows nothing of (an unknown sample description).
bool is_decodable(const json& stream, const std::set<int>& undecodable) {
    // A stream without an integer index cannot be matched to a warning and counts as decodable.
    const json index = member_or(stream, "index");
    return !index.is_number_integer() || undecodable.count(index.get<int>()) == 0;
}

// The codec of an undecodable stream for a message: its name, else the tag the file gives it.
QString codec_for_message(const json& stream) {
    // The name is tried before the tag. With no codec_name and the tag "vvc1" the message says
    // "VVC1"; an empty text, "none" or a tag beginning with a bracket is passed over.
    for (const char* key : {"codec_name", "codec_tag_string"}) {
        const QString text = optional_text(stream, key);
        if (!text.isEmpty() && text != QLatin1String("none") && !text.startsWith(u'['))
            return text.toUpper();
    }
    return QStringLiteral("?");
}

// The container's duration unless it plainly includes the start offset or an index's padding:
// an MP4 whose timestamps begin at 10 s gives 14 s for 4 s of content. Then the longest picture
// or sound stream's own duration is the content's.
double content_duration(double container, const json& streams) {
    double longest = 0;
    for (const json& stream : streams) {
        const json type = member_or(stream, "codec_type");
        if (type == "video" || type == "audio")
            longest = std::max(longest, seconds_member(stream, "duration").value_or(0.0));
    }
    // Both margins must be exceeded, so ordinary differences between container and streams keep
    // the container's value. 14 s against 4 s passes both (14 > 4.2, 10 > 0.5) and gives 4. 2.3 s
    // against 2 s exceeds 5 % but not half a second, and stays 2.3. A container duration of 0
    // stays 0.
    const bool padded = longest > 0 && container > longest * 1.05 && container - longest > 0.5;
    return padded ? longest : container;
}

// A bitrate below 1 kbit/s over the whole file: no picture is that small, the container's
// duration is wrong (a fragmented MP4 whose header claims 39 hours for one second).
bool claims_implausible_length(const MediaInfo& info) {
    // The duration test guards the division, and the index is needed by _measure_duration to
    // select the stream. One megabyte claimed to last 39 hours (140400 s) gives about 57 bit/s,
    // far below the limit.
    return info.video_stream && info.video_stream->index >= 0 && info.duration > 0 &&
           double(info.file_size) * 8 / info.duration < 1000;
}

// The JSON goes to standard output and the warnings to standard error, so _probe can read both
// from a single run.
QStringList probe_arguments(const QString& file_path) {
    // Warnings, not only errors: ffprobe names the streams it has no decoder for in a warning.
    return {QStringLiteral("-v"),
            QStringLiteral("warning"),
            QStringLiteral("-print_format"),
            QStringLiteral("json"),
            QStringLiteral("-show_format"),
            QStringLiteral("-show_streams"),
            ffmpeg_file_argument(file_path)};
}

// QFileInfo reports size 0 for a file that is gone. Throwing keeps such a size out of the record;
// _probe turns it into a failed outcome.
qint64 size_of_file(const QString& file_path) {
    const QFileInfo info(file_path);
    if (!info.exists())
        throw std::runtime_error("the file vanished during the probe");
    return info.size();
}

// Floor division, and a remainder that takes the sign of the divisor (-1 s is -1 h 59 min 59 s).
std::pair<double, double> floor_divmod(double x, double y) {
    // fmod gives the remainder the sign of x, so this first step truncates toward zero. For -1 and
    // 3600 it yields remainder -1 and quotient 0; the correction below makes them 3599 and -1.
    double remainder = std::fmod(x, y);
    double quotient = (x - remainder) / y;
    if (remainder != 0.0 && (remainder < 0.0) != (y < 0.0)) {
        remainder += y;
        quotient -= 1.0;
    }
    // (x - remainder) / y is an integer up to rounding; take the nearest one.
    const double floored = std::floor(quotient);
    // A quotient that rounding left just under an integer, such as 1.9999999, would floor to 1;
    // its fraction above one half shows that 2 was meant.
    return {quotient - floored > 0.5 ? floored + 1.0 : floored, remainder};
}

// Pads but does not cut: 7 gives "07" and 125 gives "125". The fraction is dropped, not rounded,
// so 59.9 s does not show as 60.
QString two_digits(double value) {
    return QString::number(truncate_toward_zero(value)).rightJustified(2, u'0');
}

} // namespace

// Tells whether a record still describes the file at `path`: same absolute path, still a file,
// same size and modification time as _probe stored. Links are not resolved, so a link and its
// target count as different paths.
bool probe_is_current(const MediaInfo& info, const QString& path) {
    const QFileInfo probed(info.file_path);
    const QFileInfo now(path);
    return probed.absoluteFilePath() == now.absoluteFilePath() && now.isFile() &&
           now.size() == info.file_size && now.lastModified() == info.file_modified;
}

VideoAnalyzer::VideoAnalyzer(QString ffprobe_path) : ffprobe_path(std::move(ffprobe_path)) {}

std::optional<MediaInfo> VideoAnalyzer::analyze_video(const QString& file_path) const {
    Outcome ignored;
    return analyze_video(file_path, ignored);
}

// _probe only hands its message back; printing it happens here, so a caller of _probe can report
// the failure in its own way.
std::optional<MediaInfo> VideoAnalyzer::analyze_video(const QString& file_path,
                                                      Outcome& failure) const {
    QString line;
    std::optional<MediaInfo> info = _probe(file_path, line, failure);
    if (!info)
        print_diagnostic(line);
    return info;
}

// The outcome starts as Failed and becomes Succeeded only just before the record is returned, so
// each early exit leaves it a failure or, after a stop request, Stopped. `failure` is written only
// when no record is returned.
std::optional<MediaInfo> VideoAnalyzer::_probe(const QString& file_path, QString& failure,
                                               Outcome& outcome,
                                               const std::atomic<bool>* stop) const {
    outcome = {};
    outcome.input_path = file_path;
    outcome.code = OutcomeCode::Failed;
    const PathKind kind = path_kind(file_path);
    if (kind == PathKind::Missing) {
        outcome.cause = FailureCause::InputMissing;
        failure = QStringLiteral("Fichier introuvable pour l'analyse: ") + file_path;
        return std::nullopt;
    }
    try {
        // ffprobe would wait on a pipe until its time limit, and read a device without end.
        if (kind != PathKind::RegularFile) {
            // The cause must be set before the throw: the handler below fills in only the detail
            // and the message.
            outcome.cause = FailureCause::InputNotRegular;
            throw std::runtime_error(refusal_reason(kind).toStdString());
        }
        ProcessOptions options;
        options.timeout_ms = probe_timeout_ms;
        options.stop = stop;
        const ProcessResult probe = run_process(ffprobe_path, probe_arguments(file_path), options);
        // A process that was ended early has no usable exit code or output, so these states are
        // tested before exit_code. A requested stop gets its own code, so it can be told apart
        // from a failed probe.
        if (!probe.started || probe.timed_out || probe.crashed || probe.stopped) {
            outcome.cause = !probe.started    ? FailureCause::ProgramNotStarted
                            : probe.timed_out ? FailureCause::ProbeTimedOut
                                              : FailureCause::Unrecognised;
            outcome.code = probe.stopped ? OutcomeCode::Stopped : OutcomeCode::Failed;
            outcome.detail = probe.error_description;
            throw std::runtime_error(probe.error_description.toStdString());
        }
        if (probe.exit_code != 0) {
            // ffprobe runs with -v error: what it printed is its reason.
            const QString reason = probe.standard_error.trimmed();
            // This branch returns instead of throwing, because its message carries the exit code
            // and has wording of its own.
            fail_from_output(outcome, reason.split(u'\n', Qt::SkipEmptyParts), probe.exit_code);
            failure =
                QStringLiteral("Échec de l'analyse FFprobe (") + QString::number(probe.exit_code) +
                QStringLiteral("): ") +
                (reason.isEmpty() ? QStringLiteral("Code de retour non nul de ffprobe.") : reason);
            return std::nullopt;
        }
        const json document = parse_json_bounded(probe.standard_output.toStdString());
        MediaInfo info = _parse_video_info(document, file_path, size_of_file(file_path),
                                           _undecodable_streams(probe.standard_error));
        // claims_implausible_length has already established that video_stream is set, so it can be
        // dereferenced here. If the measurement fails, the claimed duration stays.
        if (claims_implausible_length(info))
            info.duration =
                _measure_duration(file_path, *info.video_stream, stop).value_or(info.duration);
        // Stored for probe_is_current, which compares it and the size with the file's present
        // state.
        info.file_modified = QFileInfo(file_path).lastModified();
        outcome.code = OutcomeCode::Succeeded;
        return info;
    } catch (const std::exception& error) {
        // A process failure has already stored its description; only errors without one, such as
        // unreadable JSON, take the exception's text.
        if (outcome.detail.isEmpty())
            outcome.detail = QString::fromUtf8(error.what());
        failure = QStringLiteral("Erreur analyse vidéo: ") + QString::fromUtf8(error.what());
        return std::nullopt;
    }
}

// Needs no process and no file, only the document, so it also works on JSON from elsewhere. It
// throws when the structure is not as expected; a missing "format" or "streams" is accepted and
// leaves the record's defaults.
MediaInfo VideoAnalyzer::_parse_video_info(const json& data, const QString& file_path,
                                           qint64 file_size, const std::set<int>& undecodable) {
    object_member(data, "document");
    MediaInfo info;
    info.file_path = file_path;
    info.file_size = file_size;
    if (data.contains("format")) {
        const json& format = object_member(data.at("format"), "format");
        info.duration = duration_member(format);
        info.bitrate = _safe_int(member_or(format, "bit_rate"));
        info.format = text_member(format, "format_name");
    }
    const json streams = member_or(data, "streams", json::array());
    if (!streams.is_array())
        throw unexpected_kind("streams", streams);
    std::optional<QString> undecodable_picture;
    for (const json& element : streams) {
        const json& stream = object_member(element, "stream");
        const json codec_type = member_or(stream, "codec_type");
        const bool decodable = is_decodable(stream, undecodable);
        // Skipped before the decodability test, so a cover picture neither becomes the video
        // stream nor is reported as an undecodable one.
        if (codec_type == "video" && is_still_picture(stream))
            continue;
        if (!decodable) {
            // value_or keeps the codec of the first undecodable picture. Other kinds of stream are
            // listed by their type instead.
            if (codec_type == "video")
                undecodable_picture = undecodable_picture.value_or(codec_for_message(stream));
            else if (codec_type.is_string())
                info.undecodable_streams << QString::fromStdString(codec_type.get<std::string>());
        }
        // The first decodable stream of each kind wins and later ones are ignored. With an
        // undecodable video stream 0 and a decodable stream 1, stream 1 is the one recorded.
        if (codec_type == "video" && decodable && !info.video_stream)
            info.video_stream = video_stream_info(stream);
        else if (codec_type == "audio" && decodable && !info.audio_stream)
            info.audio_stream = audio_stream_info(stream);
        else if (codec_type == "subtitle")
            // An undecodable one reads as "unknown", which no container takes.
            info.subtitle_codecs << (decodable ? text_member(stream, "codec_name")
                                               : QStringLiteral("unknown"));
    }
    // An undecodable picture matters only when no other could be used.
    if (!info.video_stream)
        info.undecodable_video = undecodable_picture;
    // Must follow the reading of "format", whose duration it weighs against the streams'.
    info.duration = content_duration(info.duration, streams);
    return info;
}

// Lists the time and length of each packet of the video stream and takes the latest end. This
// reads through the file, so it runs only for implausible durations and under the same time limit;
// any failure gives no value.
std::optional<double> VideoAnalyzer::_measure_duration(const QString& file_path,
                                                       const VideoStreamInfo& video,
                                                       const std::atomic<bool>* stop) const {
    ProcessOptions options;
    options.timeout_ms = probe_timeout_ms;
    options.stop = stop;
    const ProcessResult packets = run_process(
        ffprobe_path,
        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
         QString::number(video.index), QStringLiteral("-show_entries"),
         QStringLiteral("packet=pts_time,duration_time"), QStringLiteral("-of"),
         QStringLiteral("csv=p=0"), ffmpeg_file_argument(file_path)},
        options);
    if (!packets.succeeded())
        return std::nullopt;
    const std::optional<double> end = _last_packet_end(packets.standard_output);
    // Timestamps need not begin at 0: an end at 14 s with a start at 10 s means 4 s. An end not
    // after the start is no measurement.
    if (!end || *end <= video.start_time)
        return std::nullopt;
    return *end - video.start_time;
}

// Takes the greatest end rather than the last line's, because packets come in decoding order and
// their display times can go back. "0.08,0.04" followed by "0.04,0.04" gives 0.12.
std::optional<double> VideoAnalyzer::_last_packet_end(const QString& packet_lines) {
    std::optional<double> end;
    for (const QString& line : split_lines(packet_lines)) {
        const QStringList fields = line.split(u',');
        const std::optional<double> pts = parse_decimal(fields.value(0));
        if (!pts || !std::isfinite(*pts))
            continue;
        // value(1) tolerates a line with a single column. A length that is missing or not finite
        // counts as 0, so the packet still contributes its own time.
        const double duration = parse_decimal(fields.value(1)).value_or(0.0);
        const double packet_end = *pts + (std::isfinite(duration) ? duration : 0.0);
        end = std::max(end.value_or(packet_end), packet_end);
    }
    return end;
}

// The numbers captured are stream indexes as in the JSON, which is_decodable looks up.
// "Unsupported codec with id 0 for input stream 2" adds 2; a stream no warning names counts as
// decodable.
std::set<int> VideoAnalyzer::_undecodable_streams(const QString& probe_warnings) {
    static const QRegularExpression unsupported(
        QStringLiteral(R"(Unsupported codec with id \d+ for input stream (\d+))"));
    std::set<int> indexes;
    QRegularExpressionMatchIterator matches = unsupported.globalMatch(probe_warnings);
    while (matches.hasNext())
        indexes.insert(matches.next().captured(1).toInt());
    return indexes;
}

// Reads a fraction or a plain number: "30000/1001" gives about 29.97 and "25" gives 25. "0/0",
// more than one slash or unreadable text gives 0, which stands for an unknown rate.
double VideoAnalyzer::_parse_fps(const QString& fps_string) {
    std::optional<double> fps;
    if (fps_string.contains(u'/')) {
        const QStringList pieces = fps_string.split(u'/');
        if (pieces.size() != 2)
            return 0.0;
        const std::optional<double> denominator = parse_decimal(pieces[1]);
        if (denominator && *denominator == 0.0)
            return 0.0;
        const std::optional<double> numerator = parse_decimal(pieces[0]);
        if (numerator && denominator)
            fps = *numerator / *denominator;
    } else {
        fps = parse_decimal(fps_string);
    }
    // An infinite or undefined rate is no rate.
    return fps && std::isfinite(*fps) ? *fps : 0.0;
}

// Missing values arrive as null and give 0, as do unreadable texts and the words below in any
// letter case. A fraction is cut off: 128000.7 becomes 128000.
qint64 VideoAnalyzer::_safe_int(const json& value) {
    std::optional<double> number;
    if (value.is_number()) {
        number = value.get<double>();
    } else if (value.is_string()) {
        const QString text = QString::fromStdString(value.get<std::string>()).trimmed();
        static const QStringList no_value = {QStringLiteral("n/a"), QStringLiteral("na"),
                                             QStringLiteral("none"), QStringLiteral("null"),
                                             QStringLiteral("unknown")};
        if (!no_value.contains(text.toLower()))
            number = parse_decimal(text);
    }
    // Infinity has no integer to be cut to, so it fails the probe through the handler in _probe.
    if (number && std::isinf(*number))
        throw std::overflow_error("infinite bitrate: " + value.dump());
    return number ? truncate_toward_zero(*number) : 0;
}

// Rounds down at each step: 3725.9 s is 1 h with 125.9 s left, then 2 min and 5.9 s, shown as
// 01:02:05. Hours are not wrapped into days, so 360000 s shows as 100:00:00.
QString VideoAnalyzer::format_duration(double seconds) {
    const auto [hours, within_hour] = floor_divmod(seconds, 3600.0);
    const double minutes = floor_divmod(within_hour, 60.0).first;
    const double secs = floor_divmod(seconds, 60.0).second;
    return two_digits(hours) + u':' + two_digits(minutes) + u':' + two_digits(secs);
}

VideoAnalyzer::ScaledSize VideoAnalyzer::scale_size(double size_bytes) {
    // The test comes before the rounding: 1023.999 bytes are below 1024 and show as 1024.00 B.
    for (const char* unit : {"B", "KB", "MB", "GB"}) {
        if (size_bytes < 1024)
            return {size_bytes, QLatin1String(unit)};
        size_bytes /= 1024;
    }
    return {size_bytes, QLatin1String("TB")};
}

QString VideoAnalyzer::format_size(double size_bytes) {
    const ScaledSize scaled = scale_size(size_bytes);
    return fixed_decimals(scaled.value, 2) + u' ' + scaled.unit;
}

// Steps of 1000 here, unlike the 1024 of sizes. The unit is chosen before rounding, so 999600
// bit/s still shows in kbps, as 1000; 2500000 gives 2.50 Mbps.
QString VideoAnalyzer::format_bitrate(double bitrate_bps) {
    const double kbps = bitrate_bps / 1000;
    if (kbps < 1000)
        return fixed_decimals(kbps, 0) + QStringLiteral(" kbps");
    return fixed_decimals(kbps / 1000, 2) + QStringLiteral(" Mbps");
}
