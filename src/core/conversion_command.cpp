#include "core/conversion_command.h"

#include "core/file_names.h"
#include "core/media_formats.h"

#include <QRegularExpression>

#include <algorithm>
#include <vector>

namespace {

int even_down(qint64 value) {
    return static_cast<int>(std::max<qint64>(value - value % 2, 2));
}

// numerator / denominator rounded to the nearest even integer, at least 2.
int even_nearest(qint64 numerator, qint64 denominator) {
    const qint64 halves = (numerator + denominator) / (2 * denominator);
    return static_cast<int>(std::max<qint64>(halves * 2, 2));
}

std::optional<FrameSize> parse_size(const QString& resolution) {
    static const QRegularExpression size(QStringLiteral(R"(^(\d{1,5})x(\d{1,5})$)"));
    const QRegularExpressionMatch match = size.match(resolution);
    if (!match.hasMatch())
        return std::nullopt;
    const FrameSize parsed{match.captured(1).toInt(), match.captured(2).toInt()};
    if (parsed.width == 0 || parsed.height == 0)
        return std::nullopt;
    return parsed;
}

// The chain that brings PQ or HLG in BT.2020 to SDR BT.709: to linear light, into BT.709
// primaries, Hable's curve, then BT.709's transfer and matrix in limited range.
QString tone_mapping(const VideoStreamInfo& source) {
    const QString matrix = source.color_space.startsWith(QLatin1String("bt2020"))
                               ? source.color_space
                               : QStringLiteral("bt2020nc");
    return QStringLiteral("zscale=tin=%1:pin=bt2020:min=%2:t=linear:npl=100,format=gbrpf32le,"
                          "zscale=p=bt709,tonemap=tonemap=hable:desat=0,"
                          "zscale=t=bt709:m=bt709:r=tv")
        .arg(source.color_transfer, matrix);
}

QString scaling(const QString& resolution, const std::optional<VideoStreamInfo>& source) {
    if (!source || source->width <= 0 || source->height <= 0) {
        // Without the source's size ffmpeg fits the picture itself, ignoring its pixel aspect.
        const std::optional<FrameSize> box = parse_size(resolution);
        if (!box)
            return {};
        return QStringLiteral("scale=%1:%2:force_original_aspect_ratio=decrease:"
                              "force_divisible_by=2,setsar=1")
            .arg(box->width)
            .arg(box->height);
    }
    const std::optional<FrameSize> target = output_frame_size(resolution, *source);
    const bool square = source->sar_num == source->sar_den;
    if (!target || (square && *target == FrameSize{source->width, source->height}))
        return {};
    return QStringLiteral("scale=%1:%2,setsar=1").arg(target->width).arg(target->height);
}

// The codec for one subtitle stream in `container`, or none when it cannot go there.
std::optional<QString> subtitle_codec(const ContainerFormat& container, const QString& codec) {
    if (container.subtitles_kept.contains(codec))
        return QStringLiteral("copy");
    if (MediaFormats::text_subtitle_codecs().contains(codec))
        return container.text_subtitle_encoder;
    return std::nullopt;
}

} // namespace

std::optional<FrameSize> output_frame_size(const QString& resolution,
                                           const VideoStreamInfo& source) {
    if (source.width <= 0 || source.height <= 0)
        return std::nullopt;
    // The display aspect as a fraction: width × sar_num / (height × sar_den).
    const qint64 aspect_num = qint64(source.width) * source.sar_num;
    const qint64 aspect_den = qint64(source.height) * source.sar_den;
    const std::optional<FrameSize> box = parse_size(resolution);
    if (!box) {
        if (!resolution.isEmpty() && resolution != QLatin1String("auto"))
            return std::nullopt;
        const int height = even_down(source.height);
        return FrameSize{even_nearest(height * aspect_num, aspect_den), height};
    }
    const int longer = std::max(box->width, box->height);
    const int shorter = std::min(box->width, box->height);
    const bool portrait = aspect_num < aspect_den;
    const qint64 box_width = portrait ? shorter : longer;
    const qint64 box_height = portrait ? longer : shorter;
    if (aspect_num * box_height <= box_width * aspect_den) {
        // Narrower than the box: the height fills it.
        const int height = even_down(box_height);
        return FrameSize{
            std::min(even_down(box_width), even_nearest(height * aspect_num, aspect_den)), height};
    }
    const int width = even_down(box_width);
    return FrameSize{width,
                     std::min(even_down(box_height), even_nearest(width * aspect_den, aspect_num))};
}

bool is_hdr(const VideoStreamInfo& source) {
    return source.color_transfer == QLatin1String("smpte2084") ||
           source.color_transfer == QLatin1String("arib-std-b67");
}

QString video_filter(const QString& encoder, const QString& resolution,
                     const std::optional<VideoStreamInfo>& source) {
    QStringList chain;
    const QString size = scaling(resolution, source);
    if (!size.isEmpty())
        chain << size; // before the tone mapping, which then works on fewer pixels
    if (source && is_hdr(*source))
        chain << tone_mapping(*source);
    chain << (MediaFormats::is_hardware_encoder(encoder) ? QStringLiteral("format=nv12")
                                                         : QStringLiteral("format=yuv420p"));
    return chain.join(u',');
}

QStringList colour_arguments(const std::optional<VideoStreamInfo>& source) {
    if (!source || !is_hdr(*source))
        return {};
    return {QStringLiteral("-color_primaries"), QStringLiteral("bt709"),
            QStringLiteral("-color_trc"),       QStringLiteral("bt709"),
            QStringLiteral("-colorspace"),      QStringLiteral("bt709")};
}

QStringList codec_tag_arguments(const QString& encoder, const QString& container) {
    const bool hevc =
        encoder.contains(QLatin1String("265")) || encoder.contains(QLatin1String("hevc"));
    const ContainerFormat* row = MediaFormats::container(container);
    if (!hevc || !row || !row->hevc_hvc1_tag)
        return {};
    return {QStringLiteral("-tag:v"), QStringLiteral("hvc1")};
}

QString audio_filter(const QString& audio_encoder) {
    for (const AudioCodec& codec : MediaFormats::audio_codecs())
        if (codec.encoder == audio_encoder)
            return QStringLiteral("aformat=channel_layouts=") + codec.channel_layouts;
    return {};
}

QStringList stream_arguments(const QString& container, const std::optional<MediaInfo>& source) {
    // The streams the probe chose, by their index in the file. Without a probe: "V" leaves out
    // cover pictures, as the probe does; "?" lets a file without audio (or video) convert.
    QStringList arguments;
    const auto map_stream = [&](int index, const char* fallback) {
        arguments << QStringLiteral("-map")
                  << (index >= 0 ? QStringLiteral("0:%1").arg(index) : QLatin1String(fallback));
    };
    const bool probed_video = source && source->video_stream && source->video_stream->index >= 0;
    map_stream(probed_video ? source->video_stream->index : -1, "0:V:0?");
    if (!source || !probed_video || source->audio_stream)
        // A probed file without decodable audio maps none: ffmpeg would fail on it.
        map_stream(source && source->audio_stream ? source->audio_stream->index : -1, "0:a:0?");
    const ContainerFormat* row = MediaFormats::container(container);
    if (!source || !row || row->text_subtitle_encoder.isEmpty())
        return arguments;
    int kept = 0;
    for (qsizetype index = 0; index < source->subtitle_codecs.size(); ++index) {
        const std::optional<QString> codec = subtitle_codec(*row, source->subtitle_codecs[index]);
        if (!codec)
            continue;
        arguments << QStringLiteral("-map") << QStringLiteral("0:s:%1").arg(index)
                  << QStringLiteral("-c:s:%1").arg(kept++) << *codec;
    }
    return arguments;
}

QStringList timing_arguments(const QString& container, const QString& encoder,
                             bool keeps_frame_rate) {
    QStringList arguments;
    if (keeps_frame_rate)
        // Each frame keeps its own time. Left to itself ffmpeg makes MP4 and MOV constant-rate
        // at the stream's nominal rate: 53 frames of a slow-motion clip became 217 at 120 fps.
        arguments << QStringLiteral("-fps_mode") << QStringLiteral("vfr");
    const VideoEncoder* row = MediaFormats::video_encoder(encoder);
    const bool reorders =
        row && (row->codec == QLatin1String("h264") || row->codec == QLatin1String("h265"));
    if (container == QLatin1String("avi") && reorders)
        // AVI stores no presentation times: B-frames would reach decoders out of order.
        arguments << QStringLiteral("-bf") << QStringLiteral("0");
    return arguments;
}

QStringList speed_arguments(const QString& encoder) {
    if (encoder != QLatin1String("libvpx-vp9"))
        return {};
    return {QStringLiteral("-deadline"), QStringLiteral("good"),    QStringLiteral("-cpu-used"),
            QStringLiteral("3"),         QStringLiteral("-row-mt"), QStringLiteral("1")};
}
