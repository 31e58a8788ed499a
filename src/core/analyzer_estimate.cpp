// Output size estimation and quality presets: arithmetic on a probe result, no input or output.

#include "core/analyzer.h"

#include "core/media_formats.h"
#include "core/numbers.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// A factor table from the media table's rows; a codec also answers to ffprobe's name for it.
FactorTable container_overheads() {
    // A container without rules gets no row here, so a lookup of its name answers the default,
    // 1.05.
    FactorTable table{{}, 1.05};
    for (const ContainerFormat& container : MediaFormats::containers())
        if (container.rules)
            table.factors.emplace_back(container.name, container.size_overhead);
    return table;
}

FactorTable video_codec_factors() {
    FactorTable table{{}, 1.0};
    for (const VideoCodec& codec : MediaFormats::video_codecs()) {
        table.factors.emplace_back(codec.id, codec.size_factor);
        // A second row is added only when ffprobe's name differs from the id, which keeps the
        // table free of a repeated key.
        if (codec.probe_name != codec.id)
            table.factors.emplace_back(codec.probe_name, codec.size_factor);
    }
    return table;
}

FactorTable audio_codec_factors() {
    FactorTable table{{}, 1.0};
    for (const AudioCodec& codec : MediaFormats::audio_codecs())
        table.factors.emplace_back(codec.id, codec.size_factor);
    return table;
}

} // namespace

// These three tables are filled during static initialisation, so MediaFormats must be able to hand
// out its lists before main starts, and no other static initialiser should count on a lookup here.
const FactorTable VideoAnalyzer::_CONTAINER_OVERHEAD = container_overheads();
const FactorTable VideoAnalyzer::_VIDEO_CODEC_MULTIPLIER = video_codec_factors();
const FactorTable VideoAnalyzer::_AUDIO_CODEC_MULTIPLIER = audio_codec_factors();

// Only the searched name is lowered, so a row whose key holds a capital can't match. The scan goes
// in row order and the first match wins.
double FactorTable::lookup(const QString& name) const {
    const QString key = name.toLower();
    for (const auto& [known, factor] : factors) {
        if (known == key)
            return factor;
    }
    return default_factor;
}

namespace {

// Clamps before the cast, because a value outside the range of int would not survive the
// narrowing.
int saturate_to_int(qint64 value) {
    return int(std::clamp<qint64>(value, std::numeric_limits<int>::min(),
                                  std::numeric_limits<int>::max()));
}

// A finite number written in a text, such as one half of "1280x720".
std::optional<double> finite_decimal(const QString& text) {
    const std::optional<double> value = parse_decimal(text);
    // Infinity and NaN count as no number. A huge finite value passes and is saturated by
    // resolution_from_text.
    return value && std::isfinite(*value) ? value : std::nullopt;
}

// Splits at the first "x" after lowering the text, so "1280X720" gives "1280" and "720". If either
// half is not a number, both sides fall back to the source size. A side of zero or less becomes 1,
// whereas a zero in a custom pair keeps the source side.
std::pair<int, int> resolution_from_text(const QString& choice, std::pair<int, int> source) {
    const QString text = choice.trimmed().toLower();
    const qsizetype x = text.indexOf(u'x');
    if (x < 0) // "auto", "custom" and the empty text keep the source size
        return source;
    const std::optional<double> width = finite_decimal(text.left(x));
    const std::optional<double> height = finite_decimal(text.mid(x + 1));
    if (!width || !height)
        return source;
    return {std::max(1, saturate_to_int(truncate_toward_zero(*width))),
            std::max(1, saturate_to_int(truncate_toward_zero(*height)))};
}

struct PresetRecipe {
    const char* key;
    // Multiplies the base bitrate that _calculate_base_bitrate gives for the source size.
    double base_factor;
    int floor_kbps; // applied before the cap by the source bitrate
    int audio_bitrate;
    const char* description;
};

// The rows' order is the order of the presets offered. suggest_quality_presets compares the keys
// "ultra" and "extreme" literally, so renaming one here alone would drop its suggested resolution.
const PresetRecipe preset_recipes[] = {
    {"high_quality", 1.5, 0, 256, "Qualité élevée, taille plus importante"},
    {"balanced", 1.0, 0, 192, "Équilibre qualité/taille"},
    {"max_compression", 0.6, 0, 128, "Compression maximale, qualité réduite"},
    {"ultra", 0.35, 500, 96, "Ultra léger, qualité très réduite"},
    {"extreme", 0.18, 300, 64, "Extrême compression, qualité minimale"},
};

// The smaller sizes offered by the ultra and extreme presets, by source width.
std::pair<QString, QString> suggested_resolutions(int width, int height) {
    // An unknown size, or a width of 854 or less, gets no smaller size. Beyond that only the width
    // counts: 1920 falls in the "480x270" group and 1280 in the last one.
    if (width == 0 || height == 0 || width <= 854)
        return {QStringLiteral("auto"), QStringLiteral("auto")};
    if (width > 1920)
        return {QStringLiteral("640x360"), QStringLiteral("426x240")};
    if (width > 1280)
        return {QStringLiteral("480x270"), QStringLiteral("320x180")};
    return {QStringLiteral("426x240"), QStringLiteral("320x180")};
}

// The first of ffprobe's container names ("mov" of "mov,mp4,m4a,..."), or "mp4".
QString estimate_container(const std::optional<QString>& format) {
    const QString first = format ? format->section(u',', 0, 0).trimmed() : QString();
    return first.isEmpty() ? QStringLiteral("mp4") : first;
}

} // namespace

qint64 VideoAnalyzer::estimate_output_size(const std::optional<MediaInfo>& input_info,
                                           int video_bitrate, int audio_bitrate,
                                           const QString& output_format, const QString& video_codec,
                                           const QString& audio_codec,
                                           const ResolutionChoice& resolution,
                                           const FrameRateChoice& frame_rate) {
    // Without a duration no size can be derived, so 0 stands for "no estimate".
    if (!input_info || input_info->duration == 0)
        return 0;
    const VideoStreamInfo video_stream = input_info->video_stream.value_or(VideoStreamInfo{});
    const AudioStreamInfo audio_stream = input_info->audio_stream.value_or(AudioStreamInfo{});
    const auto [width, height] = _resolve_resolution(resolution, video_stream);
    const double fps = _resolve_frame_rate(frame_rate, video_stream);
    // A file without a picture converts to sound alone: no video bitrate, no video codec.
    const bool has_picture = input_info->video_stream.has_value();
    const qint64 video_kbps = has_picture ? _resolve_video_bitrate(video_bitrate, width, height,
                                                                   fps, video_codec, video_stream)
                                          : 0;
    const qint64 audio_kbps = _resolve_audio_bitrate(audio_bitrate, audio_codec, audio_stream);
    // The sum is already 64-bit, so the step from kbps to bit/s can't overflow an int.
    const qint64 total_bps = (video_kbps + audio_kbps) * 1000;
    // Bits become bytes here: 4000 + 192 kbps over 10 s is 4,192,000 * 10 / 8 = 5,240,000 bytes.
    // With a container factor of 1.05 and codec factors of 1.0, the result below is 5,502,000.
    const qint64 size = truncate_toward_zero(double(total_bps) * input_info->duration / 8);
    const double video_factor = has_picture ? _VIDEO_CODEC_MULTIPLIER.lookup(video_codec) : 1.0;
    return truncate_toward_zero(double(size) * _CONTAINER_OVERHEAD.lookup(output_format) *
                                video_factor * _AUDIO_CODEC_MULTIPLIER.lookup(audio_codec));
}

QualityPresets VideoAnalyzer::suggest_quality_presets(const std::optional<MediaInfo>& input_info) {
    if (!input_info || !input_info->video_stream)
        return {};
    const VideoStreamInfo& video = *input_info->video_stream;
    // The division drops the remainder, so a source below 1000 bit/s gives 0, which the cap reads
    // as unknown.
    const qint64 source_kbps = input_info->bitrate / 1000;
    const int base = _calculate_base_bitrate(video.width, video.height);
    // Keeps a preset from exceeding the source's overall bitrate; an unknown source bitrate leaves
    // the value as it is.
    const auto cap = [source_kbps](int kbps) {
        return source_kbps > 0 ? int(std::min<qint64>(kbps, source_kbps)) : kbps;
    };
    const auto [ultra_size, extreme_size] = suggested_resolutions(video.width, video.height);
    const QString container = estimate_container(input_info->format);
    const QString audio_codec =
        input_info->audio_stream ? input_info->audio_stream->codec : QStringLiteral("aac");

    QualityPresets presets;
    for (const PresetRecipe& recipe : preset_recipes) {
        QualityPreset preset;
        // The floor comes first and the cap last, so the source bitrate wins over the floor. At
        // 1920x1080 the base is 4000 and the five values are 6000, 4000, 2400, 1400 and 720; a
        // 3000 kbps source cuts the first two to 3000. For a 640x480 source at 200 kbps, ultra
        // goes from 350 up to 500, then down to 200.
        preset.video_bitrate = cap(std::max(
            saturate_to_int(truncate_toward_zero(base * recipe.base_factor)), recipe.floor_kbps));
        preset.audio_bitrate = recipe.audio_bitrate;
        preset.description = QString::fromUtf8(recipe.description);
        const QLatin1String key(recipe.key);
        if (key == QLatin1String("ultra"))
            preset.suggested_resolution = ultra_size;
        if (key == QLatin1String("extreme")) {
            preset.suggested_resolution = extreme_size;
            preset.lock_resolution = true;
        }
        // Both bitrates are above zero by now, so the estimate uses them directly and the "auto"
        // size and frame rate don't change it.
        preset.estimated_size = estimate_output_size(
            input_info, preset.video_bitrate, preset.audio_bitrate, container, video.codec,
            audio_codec, QStringLiteral("auto"), QStringLiteral("auto"));
        presets.emplace_back(key, preset);
    }
    return presets;
}

std::pair<int, int> VideoAnalyzer::_resolve_resolution(const ResolutionChoice& resolution,
                                                       const VideoStreamInfo& video_stream) {
    // Each side falls back on its own, to 1280 or 720, when the probe gave 0.
    const std::pair<int, int> source = {video_stream.width != 0 ? video_stream.width : 1280,
                                        video_stream.height != 0 ? video_stream.height : 720};
    // A zero side of a custom size keeps the source side, with no scaling to the aspect ratio: 640
    // and 0 on a 1920x1080 source give 640x1080.
    if (const auto* custom = std::get_if<std::pair<int, int>>(&resolution))
        return {custom->first != 0 ? custom->first : source.first,
                custom->second != 0 ? custom->second : source.second};
    if (const auto* text = std::get_if<QString>(&resolution))
        return resolution_from_text(*text, source);
    return source;
}

double VideoAnalyzer::_resolve_frame_rate(const FrameRateChoice& frame_rate,
                                          const VideoStreamInfo& video_stream) {
    // An unknown source rate counts as 30 fps.
    const double source = video_stream.fps != 0 ? video_stream.fps : 30.0;
    std::optional<double> chosen;
    if (const auto* number = std::get_if<double>(&frame_rate))
        chosen = *number;
    else if (const auto* text = std::get_if<QString>(&frame_rate))
        chosen = parse_decimal(*text); // "auto" and the empty text do not convert
    // Zero, negative and NaN choices all fail this comparison and keep the source rate.
    return chosen && *chosen > 0 ? *chosen : source;
}

// Compares areas, so orientation doesn't matter: 720x1280 gets 2500 just like 1280x720. The limits
// are inclusive, and an unknown size of 0 gets 1000. The product is taken in 64 bits to avoid
// overflow.
int VideoAnalyzer::_calculate_base_bitrate(int width, int height) {
    const qint64 pixels = qint64(width) * height;
    if (pixels <= 640 * 480)
        return 1000;
    if (pixels <= 1280 * 720)
        return 2500;
    if (pixels <= 1920 * 1080)
        return 4000;
    if (pixels <= 2560 * 1440)
        return 8000;
    return 12000;
}

// A positive request is returned untouched. Otherwise the target size's base is scaled by frame
// rate, codec and change of size. From 1920x1080 to 1280x720 at 60 fps with a codec factor of 1.0:
// 2500 * 1.6 (2.0 clamped) * 0.667 gives 2666 kbps.
int VideoAnalyzer::_resolve_video_bitrate(int video_bitrate, int width, int height, double fps,
                                          const QString& codec,
                                          const VideoStreamInfo& video_stream) {
    if (video_bitrate > 0)
        return video_bitrate;
    const int base = _calculate_base_bitrate(width, height);
    const double fps_factor = std::clamp(fps / 30.0, 0.6, 1.6);
    const double codec_factor = _VIDEO_CODEC_MULTIPLIER.lookup(codec);
    // An unknown source side takes the target's, so a source of unknown size gives a resolution
    // factor of 1.
    const qint64 source_width = video_stream.width != 0 ? video_stream.width : width;
    const qint64 source_height = video_stream.height != 0 ? video_stream.height : height;
    // At least one pixel on each side of the ratio keeps the division below away from zero.
    const qint64 source_pixels = std::max<qint64>(source_width * source_height, 1);
    const qint64 target_pixels = std::max<qint64>(qint64(width) * height, 1);
    // The square root makes the factor follow the side length rather than the area: two thirds of
    // each side gives 0.667, not 0.444.
    const double resolution_factor =
        std::clamp(std::sqrt(double(target_pixels) / double(source_pixels)), 0.5, 1.25);
    const qint64 automatic =
        truncate_toward_zero(base * fps_factor * codec_factor * resolution_factor);
    return saturate_to_int(std::max<qint64>(automatic, 300));
}

int VideoAnalyzer::_resolve_audio_bitrate(int audio_bitrate, const QString& codec,
                                          const AudioStreamInfo& audio_stream) {
    if (audio_bitrate > 0)
        return audio_bitrate;
    // An unknown channel count is taken as stereo. Only mono gets the lower base; 5.1 sound uses
    // 192 like stereo.
    const int channels = audio_stream.channels != 0 ? audio_stream.channels : 2;
    const int base = channels == 1 ? 96 : 192;
    const qint64 automatic = truncate_toward_zero(base * _AUDIO_CODEC_MULTIPLIER.lookup(codec));
    // The floor of 64 kbps holds for automatic values only, since a positive request has already
    // been returned.
    return saturate_to_int(std::max<qint64>(automatic, 64));
}
