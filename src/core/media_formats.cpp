/*
 * Answers questions about media formats from fixed tables, each a function-local static filled the
 * first time its function is called and constant afterwards. The lookups scan those tables in
 * order and hand back pointers or strings taken from the first row that fits, so row order matters
 * and a returned pointer stays valid while the program runs. Lookups by container, extension or
 * picture format lower-case their argument first, while those by encoder, codec id or conversion
 * pair compare it exactly as given.
 */
#include "core/media_formats.h"

#include <algorithm>

namespace {

// Key is a pointer to a QString member, so one search serves row types that share no base. The
// result points into `rows` itself, which must therefore outlive it: pass one of the static
// tables, never a temporary vector. Null means no row matched, and callers test for it before
// reading a field.
template <typename Row, typename Key>
const Row* find_row(const std::vector<Row>& rows, Key key, const QString& value) {
    const auto found =
        std::find_if(rows.begin(), rows.end(), [&](const Row& row) { return row.*key == value; });
    return found == rows.end() ? nullptr : &*found;
}

} // namespace

const std::vector<ContainerFormat>& MediaFormats::containers() {
    // Written and read, in the order of the codec rules; then the ones only read: DVD and
    // camcorder MPEG (program and transport streams), phone 3GP, Ogg video and ASF.
    // Local, as other files' constants are built from this table while the program starts.
    const QStringList kMp4Codecs = {"h264", "h265", "mpeg4"};
    // Values are matched to the fields of ContainerFormat by position, so a new field has to go in
    // at the same place in every row. An empty text_subtitle_encoder marks a container without
    // subtitles, as in avi. The m4v, flv and wmv rows have rules but are not offered: they can be
    // written, yet offered_containers() leaves them out. The rows with nullopt in place of rules
    // are inputs only.
    static const std::vector<ContainerFormat> rows = {
        {"mp4",
         {"mp4"},
         true,
         ContainerRules{kMp4Codecs, QStringList{"aac", "mp3", "ac3"}, "h264", "aac", std::nullopt},
         1.04,
         "mov_text",
         {},
         true},
        {"mov",
         {"mov"},
         true,
         ContainerRules{kMp4Codecs, QStringList{"aac", "ac3"}, "h264", "aac", std::nullopt},
         1.08,
         "mov_text",
         {},
         true},
        {"avi",
         {"avi"},
         true,
         ContainerRules{QStringList{"mpeg4", "h264"}, QStringList{"mp3", "ac3"}, "mpeg4", "mp3",
                        std::nullopt},
         1.12,
         {},
         {},
         false},
        {"mkv",
         {"mkv"},
         true,
         ContainerRules{std::nullopt, std::nullopt, "h264", "aac", std::nullopt},
         1.03,
         "srt",
         {"subrip", "ass", "ssa", "webvtt", "hdmv_pgs_subtitle", "dvd_subtitle", "dvb_subtitle"},
         false},
        {"webm",
         {"webm"},
         true,
         ContainerRules{QStringList{"vp9"}, QStringList{"opus", "vorbis"}, "vp9", "opus", true},
         1.05,
         "webvtt",
         {},
         false},
        {"m4v",
         {"m4v"},
         false,
         ContainerRules{kMp4Codecs, QStringList{"aac", "ac3"}, "h264", "aac", std::nullopt},
         1.04,
         "mov_text",
         {},
         true},
        {"flv",
         {"flv"},
         false,
         ContainerRules{QStringList{"h264", "mpeg4"}, QStringList{"aac", "mp3"}, "h264", "aac",
                        std::nullopt},
         1.06,
         {},
         {},
         false},
        {"wmv",
         {"wmv"},
         false,
         ContainerRules{QStringList{"h264", "mpeg4"}, QStringList{"aac", "mp3", "ac3"}, "h264",
                        "aac", std::nullopt},
         1.09,
         {},
         {},
         false},
        {"mpeg", {"vob", "mpg", "mpeg"}, false, std::nullopt, 1.05, {}, {}, false},
        {"mpegts", {"ts", "m2ts", "mts"}, false, std::nullopt, 1.05, {}, {}, false},
        {"3gp", {"3gp"}, false, std::nullopt, 1.05, {}, {}, false},
        {"ogv", {"ogv"}, false, std::nullopt, 1.05, {}, {}, false},
        {"asf", {"asf"}, false, std::nullopt, 1.05, {}, {}, false},
    };
    return rows;
}

const std::vector<VideoCodec>& MediaFormats::video_codecs() {
    // The id and the probe name differ for H.265: the container rules and the encoder table say
    // "h265", ffprobe says "hevc". A probed name has to be matched on probe_name, not on id.
    static const std::vector<VideoCodec> rows = {
        {"h264", "H.264 (AVC)", "h264", 1.0},
        {"h265", "H.265 (HEVC)", "hevc", 0.92},
        {"vp9", "VP9", "vp9", 0.95},
        {"mpeg4", "MPEG-4", "mpeg4", 1.15},
    };
    return rows;
}

const std::vector<AudioCodec>& MediaFormats::audio_codecs() {
    // ffmpeg's own "opus" and "vorbis" encoders are experimental and refuse to run, and it has no
    // encoder named "mp3". Opus and Vorbis take the Vorbis layouts only, MP3 two channels at
    // most, AC-3 5.1 at most.
    static const std::vector<AudioCodec> rows = {
        {"aac", "AAC", "aac", "mono|stereo|3.0|4.0|quad|5.0|5.1|7.1", 1.0},
        {"mp3", "MP3", "libmp3lame", "mono|stereo", 1.05},
        {"opus", "Opus", "libopus", "mono|stereo|3.0|quad|5.0|5.1|6.1|7.1", 0.92},
        {"vorbis", "Vorbis", "libvorbis", "mono|stereo|3.0|quad|5.0|5.1|6.1|7.1", 0.95},
        {"ac3", "AC3", "ac3", "mono|stereo|3.0|2.1|4.0|quad(side)|5.0(side)|5.1(side)", 1.08},
    };
    return rows;
}

const std::vector<VideoEncoder>& MediaFormats::video_encoders() {
    // Each codec has exactly one row with an empty hwaccel, and that row is what
    // software_encoder() finds. VP9 and MPEG-4 have no hardware row here.
    static const std::vector<VideoEncoder> rows = {
        {"h264_nvenc", "h264", "nvidia", "cuda"}, {"h264_amf", "h264", "amd", "dxva2"},
        {"h264_qsv", "h264", "intel", "qsv"},     {"libx264", "h264", "cpu", {}},
        {"hevc_nvenc", "h265", "nvidia", "cuda"}, {"hevc_amf", "h265", "amd", "dxva2"},
        {"hevc_qsv", "h265", "intel", "qsv"},     {"libx265", "h265", "cpu", {}},
        {"libvpx-vp9", "vp9", "cpu", {}},         {"mpeg4", "mpeg4", "cpu", {}},
    };
    return rows;
}

const QStringList& MediaFormats::text_subtitle_codecs() {
    static const QStringList codecs = {
        "ass",     "ssa",  "subrip",   "srt",       "webvtt",     "mov_text",
        "text",    "sami", "microdvd", "subviewer", "subviewer1", "realtext",
        "jacosub", "mpl2", "pjs",      "vplayer",   "stl",        "eia_608",
    };
    return codecs;
}

const std::vector<PictureFormat>& MediaFormats::picture_formats() {
    // "jpg" and "jpeg" are separate rows so that either extension is found by id; both lead to
    // Qt's "jpeg" and to the same label.
    static const std::vector<PictureFormat> rows = {
        {"jpg", "jpeg", false, "image_format_jpg"}, {"jpeg", "jpeg", false, "image_format_jpg"},
        {"png", "png", false, "image_format_png"},  {"webp", "webp", true, {}},
        {"ico", "ico", true, "image_format_ico"},
    };
    return rows;
}

const std::vector<PictureConversion>& MediaFormats::picture_conversions() {
    // Every format converts to every other; JPEG and PNG also re-compress into their own (a
    // camera's JPEG, a PNG saved at a light level), while a WebP or an ICO would only lose by
    // it. WebP is lossy from a photo and lossless from the formats that hold drawings,
    // screenshots and transparency. "jpeg" targets are not offered: "jpg" stands for both.
    using E = ImageEncoding;
    // The order of rows within one source is the order offered_picture_targets() returns. A pair
    // should appear once, as picture_conversion() stops at the first match. Rows marked false are
    // still found by picture_conversion(), so png to jpeg is accepted though not listed.
    static const std::vector<PictureConversion> rows = {
        {"jpg", "png", true, E::Png},           {"jpg", "ico", true, E::Ico},
        {"jpg", "webp", true, E::WebpLossy},    {"jpg", "jpg", true, E::Jpeg},
        {"jpg", "jpeg", false, E::Jpeg},        {"jpeg", "png", true, E::Png},
        {"jpeg", "ico", true, E::Ico},          {"jpeg", "webp", true, E::WebpLossy},
        {"jpeg", "jpg", true, E::Jpeg},         {"jpeg", "jpeg", false, E::Jpeg},
        {"png", "jpg", true, E::Jpeg},          {"png", "ico", true, E::Ico},
        {"png", "webp", true, E::WebpLossless}, {"png", "png", true, E::PngSmallest},
        {"png", "jpeg", false, E::Jpeg},        {"webp", "jpg", true, E::Jpeg},
        {"webp", "png", true, E::Png},          {"webp", "ico", true, E::Ico},
        {"webp", "jpeg", false, E::Jpeg},       {"ico", "png", true, E::Png},
        {"ico", "jpg", true, E::Jpeg},          {"ico", "webp", true, E::WebpLossless},
        {"ico", "jpeg", false, E::Jpeg},
    };
    return rows;
}

// Searches by name and not by file extension: "MP4" finds the mp4 row, but "ts" gives null because
// that row is called "mpegts".
const ContainerFormat* MediaFormats::container(const QString& name) {
    return find_row(containers(), &ContainerFormat::name, name.toLower());
}

// Flattens the lists of all rows, the read-only ones included; the mpeg row alone adds vob, mpg
// and mpeg.
QStringList MediaFormats::video_input_extensions() {
    QStringList extensions;
    for (const ContainerFormat& row : containers())
        extensions << row.extensions;
    return extensions;
}

// Expects the extension without its dot: "MKV" is recognised, ".mkv" is not. The lower-casing is
// needed because contains() compares case by default.
bool MediaFormats::is_video_input_extension(const QString& extension) {
    const QString key = extension.toLower();
    return std::any_of(containers().begin(), containers().end(),
                       [&](const ContainerFormat& row) { return row.extensions.contains(key); });
}

// Gives mp4, mov, avi, mkv and webm with the present table.
QStringList MediaFormats::offered_containers() {
    QStringList names;
    for (const ContainerFormat& row : containers())
        if (row.offered)
            names << row.name;
    return names;
}

// The name must be in ffmpeg's own spelling, as no case folding is done; null for an encoder
// outside the table.
const VideoEncoder* MediaFormats::video_encoder(const QString& name) {
    return find_row(video_encoders(), &VideoEncoder::name, name);
}

// False covers two cases, a software encoder such as libx265 and a name the table does not hold.
// The null test has to come first, since an unknown name has no row to read.
bool MediaFormats::is_hardware_encoder(const QString& name) {
    const VideoEncoder* row = video_encoder(name);
    return row && !row->hwaccel.isEmpty();
}

// Takes a codec id, not a probe name: "h265" passes over its three hardware rows and gives
// libx265, while "hevc" matches no row and ends at the fallback.
QString MediaFormats::software_encoder(const QString& codec) {
    for (const VideoEncoder& row : video_encoders())
        if (row.codec == codec && row.hwaccel.isEmpty())
            return row.name;
    return QStringLiteral("libx264");
}

// "mp3" becomes "libmp3lame"; "flac", which has no row, comes back as "flac".
QString MediaFormats::audio_encoder(const QString& codec) {
    const AudioCodec* row = find_row(audio_codecs(), &AudioCodec::id, codec);
    return row ? row->encoder : codec;
}

// Accepts any case, so "PNG" finds the png row; null for an unknown format.
const PictureFormat* MediaFormats::picture_format(const QString& id) {
    return find_row(picture_formats(), &PictureFormat::id, id.toLower());
}

bool MediaFormats::is_picture_extension(const QString& extension) {
    return picture_format(extension) != nullptr;
}

// "ICO" gives png, jpg and webp; its jpeg row is skipped as not offered. An unknown source gives
// an empty list.
QStringList MediaFormats::offered_picture_targets(const QString& source) {
    const QString key = source.toLower();
    QStringList targets;
    for (const PictureConversion& row : picture_conversions())
        if (row.offered && row.source == key)
            targets << row.target;
    return targets;
}

// True for pairs the window does not list as well, and as strict about case as
// picture_conversion().
bool MediaFormats::is_picture_conversion(const QString& source, const QString& target) {
    return picture_conversion(source, target) != nullptr;
}

// Both names must already be lower case: "JPG" matches nothing, although offered_picture_targets()
// would take it. Null also comes back for webp to webp and ico to ico, which have no row.
const PictureConversion* MediaFormats::picture_conversion(const QString& source,
                                                          const QString& target) {
    for (const PictureConversion& row : picture_conversions())
        if (row.source == source && row.target == target)
            return &row;
    return nullptr;
}

// The dot is added here, so the extensions come without one. An empty list gives an empty string.
QString MediaFormats::file_patterns(const QStringList& extensions) {
    QStringList patterns;
    for (const QString& extension : extensions)
        patterns << QStringLiteral("*.") + extension;
    return patterns.join(u' ');
}
