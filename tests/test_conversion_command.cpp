/*
 * Checks the functions that turn a probed source and the user's choices into ffmpeg arguments: the
 * frame size, the video filter chain, the stream maps and the codec tag. Nothing is encoded;
 * hand-made probe results go in, and the returned text or argument list is compared whole, so
 * order and spelling count too. The tables in the _data slots feed the partner slots row by row.
 * Those slots often share a name with the function they test, hence the leading :: in the calls.
 */
#include "core/conversion_command.h"

#include <QRegularExpression>
#include <QTest>

// QTest keeps table columns as meta types, so both the plain and the optional form are declared,
// at global scope and ahead of their first use in addColumn.
Q_DECLARE_METATYPE(VideoStreamInfo)
Q_DECLARE_METATYPE(std::optional<VideoStreamInfo>)

namespace {

// Pixels are square unless a ratio is given. The colour fields stay at their defaults, which the
// filter tests rely on for a source that needs no tone mapping.
VideoStreamInfo picture(int width, int height, int sar_num = 1, int sar_den = 1) {
    VideoStreamInfo info;
    info.width = width;
    info.height = height;
    info.sar_num = sar_num;
    info.sar_den = sar_den;
    return info;
}

// Text lets one column hold both a size and its absence, and makes a failed comparison readable.
QString size_text(const std::optional<FrameSize>& size) {
    return size ? QStringLiteral("%1x%2").arg(size->width).arg(size->height)
                : QStringLiteral("none");
}

// A codec's position in the list is its number in ffmpeg's 0:s:N, counted from zero.
MediaInfo with_subtitles(const QStringList& codecs) {
    MediaInfo info;
    info.video_stream = picture(320, 240);
    info.subtitle_codecs = codecs;
    return info;
}

} // namespace

class TestConversionCommand : public QObject {
    Q_OBJECT

private slots:
    // The expected size has square pixels, even sides and the shape the source has on screen,
    // fitted into the chosen box.
    void output_frame_size_data() {
        QTest::addColumn<VideoStreamInfo>("source");
        QTest::addColumn<QString>("resolution");
        QTest::addColumn<QString>("size");

        QTest::newRow("auto keeps a square-pixel size") << picture(1920, 1080) << "auto"
                                                        << "1920x1080";
        QTest::newRow("auto makes odd sides even") << picture(321, 241) << "auto"
                                                   << "320x240";
        // The pixel ratio goes into the width and the height stays: 720 * 64 / 45 = 1024.
        QTest::newRow("auto: a PAL DVD widens to square pixels")
            << picture(720, 576, 64, 45) << "auto"
            << "1024x576";
        QTest::newRow("auto: NTSC 4:3 narrows") << picture(720, 480, 8, 9) << "auto"
                                                << "640x480";
        QTest::newRow("16:9 into its own box") << picture(1920, 1080) << "1280x720"
                                               << "1280x720";
        // The height is the limit: 720 * 4 / 3 = 960. A source smaller than the box is scaled up.
        QTest::newRow("4:3 keeps its aspect") << picture(640, 480) << "1280x720"
                                              << "960x720";
        QTest::newRow("the box turns for a portrait picture") << picture(720, 1280) << "1280x720"
                                                              << "720x1280";
        QTest::newRow("a portrait box turns for a landscape picture")
            << picture(1920, 1080) << "720x1280"
            << "1280x720";
        // The shape on screen counts, not the stored one: 1024x576 is 16:9 and fills the box,
        // while 720x576 would not.
        QTest::newRow("PAL DVD at 720p") << picture(720, 576, 64, 45) << "1280x720"
                                         << "1280x720";
        QTest::newRow("wider than the box: the width fills it") << picture(2560, 1080) << "1280x720"
                                                                << "1280x540";
        // The box becomes 720x404. At full width the picture would need a height of 405, so the
        // height limits it: 404 * 16 / 9 = 718.2, which goes down to 718.
        QTest::newRow("odd box sides go down to even; the aspect decides the other")
            << picture(1920, 1080) << "720x405"
            << "718x404";
        QTest::newRow("square picture") << picture(500, 500) << "1280x720"
                                        << "720x720";
        // Rounding 1 down to even would give 0, so 2 is the smallest side.
        QTest::newRow("tiny box") << picture(1920, 1080) << "1x1"
                                  << "2x2";
        // Without a source size there is no aspect to keep, so no size comes back, even though the
        // box is valid.
        QTest::newRow("no source size") << picture(0, 0) << "1280x720"
                                        << "none";
        QTest::newRow("not a size") << picture(640, 480) << "custom"
                                    << "none";
        QTest::newRow("zero side") << picture(640, 480) << "0x720"
                                   << "none";
    }
    void output_frame_size() {
        QFETCH(VideoStreamInfo, source);
        QFETCH(QString, resolution);
        QFETCH(QString, size);
        QCOMPARE(size_text(::output_frame_size(resolution, source)), size);
    }

    void video_filter_data() {
        QTest::addColumn<QString>("encoder");
        QTest::addColumn<QString>("resolution");
        QTest::addColumn<std::optional<VideoStreamInfo>>("source");
        QTest::addColumn<QString>("filter");

        VideoStreamInfo hdr = picture(720, 1280);
        hdr.color_transfer = "arib-std-b67";
        hdr.color_space = "bt2020c";
        // The portrait source turns the 640x360 box to 360x640. The source's own matrix tag,
        // bt2020c, is passed on as min.
        QTest::newRow("HLG phone at 360p, tone-mapped after the scaling")
            << "libx265"
            << "640x360" << std::optional(hdr)
            << "scale=360:640,setsar=1,"
               "zscale=tin=arib-std-b67:pin=bt2020:min=bt2020c:t=linear:npl=100,"
               "format=gbrpf32le,zscale=p=bt709,tonemap=tonemap=hable:desat=0,"
               "zscale=t=bt709:m=bt709:r=tv,format=yuv420p";
        // The row above already holds its own copy of hdr, so changing it here affects only the
        // next row. With the matrix tag cleared, bt2020nc is expected in its place; at auto the
        // size stays, so no scale step appears.
        hdr.color_transfer = "smpte2084";
        hdr.color_space.clear();
        QTest::newRow("PQ without a matrix tag, hardware encoder")
            << "hevc_nvenc"
            << "auto" << std::optional(hdr)
            << "zscale=tin=smpte2084:pin=bt2020:min=bt2020nc:t=linear:npl=100,"
               "format=gbrpf32le,zscale=p=bt709,tonemap=tonemap=hable:desat=0,"
               "zscale=t=bt709:m=bt709:r=tv,format=nv12";
        // The pixel format is set even when nothing else changes: yuv420p for the software
        // encoders in this table, nv12 for the hardware ones.
        QTest::newRow("nothing to change")
            << "libx264"
            << "auto" << std::optional(picture(640, 480)) << "format=yuv420p";
        QTest::newRow("anamorphic at auto") << "mpeg4"
                                            << "auto" << std::optional(picture(720, 576, 64, 45))
                                            << "scale=1024:576,setsar=1,format=yuv420p";
        // With no probe the size cannot be worked out beforehand, so the scale filter is told to
        // keep the aspect and even sides itself, and the box is not turned.
        QTest::newRow("no probe, a box")
            << "h264_qsv"
            << "640x360" << std::optional<VideoStreamInfo>()
            << "scale=640:360:force_original_aspect_ratio=decrease:force_divisible_by=2,"
               "setsar=1,format=nv12";
    }
    void video_filter() {
        QFETCH(QString, encoder);
        QFETCH(QString, resolution);
        QFETCH(std::optional<VideoStreamInfo>, source);
        QFETCH(QString, filter);
        QCOMPARE(::video_filter(encoder, resolution, source), filter);
    }

    void stream_arguments_data() {
        QTest::addColumn<QString>("container");
        QTest::addColumn<QStringList>("subtitles");
        QTest::addColumn<QStringList>("added"); // after the first video and audio maps

        const QStringList film = {"subrip", "hdmv_pgs_subtitle", "ass"};
        // Input and output numbers drift apart once a track is dropped: the picture track 0:s:1 is
        // left out, so 0:s:2 becomes output subtitle 1 and its codec option is -c:s:1.
        QTest::newRow("mp4: text as mov_text, pictures dropped")
            << "mp4" << film << QStringList{"-map", "0:s:0", "-c:s:0", "mov_text",
                                            "-map", "0:s:2", "-c:s:1", "mov_text"};
        QTest::newRow("webm: text as webvtt")
            << "webm" << film << QStringList{"-map", "0:s:0", "-c:s:0", "webvtt",
                                             "-map", "0:s:2", "-c:s:1", "webvtt"};
        QTest::newRow("mkv: all kept as they are")
            << "mkv" << film << QStringList{"-map",   "0:s:0", "-c:s:0", "copy",  "-map",   "0:s:1",
                                            "-c:s:1", "copy",  "-map",   "0:s:2", "-c:s:2", "copy"};
        // Matroska does not take every track as it is: mov_text is converted rather than copied.
        QTest::newRow("mkv: mov_text becomes SubRip, DVB teletext dropped")
            << "mkv" << QStringList{"mov_text", "dvb_teletext"}
            << QStringList{"-map", "0:s:0", "-c:s:0", "srt"};
        QTest::newRow("mov from mp4 text") << "mov" << QStringList{"mov_text"}
                                           << QStringList{"-map", "0:s:0", "-c:s:0", "mov_text"};
        // The same film has two text tracks, yet none is mapped, so here the container decides and
        // not the codecs.
        QTest::newRow("avi: none") << "avi" << film << QStringList{};
        QTest::newRow("only pictures into mp4")
            << "m4v" << QStringList{"dvd_subtitle"} << QStringList{};
    }
    void stream_arguments() {
        QFETCH(QString, container);
        QFETCH(QStringList, subtitles);
        QFETCH(QStringList, added);
        // The question mark lets ffmpeg carry on when the source lacks such a stream; the capital
        // V passes over cover art and other attached pictures.
        const QStringList first = {"-map", "0:V:0?", "-map", "0:a:0?"};
        QCOMPARE(::stream_arguments(container, with_subtitles(subtitles)), first + added);
        // With no probe the subtitle tracks are unknown, so only the first two maps remain,
        // whatever the container.
        QCOMPARE(::stream_arguments(container, std::nullopt), first);
    }

    // The tag needs both an HEVC encoder, software or hardware, and a container of the MP4 family;
    // the last two rows each miss one of the two. Apple players expect hvc1, while ffmpeg by
    // default writes hev1 into MP4.
    void hevc_is_tagged_for_apple_players_data() {
        QTest::addColumn<QString>("encoder");
        QTest::addColumn<QString>("container");
        QTest::addColumn<bool>("tagged");
        QTest::newRow("libx265 mp4") << "libx265"
                                     << "mp4" << true;
        QTest::newRow("hevc_amf mov") << "hevc_amf"
                                      << "mov" << true;
        QTest::newRow("hevc_nvenc m4v") << "hevc_nvenc"
                                        << "m4v" << true;
        QTest::newRow("libx265 mkv") << "libx265"
                                     << "mkv" << false;
        QTest::newRow("libx264 mp4") << "libx264"
                                     << "mp4" << false;
    }
    void hevc_is_tagged_for_apple_players() {
        QFETCH(QString, encoder);
        QFETCH(QString, container);
        QFETCH(bool, tagged);
        const QStringList expected = tagged ? QStringList{"-tag:v", "hvc1"} : QStringList{};
        QCOMPARE(codec_tag_arguments(encoder, container), expected);
    }
};

QTEST_GUILESS_MAIN(TestConversionCommand)
#include "test_conversion_command.moc"
