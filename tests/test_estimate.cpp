/*
 * Checks how VideoAnalyzer derives frame size, frame rate, bitrates and output size, using made-up
 * sources and no media file. Small helpers build the source; a _data slot lists the cases, and the
 * slot of the same name without the suffix runs once for each. The tables for the single steps pin
 * their rules, and the size table pins what the steps give together. The quality presets rest on
 * the same base bitrates and estimate. Changing one factor in the analyzer can therefore move
 * expected numbers in several tables.
 */
#include "core/analyzer.h"

#include <QTest>

using Input = std::optional<MediaInfo>;
Q_DECLARE_METATYPE(Input)
Q_DECLARE_METATYPE(ResolutionChoice)
Q_DECLARE_METATYPE(FrameRateChoice)
Q_DECLARE_METATYPE(VideoStreamInfo)

namespace {

// The defaults, 30 fps and h264, are the neutral case of the size table: they bring in no factor
// of their own, so a row shows just the one it changes.
VideoStreamInfo video(int width, int height, double fps = 30.0,
                      const QString& codec = QStringLiteral("h264")) {
    VideoStreamInfo stream;
    stream.codec = codec;
    stream.width = width;
    stream.height = height;
    stream.fps = fps;
    return stream;
}

AudioStreamInfo audio(int channels, const QString& codec = QStringLiteral("aac")) {
    AudioStreamInfo stream;
    stream.codec = codec;
    stream.channels = channels;
    return stream;
}

// The bitrate is in bits per second, while the analyzer's results are in kbps; 0 means unknown and
// sets no cap on the presets. A stereo aac stream is present unless std::nullopt is passed. The
// format is a list of container names, of which the presets take the first.
Input input(double duration, std::optional<VideoStreamInfo> video_stream,
            std::optional<AudioStreamInfo> audio_stream = audio(2), qint64 bitrate = 0,
            std::optional<QString> format = QStringLiteral("mov,mp4,m4a,3gp,3g2,mj2")) {
    MediaInfo info;
    info.file_path = QStringLiteral("in.mp4");
    info.duration = duration;
    info.bitrate = bitrate;
    info.format = std::move(format);
    info.video_stream = std::move(video_stream);
    info.audio_stream = std::move(audio_stream);
    return info;
}

// At this length 1 kbps comes to 7500 bytes, which makes the expected sizes easy to retrace.
const Input full_hd_minute = input(60, video(1920, 1080));

QString video_bitrates(const QualityPresets& presets) {
    QStringList bitrates;
    for (const auto& [key, preset] : presets)
        bitrates << QString::number(preset.video_bitrate);
    return bitrates.join(u' ');
}

// The result points into `presets`, so it is valid only while that container lives unchanged; it
// is null when the key is absent.
const QualityPreset* find_preset(const QualityPresets& presets, const char* key) {
    for (const auto& [name, preset] : presets) {
        if (name == QLatin1String(key))
            return &preset;
    }
    return nullptr;
}

} // namespace

class TestEstimate : public QObject {
    Q_OBJECT

private slots:
    void estimates_output_size_data() {
        QTest::addColumn<Input>("info");
        QTest::addColumn<int>("video_bitrate");
        QTest::addColumn<int>("audio_bitrate");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("video_codec");
        QTest::addColumn<ResolutionChoice>("resolution");
        QTest::addColumn<FrameRateChoice>("frame_rate");
        QTest::addColumn<QString>("audio_codec");
        QTest::addColumn<qint64>("size");

        const ResolutionChoice same_size = QStringLiteral("auto");
        const FrameRateChoice same_rate = QStringLiteral("auto");
        // 4000 + 192 kbps for a minute: 31 440 000 bytes before the factors.
        QTest::newRow("1080p, automatic bitrates, mp4")
            << full_hd_minute << 0 << 0 << "mp4"
            << "h264" << same_size << same_rate << "aac" << qint64(32697600);
        // 2500 kbps for 720p x 2/3 for the smaller picture x 1.6 for the rate x 0.92 for h265
        // gives 2453. With 192 for sound, a minute is 19 837 500 bytes; the size then takes 0.92
        // once more, and 1.04 for mp4.
        QTest::newRow("to 720p60 in h265, automatic video")
            << full_hd_minute << 0 << 0 << "mp4"
            << "h265" << ResolutionChoice(QStringLiteral("1280x720")) << FrameRateChoice(60.0)
            << "aac" << qint64(18980520);
        // 50 512 kbps for 7200 s is 45 460 800 000 bytes before the 1.04 of mp4, far beyond 32
        // bits, so the sum needs a wider type.
        QTest::newRow("two hours at the highest bitrates")
            << input(7200, video(1920, 1080)) << 50000 << 512 << "mp4"
            << "h264" << same_size << same_rate << "aac" << qint64(47279232000);
        QTest::newRow("no input") << Input() << 1000 << 128 << "mp4"
                                  << "h264" << same_size << same_rate << "aac" << qint64(0);
        QTest::newRow("zero duration") << input(0, video(1920, 1080)) << 1000 << 128 << "mp4"
                                       << "h264" << same_size << same_rate << "aac" << qint64(0);
        // Sound alone: 192 kbps for a minute, no video term.
        QTest::newRow("no video stream: the audio alone")
            << input(60, std::nullopt) << 0 << 0 << "mp4"
            << "h265" << ResolutionChoice() << FrameRateChoice() << "aac" << qint64(1497600);
        // 1000 + 128 kbps is 8 460 000 bytes, times 1.04. The container is matched without regard
        // to case, and an unknown codec leaves the size unchanged.
        QTest::newRow("upper-case container, unknown video codec")
            << full_hd_minute << 1000 << 128 << "MP4"
            << "THEORA" << same_size << same_rate << "aac" << qint64(8798400);
        // A container the table lacks gets a factor of 1.05, not the 1.04 of mp4; mkv in the next
        // row gets 1.03.
        QTest::newRow("container not in the table")
            << full_hd_minute << 1000 << 128 << "ogg"
            << "h264" << same_size << same_rate << "aac" << qint64(8883000);
        QTest::newRow("mkv") << full_hd_minute << 1000 << 128 << "mkv"
                             << "h264" << same_size << same_rate << "aac" << qint64(8713800);
        QTest::newRow("given bitrates ignore size and rate")
            << full_hd_minute << 1000 << 128 << "mp4"
            << "h264" << ResolutionChoice(QStringLiteral("320x180")) << FrameRateChoice(120.0)
            << "aac" << qint64(8798400);
        // Both halves are raised to 1, which lands on the lowest base of 1000 kbps, and the factor
        // stops at 0.5. That makes 500 + 192 = 692 kbps, times 7500 and 1.04.
        QTest::newRow("0x0 is one pixel: resolution factor at its floor")
            << full_hd_minute << 0 << 0 << "mp4"
            << "h264" << ResolutionChoice(QStringLiteral("0x0")) << same_rate << "aac"
            << qint64(5397600);
        QTest::newRow("two x separators keep the source size")
            << full_hd_minute << 0 << 0 << "mp4"
            << "h264" << ResolutionChoice(QStringLiteral("1280x720x5")) << same_rate << "aac"
            << qint64(32697600);
        // The zero width alone is replaced by the source's. 1920x720 has two thirds of the
        // source's pixels, so 4000 x 0.8165, the square root, is cut to 3265 kbps. With 192 for
        // sound that is 3457 x 7500 x 1.04.
        QTest::newRow("custom pair with a zero width")
            << full_hd_minute << 0 << 0 << "mp4"
            << "h264" << ResolutionChoice(std::pair(0, 720)) << same_rate << "aac"
            << qint64(26964600);
        QTest::newRow("15 fps clamps the rate factor to 0.6")
            << full_hd_minute << 0 << 0 << "mp4"
            << "h264" << same_size << FrameRateChoice(15.0) << "aac" << qint64(20217600);
        QTest::newRow("frame rate text that does not convert")
            << full_hd_minute << 0 << 0 << "mp4"
            << "h264" << same_size << FrameRateChoice(QStringLiteral("fast")) << "aac"
            << qint64(32697600);
        QTest::newRow("negative frame rate")
            << full_hd_minute << 0 << 0 << "mp4"
            << "h264" << same_size << FrameRateChoice(-5.0) << "aac" << qint64(32697600);
        // 96 kbps for mono x 0.92 is cut to 88. 1000 + 88 kbps is 8 160 000 bytes, and then 0.92
        // is applied to the whole sum, video included, before the 1.04.
        QTest::newRow("automatic mono opus: the factor enters twice")
            << input(60, video(1920, 1080), audio(1, "opus")) << 1000 << 0 << "mp4"
            << "h264" << same_size << same_rate << "opus" << qint64(7807488);
        QTest::newRow("automatic mpeg4 in avi")
            << full_hd_minute << 0 << 0 << "avi"
            << "mpeg4" << same_size << same_rate << "aac" << qint64(46290720);
    }
    void estimates_output_size() {
        QFETCH(Input, info);
        QFETCH(int, video_bitrate);
        QFETCH(int, audio_bitrate);
        QFETCH(QString, format);
        QFETCH(QString, video_codec);
        QFETCH(QString, audio_codec);
        QFETCH(ResolutionChoice, resolution);
        QFETCH(FrameRateChoice, frame_rate);
        QFETCH(qint64, size);
        QCOMPARE(VideoAnalyzer::estimate_output_size(info, video_bitrate, audio_bitrate, format,
                                                     video_codec, audio_codec, resolution,
                                                     frame_rate),
                 size);
    }

    // Text and pair follow different rules. A text is taken as a whole or not at all: one bad half
    // gives the source size. In a pair, a zero half falls back by itself, and negative numbers
    // pass unchanged.
    void resolves_resolution_data() {
        QTest::addColumn<ResolutionChoice>("choice");
        QTest::addColumn<VideoStreamInfo>("stream");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        const VideoStreamInfo hd = video(1920, 1080);
        const auto text = [](const char* choice) {
            return ResolutionChoice(QString(choice));
        };
        QTest::newRow("nothing") << ResolutionChoice() << hd << 1920 << 1080;
        QTest::newRow("nothing, no stream")
            << ResolutionChoice() << VideoStreamInfo() << 1280 << 720;
        QTest::newRow("auto") << text(" AUTO ") << hd << 1920 << 1080;
        QTest::newRow("empty") << text("") << hd << 1920 << 1080;
        QTest::newRow("custom") << text("custom") << hd << 1920 << 1080;
        QTest::newRow("id") << text("1280x720") << hd << 1280 << 720;
        QTest::newRow("upper-case X, blanks") << text(" 640X360 ") << hd << 640 << 360;
        QTest::newRow("fractions truncated") << text("1280.9x720.2") << hd << 1280 << 720;
        QTest::newRow("raised to one") << text("0x-5") << hd << 1 << 1;
        QTest::newRow("half not a number") << text("axb") << hd << 1920 << 1080;
        // "inf" reads as a valid floating-point number, so it must be turned away before the
        // conversion to int; the 720 is dropped with it.
        QTest::newRow("infinite half") << text("infx720") << hd << 1920 << 1080;
        QTest::newRow("pair") << ResolutionChoice(std::pair(800, 600)) << hd << 800 << 600;
        QTest::newRow("pair with zero height")
            << ResolutionChoice(std::pair(800, 0)) << hd << 800 << 1080;
        QTest::newRow("pair has no lower bound")
            << ResolutionChoice(std::pair(-4, 2)) << hd << -4 << 2;
    }
    void resolves_resolution() {
        QFETCH(ResolutionChoice, choice);
        QFETCH(VideoStreamInfo, stream);
        QFETCH(int, width);
        QFETCH(int, height);
        QCOMPARE(VideoAnalyzer::_resolve_resolution(choice, stream), std::pair(width, height));
    }

    void resolves_frame_rate_data() {
        QTest::addColumn<FrameRateChoice>("choice");
        QTest::addColumn<double>("stream_fps");
        QTest::addColumn<double>("fps");
        const auto text = [](const char* choice) {
            return FrameRateChoice(QString(choice));
        };
        QTest::newRow("nothing") << FrameRateChoice() << 25.0 << 25.0;
        // A stream rate of 0 means unknown, and 30 is the last resort.
        QTest::newRow("nothing, unknown rate") << FrameRateChoice() << 0.0 << 30.0;
        QTest::newRow("number") << FrameRateChoice(24.0) << 25.0 << 24.0;
        QTest::newRow("zero") << FrameRateChoice(0.0) << 25.0 << 25.0;
        QTest::newRow("auto") << text(" Auto ") << 25.0 << 25.0;
        QTest::newRow("empty") << text("") << 25.0 << 25.0;
        QTest::newRow("text") << text("29.97") << 25.0 << 29.97;
        QTest::newRow("text zero") << text("0") << 25.0 << 25.0;
        // The number in front is not picked out: the whole text must convert, or the stream's 25
        // is used.
        QTest::newRow("text not a number") << text("24 fps") << 25.0 << 25.0;
    }
    void resolves_frame_rate() {
        QFETCH(FrameRateChoice, choice);
        QFETCH(double, stream_fps);
        QFETCH(double, fps);
        QCOMPARE(VideoAnalyzer::_resolve_frame_rate(choice, video(1920, 1080, stream_fps)), fps);
    }

    // The limits count pixels, not width or height, and belong to the lower step: 640x480 is 307
    // 200 pixels and still 1000 kbps, while 307 201 in a single line already gives 2500.
    void base_bitrate_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("kbps");
        QTest::newRow("nothing") << 0 << 0 << 1000;
        QTest::newRow("640x480") << 640 << 480 << 1000;
        QTest::newRow("one pixel more") << 307201 << 1 << 2500;
        QTest::newRow("1280x720") << 1280 << 720 << 2500;
        QTest::newRow("1920x1080") << 1920 << 1080 << 4000;
        QTest::newRow("1920x1080 and a pixel") << 2073601 << 1 << 8000;
        QTest::newRow("2560x1440") << 2560 << 1440 << 8000;
        QTest::newRow("3840x2160") << 3840 << 2160 << 12000;
        // Ten thousand million pixels overflow a 32-bit int, so the product must be formed in a
        // wider type to reach the top step.
        QTest::newRow("product beyond int") << 100000 << 100000 << 12000;
    }
    void base_bitrate() {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, kbps);
        QCOMPARE(VideoAnalyzer::_calculate_base_bitrate(width, height), kbps);
    }

    // An automatic bitrate is the base for the target size x a size factor x a rate factor x a
    // codec factor, cut to whole kbps. The size factor is the square root of the pixel ratio to
    // the source, held between 0.5 and 1.25. The rate factor goes from 0.6 at 15 fps to 1.6 at 60
    // fps here.
    void resolves_video_bitrate_data() {
        QTest::addColumn<int>("given");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<double>("fps");
        QTest::addColumn<QString>("codec");
        QTest::addColumn<int>("kbps");
        QTest::newRow("given") << 2500 << 320 << 180 << 15.0 << "vp9" << 2500;
        QTest::newRow("source size") << 0 << 1920 << 1080 << 30.0 << "h264" << 4000;
        QTest::newRow("720p60 h265") << 0 << 1280 << 720 << 60.0 << "h265" << 2453;
        QTest::newRow("upscaled: resolution factor at 1.25")
            << 0 << 3840 << 2160 << 30.0 << "h264" << 15000;
        // 1000 x 0.5 x 0.6 is already 300, so the vp9 factor cannot take the result lower.
        QTest::newRow("floor of 300") << 0 << 320 << 180 << 15.0 << "vp9" << 300;
    }
    void resolves_video_bitrate() {
        QFETCH(int, given);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(double, fps);
        QFETCH(QString, codec);
        QFETCH(int, kbps);
        QCOMPARE(VideoAnalyzer::_resolve_video_bitrate(given, width, height, fps, codec,
                                                       video(1920, 1080)),
                 kbps);
    }

    // One channel starts from 96 kbps; the other counts tried, including 0 for unknown and 6,
    // start from 192. The codec factor follows and the product is cut, not rounded: opus x 0.92
    // gives 176.64 and 88.32, so 176 and 88.
    void resolves_audio_bitrate_data() {
        QTest::addColumn<int>("given");
        QTest::addColumn<QString>("codec");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("kbps");
        // Both arrays run parallel to the codec list in the loop; an entry added to one needs its
        // partner in the other two.
        const int stereo[] = {192, 201, 176, 182, 207};
        const int mono[] = {96, 100, 88, 91, 103};
        int i = 0;
        for (const char* codec : {"aac", "mp3", "opus", "vorbis", "ac3"}) {
            QTest::addRow("%s stereo", codec) << 0 << codec << 2 << stereo[i];
            QTest::addRow("%s mono", codec) << 0 << codec << 1 << mono[i];
            ++i;
        }
        QTest::newRow("unknown channel count") << 0 << "aac" << 0 << 192;
        QTest::newRow("5.1") << 0 << "ac3" << 6 << 207;
        QTest::newRow("upper-case codec") << 0 << "MP3" << 2 << 201;
        QTest::newRow("codec not in the table") << 0 << "flac" << 2 << 192;
        QTest::newRow("given") << 128 << "opus" << 1 << 128;
    }
    void resolves_audio_bitrate() {
        QFETCH(int, given);
        QFETCH(QString, codec);
        QFETCH(int, channels);
        QFETCH(int, kbps);
        QCOMPARE(VideoAnalyzer::_resolve_audio_bitrate(given, codec, audio(channels)), kbps);
    }

    // The source's 5000 kbps cap the first preset, which would be 4000 x 1.5 = 6000. The others
    // are 1, 0.6, 0.35 and 0.18 times the base of 4000 and stay below the cap. The sizes are for
    // the first container name, mov, with a factor of 1.08: (5000 + 256) x 7500 x 1.08 = 42 573
    // 600.
    void suggests_presets_for_a_1080p_mov() {
        const QualityPresets presets =
            VideoAnalyzer::suggest_quality_presets(input(60, video(1920, 1080), audio(2), 5000000));
        struct Expected {
            const char* key;
            int video_bitrate;
            int audio_bitrate;
            const char* description;
            std::optional<QString> suggested_resolution;
            std::optional<bool> lock_resolution;
            qint64 estimated_size;
        };
        const Expected expected[] = {
            {"high_quality", 5000, 256, "Qualité élevée, taille plus importante", {}, {}, 42573600},
            {"balanced", 4000, 192, "Équilibre qualité/taille", {}, {}, 33955200},
            {"max_compression",
             2400,
             128,
             "Compression maximale, qualité réduite",
             {},
             {},
             20476800},
            {"ultra", 1400, 96, "Ultra léger, qualité très réduite", "480x270", {}, 12117600},
            {"extreme", 720, 64, "Extrême compression, qualité minimale", "320x180", true, 6350400},
        };
        // Must come before the loop, which indexes `expected` by the number of presets: a failed
        // compare returns here.
        QCOMPARE(presets.size(), std::size(expected));
        for (size_t i = 0; i < presets.size(); ++i) {
            const auto& [key, preset] = presets[i];
            QCOMPARE(key, QString(expected[i].key));
            QCOMPARE(preset.video_bitrate, expected[i].video_bitrate);
            QCOMPARE(preset.audio_bitrate, expected[i].audio_bitrate);
            QCOMPARE(preset.description, QString::fromUtf8(expected[i].description));
            QCOMPARE(preset.suggested_resolution, expected[i].suggested_resolution);
            QCOMPARE(preset.lock_resolution, expected[i].lock_resolution);
            QCOMPARE(preset.estimated_size, expected[i].estimated_size);
        }
    }

    // Bitrates follow the pixel count, while the suggested sizes follow the width: 1921x800 has
    // fewer pixels than 1080p and shares its base of 4000, yet gets larger suggested sizes.
    void presets_follow_the_source_data() {
        QTest::addColumn<Input>("info");
        QTest::addColumn<QString>("video_bitrates"); // high_quality ... extreme
        QTest::addColumn<QString>("ultra_size");
        QTest::addColumn<QString>("extreme_size");
        // The base of 1000 gives 350 and 180 for the last two, raised to their floors of 500 and
        // 300. The cap of 400 comes after the floors and so brings the 500 down to 400.
        QTest::newRow("640x480 at 400 kbps: capped below the floors")
            << input(60, video(640, 480), audio(2), 400000) << "400 400 400 400 300"
            << "auto"
            << "auto";
        // 999 bit/s is 0 in whole kbps, which must count as unknown: a cap of 0 would wipe out the
        // bitrates.
        QTest::newRow("below 1000 bit/s: no cap")
            << input(60, video(640, 480), audio(2), 999) << "1500 1000 600 500 300"
            << "auto"
            << "auto";
        // With either side 0 the lowest base applies and "auto" is suggested, even when the other
        // side is large, as in the next row.
        QTest::newRow("width 0") << input(60, video(0, 1080)) << "1500 1000 600 500 300"
                                 << "auto"
                                 << "auto";
        QTest::newRow("height 0") << input(60, video(1920, 0)) << "1500 1000 600 500 300"
                                  << "auto"
                                  << "auto";
        QTest::newRow("720p") << input(60, video(1280, 720)) << "3750 2500 1500 875 450"
                              << "426x240"
                              << "320x180";
        QTest::newRow("wider than 1920") << input(60, video(1921, 800)) << "6000 4000 2400 1400 720"
                                         << "640x360"
                                         << "426x240";
        QTest::newRow("1440p") << input(60, video(2560, 1440)) << "12000 8000 4800 2800 1440"
                               << "640x360"
                               << "426x240";
        QTest::newRow("2160p") << input(60, video(3840, 2160)) << "18000 12000 7200 4200 2160"
                               << "640x360"
                               << "426x240";
        QTest::newRow("just wider than 854")
            << input(60, video(855, 480)) << "3750 2500 1500 875 450"
            << "426x240"
            << "320x180";
        QTest::newRow("854 wide") << input(60, video(854, 480)) << "3750 2500 1500 875 450"
                                  << "auto"
                                  << "auto";
    }
    void presets_follow_the_source() {
        QFETCH(Input, info);
        QFETCH(QString, video_bitrates);
        QFETCH(QString, ultra_size);
        QFETCH(QString, extreme_size);
        const QualityPresets presets = VideoAnalyzer::suggest_quality_presets(info);
        QCOMPARE(::video_bitrates(presets), video_bitrates);
        QCOMPARE(find_preset(presets, "ultra")->suggested_resolution, ultra_size);
        QCOMPARE(find_preset(presets, "extreme")->suggested_resolution, extreme_size);
    }

    void no_presets_without_a_video_stream() {
        QVERIFY(VideoAnalyzer::suggest_quality_presets(Input()).empty());
        const Input sound_only = input(60, std::nullopt);
        QVERIFY(VideoAnalyzer::suggest_quality_presets(sound_only).empty());
        QVERIFY(VideoAnalyzer::estimate_output_size(sound_only, 0, 0) > 0);
    }

    // The estimate of each preset is made for the input's own container and codecs.
    void presets_estimate_for_the_source_container_data() {
        // The container is the first name of the format list, trimmed, or mp4 when that is missing
        // or empty. The audio codec is the stream's own, or aac when there is no audio stream.
        QTest::addColumn<Input>("info");
        QTest::addColumn<QString>("container");
        QTest::addColumn<QString>("audio_codec");
        const VideoStreamInfo hevc = video(1280, 720, 25, "hevc");
        QTest::newRow("first of the names")
            << input(60, hevc, audio(2, "opus"), 0, QString("mov,mp4,m4a")) << "mov"
            << "opus";
        QTest::newRow("blanks around it")
            << input(60, hevc, audio(2), 0, QString(" avi ,x")) << "avi"
            << "aac";
        // The name is passed on as it is, so it gets the 1.05 for containers not in the table, not
        // mkv's 1.03.
        QTest::newRow("Matroska's name is not in the table")
            << input(60, hevc, audio(2), 0, QString("matroska,webm")) << "matroska"
            << "aac";
        QTest::newRow("no format") << input(60, hevc, audio(2), 0, std::nullopt) << "mp4"
                                   << "aac";
        QTest::newRow("empty first name") << input(60, hevc, audio(2), 0, QString(",mov")) << "mp4"
                                          << "aac";
        QTest::newRow("no audio stream") << input(60, hevc, std::nullopt) << "mov"
                                         << "aac";
    }
    void presets_estimate_for_the_source_container() {
        QFETCH(Input, info);
        QFETCH(QString, container);
        QFETCH(QString, audio_codec);
        for (const auto& [key, preset] : VideoAnalyzer::suggest_quality_presets(info)) {
            // Resolution and frame rate are left out because the preset's bitrates count as given
            // ones, which ignore both. A smaller suggested size therefore does not lower the
            // estimate.
            QCOMPARE(preset.estimated_size, VideoAnalyzer::estimate_output_size(
                                                info, preset.video_bitrate, preset.audio_bitrate,
                                                container, "hevc", audio_codec));
        }
    }
};

QTEST_GUILESS_MAIN(TestEstimate)
#include "test_estimate.moc"
