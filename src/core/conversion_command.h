#pragma once

#include "core/analyzer.h"

#include <QString>
#include <QStringList>

#include <optional>

// The parts of the ffmpeg command line that depend on the source and the target: which streams
// go out, the picture's size and pixel format, colour, audio layouts and subtitles. The source
// is the probe of the input; without one the command keeps to what cannot go wrong.

struct FrameSize {
    int width = 0;
    int height = 0;
    bool operator==(const FrameSize& other) const {
        return width == other.width && height == other.height;
    }
};

// The output picture's size, in square pixels and even on both sides. "auto" keeps the source's
// height and its display aspect (an anamorphic 720x576 of 16:9 gives 1024x576); a chosen
// "WxH" is a box in the picture's orientation (a portrait picture at 1280x720 fits within
// 720x1280) inside which the picture keeps its display aspect. None when the source has no
// size or the resolution is not a size.
std::optional<FrameSize> output_frame_size(const QString& resolution,
                                           const VideoStreamInfo& source);

// True for a source in PQ or HLG, which must be tone-mapped to look right in SDR.
bool is_hdr(const VideoStreamInfo& source);

// The -vf chain: size, tone mapping and 8-bit 4:2:0 for `encoder`.
QString video_filter(const QString& encoder, const QString& resolution,
                     const std::optional<VideoStreamInfo>& source);

// The colour tags of a tone-mapped output (BT.709), none otherwise.
QStringList colour_arguments(const std::optional<VideoStreamInfo>& source);

// "-tag:v hvc1" for HEVC in the MP4 family, which Apple's players and many TVs require.
QStringList codec_tag_arguments(const QString& encoder, const QString& container);

// An aformat filter that leaves `audio_encoder` a channel layout it accepts (5.1(side) becomes
// 5.1 for Opus, anything beyond stereo is mixed down for MP3); empty for an unknown encoder.
QString audio_filter(const QString& audio_encoder);

// -map for the probe's video and audio streams and the subtitles `container` can carry, with
// their codecs (text converted to the container's text format, image subtitles only where the
// container takes them as they are). Streams ffmpeg cannot decode are left out.
QStringList stream_arguments(const QString& container, const std::optional<MediaInfo>& source);

// Keeping each frame's time when the frame rate is kept, and, in AVI, H.264 and HEVC without
// B-frames.
QStringList timing_arguments(const QString& container, const QString& encoder,
                             bool keeps_frame_rate);

// The speed settings of an encoder beyond the preset: libvpx-vp9 encodes rows in parallel and
// uses a faster search.
QStringList speed_arguments(const QString& encoder);
