// Real conversions of the kinds of video people have (phone clips, 4:4:4 and 10-bit masters,
// anamorphic DVDs with 5.1 sound, films with subtitles), checked with ffprobe; and re-runs that
// stop or fail over an earlier output.

#include "core/conversion_worker.h"
#include "core/process_runner.h"
#include "test_media.h"
#include "worker_reports.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <nlohmann/json.hpp>

// Builds a set of small source videos with ffmpeg once, before the first test, and converts them
// through ConversionWorker into folders under one temporary directory. The sources are shared by
// the tests through a map from a short key to a path, so a test must leave them unchanged. For
// picture and stream checks, describe() reduces an output to one line of text, which lets a data
// table hold a whole expectation as a string. Other tests look at the worker's reports and at the
// files left in the folder. The metatype declaration lets ConversionParams be a column of such a
// table.
Q_DECLARE_METATYPE(ConversionParams)

namespace {

using json = nlohmann::json;

// These are output options, so they have to follow the inputs in the argument lists they are
// joined to.
const QStringList TINY_X264 = {"-c:v", "libx264", "-preset", "ultrafast"};

// A missing field and one that isn't a string both give "-", so describe() needs no checks of its
// own. This is where "trc=-" comes from in the expected lines of sources that carry no transfer.
QString text_of(const json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        return QStringLiteral("-");
    return QString::fromStdString(found->get<std::string>());
}

// Takes the first side data entry that has a rotation. "none" is kept apart from "0", so an output
// that still carries a rotation entry with angle zero doesn't pass for one without any.
QString rotation_of(const json& stream) {
    const auto side_data = stream.find("side_data_list");
    if (side_data != stream.end())
        for (const json& entry : *side_data)
            if (entry.contains("rotation"))
                return QString::number(entry.at("rotation").get<int>());
    return QStringLiteral("none");
}

// One line per output: the picture's codec, pixel format, size, pixel and display aspect,
// rotation, transfer and codec tag, then every stream as type:codec (audio with its layout).
QString describe(const QString& path) {
    // With "-v error" the error stream holds just ffprobe's complaints, which become the text
    // returned for an unreadable file.
    const ProcessResult probe =
        run_process("ffprobe", {"-v", "error", "-print_format", "json", "-show_streams",
                                ffmpeg_file_argument(path)});
    // An unreadable output is returned as text instead of failing here, so the caller's comparison
    // prints ffprobe's message next to the expected line.
    if (!probe.succeeded())
        return QStringLiteral("unreadable: ") + probe.standard_error;
    const json document = json::parse(probe.standard_output.toStdString());
    QString picture;
    QStringList streams;
    for (const json& stream : document.at("streams")) {
        const QString type = text_of(stream, "codec_type");
        QString entry = type + u':' + text_of(stream, "codec_name");
        // The layout shows what became of the channels: "audio:aac(5.1)" and "audio:aac(stereo)"
        // are different results for the same codec.
        if (type == QLatin1String("audio"))
            entry += u'(' + text_of(stream, "channel_layout") + u')';
        streams << entry;
        // An empty picture means that no video stream has been seen yet, so the first one fills
        // it. Later video streams, such as a cover kept by mistake, still show in the stream list.
        // The arg() calls fill the lowest markers left, so their order has to match %1 to %9.
        if (type == QLatin1String("video") && picture.isEmpty())
            picture =
                QStringLiteral("%1 %2 %3x%4 sar=%5 dar=%6 rot=%7 trc=%8 tag=%9")
                    .arg(text_of(stream, "codec_name"), text_of(stream, "pix_fmt"))
                    .arg(stream.value("width", 0))
                    .arg(stream.value("height", 0))
                    .arg(text_of(stream, "sample_aspect_ratio"),
                         text_of(stream, "display_aspect_ratio"), rotation_of(stream),
                         text_of(stream, "color_transfer"), text_of(stream, "codec_tag_string"));
    }
    return picture + QStringLiteral(" | ") + streams.join(u' ');
}

// Settings shared by the tests, which vary the encoders and the resolution. The GPU is off, so
// that the expected lines don't depend on the machine's graphics hardware. The duration isn't set
// here: tests that check how much was converted set it themselves.
ConversionParams params_for(const QString& encoder, const QString& audio_encoder,
                            const QString& resolution) {
    ConversionParams params;
    params.encoder = encoder;
    params.audio_codec = audio_encoder;
    params.video_bitrate = 400;
    params.audio_bitrate = 96;
    params.resolution = resolution;
    params.frame_rate = QStringLiteral("auto");
    params.use_gpu = false;
    params.threads = 2;
    params.preset = QStringLiteral("ultrafast");
    return params;
}

// A file that can't be opened reads as empty, so a vanished output differs from the non-empty
// bytes it is compared with and the test fails.
QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Qt Test runs initTestCase() first, then the other slots in the order of declaration. A slot with
// a matching _data slot runs once per row. If initTestCase() fails, the other tests don't run, so
// they can rely on the sources being there.
class TestWorkerOutputs : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // Filled in initTestCase() and just read afterwards.
    QMap<QString, QString> sources;

    // value() returns an empty string for an unknown key and adds nothing to the map, so a
    // misspelt key in a row reaches the worker as an empty path.
    QString source_path(const QString& name) const { return sources.value(name); }

    // A folder of its own for each run, so that a partial file left behind would show.
    QString run_folder(const QString& name) const {
        // The name is often a row's tag, so tags must differ between tests too. Two runs sharing a
        // folder would see each other's files, and the comparisons of the folder's file list would
        // fail.
        const QString folder = dir.filePath("runs/" + name);
        QDir().mkpath(folder);
        return folder;
    }

private slots:
    void initTestCase() {
        VTQ_REQUIRE_FFMPEG();
        QVERIFY(dir.isValid());
        // Kept as text because it is pasted into filter descriptions. At 25 frames per second, 0.4
        // s makes ten frames, enough to check the format while the conversions stay short.
        const QString seconds = QStringLiteral("0.4");
        // A phone held upright: HEVC 10-bit PQ in BT.2020, stored 320x180 and turned a quarter.
        sources["phone"] = make_media(dir.path(), "phone.mov",
                                      {"-f",
                                       "lavfi",
                                       "-i",
                                       "testsrc2=size=320x180:rate=25:duration=" + seconds,
                                       "-f",
                                       "lavfi",
                                       "-i",
                                       "sine=sample_rate=48000:duration=" + seconds,
                                       "-c:v",
                                       "libx265",
                                       "-preset",
                                       "ultrafast",
                                       "-x265-params",
                                       "log-level=error",
                                       "-pix_fmt",
                                       "yuv420p10le",
                                       "-color_primaries",
                                       "bt2020",
                                       "-color_trc",
                                       "smpte2084",
                                       "-colorspace",
                                       "bt2020nc",
                                       "-c:a",
                                       "aac"});
        // The rotation is set on the finished file, so the stored picture stays 320x180 while
        // players show 180x320. The outputs are expected to be really upright, with no rotation
        // left in them.
        QVERIFY(set_display_rotation(sources["phone"], -90));
        // This source has no sound, although its rows name an audio encoder. Their expected lines
        // therefore list a video stream and nothing else.
        sources["444"] = make_media(
            dir.path(), "master444.mp4",
            QStringList{"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=" + seconds} +
                TINY_X264 + QStringList{"-pix_fmt", "yuv444p"});
        // A PAL DVD: 720x576 with 16:9 pixels and 5.1(side) AC-3.
        sources["dvd"] = make_media(dir.path(), "dvd.mkv",
                                    QStringList{"-f", "lavfi", "-i",
                                                "testsrc2=size=720x576:rate=25:duration=" + seconds,
                                                "-f", "lavfi", "-i",
                                                "sine=sample_rate=48000:duration=" + seconds +
                                                    ",aformat=channel_layouts=5.1(side)",
                                                "-vf", "setsar=64/45"} +
                                        TINY_X264 + QStringList{"-c:a", "ac3"});
        // A plain file with square pixels and one mono track. Tests about file names, folders and
        // replaced outputs use it as well, since its picture poses no difficulty of its own.
        sources["4:3"] = make_media(dir.path(), "old.mp4",
                                    QStringList{"-f", "lavfi", "-i",
                                                "testsrc2=size=320x240:rate=25:duration=" + seconds,
                                                "-f", "lavfi", "-i", "sine=duration=" + seconds} +
                                        TINY_X264 + QStringList{"-c:a", "aac"});
        // A film with two text subtitle tracks, SubRip and ASS.
        const QString srt = dir.filePath("film.srt");
        QFile subtitles(srt);
        QVERIFY(subtitles.open(QIODevice::WriteOnly));
        subtitles.write("1\n00:00:00,000 --> 00:00:00,300\nBonjour\n");
        // Closing flushes the text to disk before ffmpeg reads it.
        subtitles.close();
        // The same SubRip file is opened twice, as inputs 2 and 3, to get two tracks. The explicit
        // maps are needed because ffmpeg by default picks one subtitle stream at most.
        sources["film"] = make_media(
            dir.path(), "film.mkv",
            QStringList{
                "-f",   "lavfi", "-i",   "testsrc2=size=320x180:rate=25:duration=" + seconds,
                "-f",   "lavfi", "-i",   "sine=duration=" + seconds,
                "-i",   srt,     "-i",   srt,
                "-map", "0",     "-map", "1",
                "-map", "2",     "-map", "3"} +
                TINY_X264 + QStringList{"-c:a", "aac", "-c:s:0", "srt", "-c:s:1", "ass"});
        // A cover picture stored before the picture itself, as some taggers write it.
        sources["cover"] = make_media(
            dir.path(), "covered.mp4",
            QStringList{"-f", "lavfi", "-i", "color=c=red:s=300x300:d=0.04", "-f", "lavfi", "-i",
                        "testsrc2=size=640x360:rate=25:duration=" + seconds, "-f", "lavfi", "-i",
                        "sine=duration=" + seconds, "-map", "0", "-map", "1", "-map", "2"} +
                TINY_X264 +
                QStringList{"-c:v:0", "png", "-disposition:v:0", "attached_pic", "-c:a", "aac"});
        // The order of the maps isn't enough: the MP4 muxer stores an attached picture as metadata
        // and not as a track, so the finished file has to be altered.
        QVERIFY(move_cover_first(sources["cover"]));
        // Sound in a sample description no decoder knows.
        sources["odd sound"] = make_media(
            dir.path(), "odd_sound.mp4",
            QStringList{"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=" + seconds,
                        "-f", "lavfi", "-i", "sine=duration=" + seconds} +
                TINY_X264 + QStringList{"-c:a", "aac"});
        // Each replacement is as long as the name it replaces, four bytes for four, so the box
        // sizes and sample offsets in the file stay valid and the picture can still be read.
        QVERIFY(replace_in_file(sources["odd sound"], {{"mp4a", "zzz4"}, {"esds", "zzds"}}));
        // Slow motion from a phone: a 120 fps stream holding three frames of every ten.
        sources["vfr"] = make_media(
            dir.path(), "slowmo.mp4",
            QStringList{"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=120:duration=0.5", "-vf",
                        "select='lt(mod(n\\,10)\\,3)'", "-fps_mode", "vfr"} +
                TINY_X264);
        // An MP4 with its index at the front, cut in half: ffmpeg converts what is there and
        // exits with 0.
        sources["cut"] =
            make_media(dir.path(), "cut.mp4",
                       QStringList{"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=3",
                                   "-f", "lavfi", "-i", "sine=duration=3"} +
                           TINY_X264 + QStringList{"-c:a", "aac", "-movflags", "+faststart"});
        {
            // With the index at the front, cutting the tail removes media data but leaves an index
            // that still announces 3 seconds. The inner block closes the file before a test uses
            // it.
            QFile cut(sources["cut"]);
            QVERIFY(cut.open(QIODevice::ReadWrite) && cut.resize(cut.size() / 2));
        }
        // The source for the run that gets stopped. It has to keep the encoder busy until the test
        // has seen the partial file and called stop().
        ClipSpec longer;
        longer.seconds = 10;
        longer.size = QStringLiteral("640x360");
        sources["long"] = make_clip(dir.path(), "long.mp4", longer);
        // Checks all the sources in one place, so that a file that couldn't be made fails here and
        // not later as a puzzling conversion error.
        for (const QString& path : std::as_const(sources))
            QVERIFY(!path.isEmpty());
    }

    void outputs_play_everywhere_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("container");
        QTest::addColumn<ConversionParams>("params");
        QTest::addColumn<QString>("expected");

        // The 640x360 box is turned to suit an upright picture: 180x320 doubles to 360x640. The
        // line also shows 10-bit PQ becoming 8-bit bt709, and the hvc1 tag, which Apple players
        // need to accept HEVC in MP4.
        QTest::newRow("phone to mp4 h265 360p")
            << "phone"
            << "mp4" << params_for("libx265", "aac", "640x360")
            << "hevc yuv420p 360x640 sar=1:1 dar=9:16 rot=none trc=bt709 tag=hvc1 | "
               "video:hevc audio:aac(mono)";
        // With "auto" the size is the one shown on screen, 180x320, not the stored 320x180.
        QTest::newRow("phone to mov h264 auto")
            << "phone"
            << "mov" << params_for("libx264", "aac", "auto")
            << "h264 yuv420p 180x320 sar=1:1 dar=9:16 rot=none trc=bt709 tag=avc1 | "
               "video:h264 audio:aac(mono)";
        // WebM and Matroska have no such codec tag, so ffprobe prints four zero bytes.
        QTest::newRow("phone to webm auto")
            << "phone"
            << "webm" << params_for("libvpx-vp9", "libopus", "auto")
            << "vp9 yuv420p 180x320 sar=1:1 dar=9:16 rot=none trc=bt709 tag=[0][0][0][0] | "
               "video:vp9 audio:opus(mono)";
        // 4:4:4 has to come out as 4:2:0, since many players and hardware decoders can't show
        // H.264 in 4:4:4.
        QTest::newRow("4:4:4 to mp4 h264")
            << "444"
            << "mp4" << params_for("libx264", "aac", "auto")
            << "h264 yuv420p 320x240 sar=1:1 dar=4:3 rot=none trc=- tag=avc1 | video:h264";
        QTest::newRow("4:4:4 to mkv h265")
            << "444"
            << "mkv" << params_for("libx265", "aac", "auto")
            << "hevc yuv420p 320x240 sar=1:1 dar=4:3 rot=none trc=- tag=[0][0][0][0] | "
               "video:hevc";
        // The pixels become square by widening the picture: 720 * 64 / 45 = 1024, at an unchanged
        // height of 576.
        QTest::newRow("dvd to webm auto, 5.1 opus")
            << "dvd"
            << "webm" << params_for("libvpx-vp9", "libopus", "auto")
            << "vp9 yuv420p 1024x576 sar=1:1 dar=16:9 rot=none trc=- tag=[0][0][0][0] | "
               "video:vp9 audio:opus(5.1)";
        // The shape shown on screen is what gets fitted: 1024x576 times 0.625 is exactly 640x360.
        // Working from the stored 720x576 would give a narrower picture.
        QTest::newRow("dvd to mp4 360p, 5.1 aac")
            << "dvd"
            << "mp4" << params_for("libx264", "aac", "640x360")
            << "h264 yuv420p 640x360 sar=1:1 dar=16:9 rot=none trc=- tag=avc1 | "
               "video:h264 audio:aac(5.1)";
        // MP3 holds two channels at most here, so the 5.1 sound has to be mixed down to stereo.
        QTest::newRow("dvd to avi mp3 stereo")
            << "dvd"
            << "avi" << params_for("mpeg4", "libmp3lame", "480x270")
            << "mpeg4 yuv420p 480x270 sar=1:1 dar=16:9 rot=none trc=- tag=FMP4 | "
               "video:mpeg4 audio:mp3(stereo)";
        // 1024x576 fitted to a width of 426 would be 239.6 high, and 4:2:0 needs even sizes, so it
        // becomes 240. That small rounding is why the aspect reads 71:40 (426:240) and not 16:9.
        QTest::newRow("dvd to mkv vorbis")
            << "dvd"
            << "mkv" << params_for("libx264", "libvorbis", "426x240")
            << "h264 yuv420p 426x240 sar=1:1 dar=71:40 rot=none trc=- tag=[0][0][0][0] | "
               "video:h264 audio:vorbis(5.1)";
        // The resolution is a box to fit into, not a size to fill: the height limits the scale to
        // 3, so 320x240 becomes 960x720 with no bars and no stretching.
        QTest::newRow("4:3 at 1280x720")
            << "4:3"
            << "mp4" << params_for("libx264", "aac", "1280x720")
            << "h264 yuv420p 960x720 sar=1:1 dar=4:3 rot=none trc=- tag=avc1 | "
               "video:h264 audio:aac(mono)";
        // The box turns to landscape to suit the picture, giving the same 960x720 as above. Taken
        // as it stands, a box 720 wide would give 720x540.
        QTest::newRow("4:3 in a portrait box")
            << "4:3"
            << "mov" << params_for("libx264", "ac3", "720x1280")
            << "h264 yuv420p 960x720 sar=1:1 dar=4:3 rot=none trc=- tag=avc1 | "
               "video:h264 audio:ac3(mono)";
        // MP4 can't carry SubRip or ASS as they are, so both tracks are expected as mov_text.
        QTest::newRow("film to mp4: mov_text")
            << "film"
            << "mp4" << params_for("libx264", "aac", "auto")
            << "h264 yuv420p 320x180 sar=1:1 dar=16:9 rot=none trc=- tag=avc1 | "
               "video:h264 audio:aac(mono) subtitle:mov_text subtitle:mov_text";
        QTest::newRow("film to webm: webvtt")
            << "film"
            << "webm" << params_for("libvpx-vp9", "libvorbis", "auto")
            << "vp9 yuv420p 320x180 sar=1:1 dar=16:9 rot=none trc=- tag=[0][0][0][0] | "
               "video:vp9 audio:vorbis(mono) subtitle:webvtt subtitle:webvtt";
        QTest::newRow("film to mkv: kept as they are")
            << "film"
            << "mkv" << params_for("libx264", "ac3", "auto")
            << "h264 yuv420p 320x180 sar=1:1 dar=16:9 rot=none trc=- tag=[0][0][0][0] | "
               "video:h264 audio:ac3(mono) subtitle:subrip subtitle:ass";
        // Both subtitle tracks are left out for AVI, and the conversion must still succeed without
        // an error.
        QTest::newRow("film to avi: none")
            << "film"
            << "avi" << params_for("libx264", "libmp3lame", "auto")
            << "h264 yuv420p 320x180 sar=1:1 dar=16:9 rot=none trc=- tag=H264 | "
               "video:h264 audio:mp3(mono)";
        // The cover is a square of 300x300, so a 16:9 result proves that the film was chosen and
        // not the first video stream. The single video entry shows that the cover was left out.
        QTest::newRow("cover first, at 1280x720")
            << "cover"
            << "mp4" << params_for("libx264", "aac", "1280x720")
            << "h264 yuv420p 1280x720 sar=1:1 dar=16:9 rot=none trc=- tag=avc1 | "
               "video:h264 audio:aac(mono)";
        // The unreadable sound must not fail the conversion: the picture is converted alone.
        QTest::newRow("sound no decoder knows, left out")
            << "odd sound"
            << "mp4" << params_for("libx264", "aac", "auto")
            << "h264 yuv420p 320x240 sar=1:1 dar=4:3 rot=none trc=- tag=avc1 | video:h264";
    }
    void outputs_play_everywhere() {
        QFETCH(QString, source);
        QFETCH(QString, container);
        QFETCH(ConversionParams, params);
        QFETCH(QString, expected);
        const QString folder = run_folder(QTest::currentDataTag());
        const QString output = QDir(folder).filePath("out." + container);
        ConversionWorker worker(source_path(source), output, params);
        const Reports reports = run_to_end(worker);
        // Checked first, so that a failed conversion shows the worker's own message and not just a
        // mismatch further down.
        QVERIFY2(reports.errors.isEmpty(), qPrintable(reports.errors.value(0)));
        QCOMPARE(*reports.completion, std::make_pair(true, output));
        QCOMPARE(describe(output), expected);
        // The output must be the sole file left, which also catches a partial file that wasn't
        // renamed or removed.
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{"out." + container});
    }

    // With the frame rate kept, every frame keeps its time: none added, none dropped, and the
    // output decodes without timestamp complaints.
    void variable_frame_rate_keeps_its_frames_data() {
        QTest::addColumn<QString>("container");
        QTest::addColumn<QString>("encoder");
        QTest::addColumn<QString>("audio");
        QTest::newRow("mp4") << "mp4"
                             << "libx264"
                             << "aac";
        QTest::newRow("mov") << "mov"
                             << "libx265"
                             << "aac";
        QTest::newRow("mkv") << "mkv"
                             << "libx264"
                             << "aac";
        QTest::newRow("webm") << "webm"
                              << "libvpx-vp9"
                              << "libopus";
        // AVI stores a fixed frame rate and no time for each frame, so uneven gaps are harder to
        // keep there. Two encoders are tried with it.
        QTest::newRow("avi h264") << "avi"
                                  << "libx264"
                                  << "libmp3lame";
        QTest::newRow("avi mpeg4") << "avi"
                                   << "mpeg4"
                                   << "libmp3lame";
    }
    void variable_frame_rate_keeps_its_frames() {
        QFETCH(QString, container);
        QFETCH(QString, encoder);
        QFETCH(QString, audio);
        const QString output =
            QDir(run_folder(QTest::currentDataTag())).filePath("out." + container);
        ConversionWorker worker(source_path("vfr"), output, params_for(encoder, audio, "auto"));
        const Reports reports = run_to_end(worker);
        QVERIFY2(reports.errors.isEmpty(), qPrintable(reports.errors.value(0)));
        // Decodes the stream and counts the frames that come out, instead of trusting a number in
        // the header. If ffprobe fails, the empty text converts to 0.
        const auto frames = [](const QString& path) {
            const ProcessResult count =
                run_process("ffprobe", {"-v", "error", "-count_frames", "-select_streams", "v:0",
                                        "-show_entries", "stream=nb_read_frames", "-of", "csv=p=0",
                                        ffmpeg_file_argument(path)});
            return count.standard_output.trimmed().toInt();
        };
        const int source_frames = frames(source_path("vfr"));
        // Guards the comparison below, since two failed counts would both be 0 and compare equal.
        // The source has 60 frames at 120 fps and keeps 3 of every 10, so 18 are expected.
        QVERIFY(source_frames > 10);
        QCOMPARE(frames(output), source_frames);
        // Decodes the whole output and throws the result away, to collect ffmpeg's warnings. The
        // fragment "monoton" matches its complaints about timestamps that don't increase, whatever
        // the ending of the word.
        const ProcessResult decoded = run_process(
            "ffmpeg", {"-v", "warning", "-i", ffmpeg_file_argument(output), "-f", "null", "-"});
        QVERIFY(decoded.succeeded());
        QVERIFY2(!decoded.standard_error.contains("monoton"), qPrintable(decoded.standard_error));
    }

    void rerun_keeps_the_earlier_output_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("stopped") << "stopped";
        QTest::newRow("failed") << "failed";
    }
    void rerun_keeps_the_earlier_output() {
        QFETCH(QString, how);
        const QString folder = run_folder("rerun-" + how);
        const QString output = QDir(folder).filePath("clip_converted.mkv");
        // Text that no conversion could produce, so that comparing bytes at the end reveals any
        // write to the output.
        const QByteArray earlier = "the finished file of an earlier run";
        QFile file(output);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(earlier), earlier.size());
        file.close();

        QString input = source_path("long");
        // 4096 bytes of "x" are no known container, so ffmpeg can't open the input. The file lies
        // in the run's own folder, which is why it is taken out of the list at the end.
        if (how == QLatin1String("failed")) {
            input = QDir(folder).filePath("broken.mp4");
            QFile broken(input);
            QVERIFY(broken.open(QIODevice::WriteOnly));
            broken.write(QByteArray(4096, 'x'));
        }
        ConversionParams params = params_for("libx264", "aac", "auto");
        params.preset = QStringLiteral("veryslow"); // long enough to be stopped in the middle
        params.threads = 1;
        ConversionWorker worker(input, output, params);
        QObject receiver;
        Reports reports;
        // Connected before start(), otherwise an early report from the worker could be missed.
        record(worker, receiver, reports);
        worker.start();
        // Two files means the earlier output plus the partial one, so the stop really falls in the
        // middle of writing.
        if (how == QLatin1String("stopped")) {
            // Stopped once ffmpeg has started writing its file.
            QTRY_VERIFY_WITH_TIMEOUT(QDir(folder).entryList(QDir::Files).size() == 2, 20000);
            worker.stop();
        }
        QVERIFY(worker.wait(20000));
        // wait() blocks this thread without running its event loop. Reports queued from the
        // worker's thread are delivered here, before the checks read them.
        QCoreApplication::processEvents();
        QVERIFY(reports.completion);
        QCOMPARE(reports.completion->first, false);
        // Stopping is the user's choice and must report no error, while the broken input must
        // report at least one. Both count as not completed.
        QCOMPARE(reports.errors.isEmpty(), how == QLatin1String("stopped"));
        QCOMPARE(contents(output), earlier);
        QStringList left = QDir(folder).entryList(QDir::Files);
        left.removeAll("broken.mp4");
        QCOMPARE(left, QStringList{"clip_converted.mkv"});
    }

    // The counterpart of the test above: a run that succeeds must take the place of the earlier
    // file. That file is seven bytes of text, so a readable H.264 picture can come only from the
    // new run.
    void rerun_replaces_the_earlier_output() {
        const QString folder = run_folder("rerun-success");
        const QString output = QDir(folder).filePath("clip_converted.mp4");
        QFile file(output);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("earlier");
        file.close();
        ConversionWorker worker(source_path("4:3"), output, params_for("libx264", "aac", "auto"));
        const Reports reports = run_to_end(worker);
        QCOMPARE(*reports.completion, std::make_pair(true, output));
        QVERIFY(describe(output).startsWith("h264 yuv420p 320x240"));
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{"clip_converted.mp4"});
    }

    void a_source_cut_short_is_converted_and_said_to_be_damaged() {
        const QString folder = run_folder("cut");
        const QString output = QDir(folder).filePath("cut_converted.mp4");
        ConversionParams params = params_for("libx264", "aac", "auto");
        params.duration = 3.0; // what the probe reads in the intact index
        ConversionWorker worker(source_path("cut"), output, params);
        const Reports reports = run_to_end(worker);
        // Damage in the source isn't a failure: the run succeeds, and converted_seconds being set
        // is what tells it from a plain success.
        QVERIFY(reports.outcome && reports.outcome->succeeded());
        QVERIFY(reports.outcome->converted_seconds);
        // Half the bytes of a 3 second file is about 1.5 s, but bytes aren't spread evenly over
        // time, so the limits are wide.
        QVERIFY2(*reports.outcome->converted_seconds > 0.5 &&
                     *reports.outcome->converted_seconds < 2.5,
                 qPrintable(QString::number(*reports.outcome->converted_seconds)));
        QCOMPARE(reports.outcome->source_seconds, 3.0);
        QVERIFY(QFileInfo(output).isFile()); // what could be read is kept
    }

    // Guards against false alarms: when the output is as long as the source's 0.4 s,
    // converted_seconds must stay unset, or sound files would be called damaged.
    void a_complete_output_is_a_plain_success() {
        const QString output = QDir(run_folder("complete")).filePath("old_converted.mp4");
        ConversionParams params = params_for("libx264", "aac", "auto");
        params.duration = 0.4;
        ConversionWorker worker(source_path("4:3"), output, params);
        const Reports reports = run_to_end(worker);
        QVERIFY(reports.outcome && reports.outcome->succeeded());
        QVERIFY(!reports.outcome->converted_seconds);
    }

    // The partial file adds some 20 characters to the name: a target name near the limit still
    // converts, one beyond it fails with that cause before ffmpeg starts.
    void names_at_the_file_systems_limit_data() {
        QTest::addColumn<int>("stem_length");
        QTest::addColumn<bool>("converts");
        // ".mp4" adds 4 to the stem: 241 makes 245, 251 makes 255 and 252 makes 256, with 255 the
        // usual limit for one name. At 245 the target fits, but 20 more characters would not, so
        // the partial file's name can't simply be the full name plus an addition.
        QTest::newRow("245 bytes in all") << 241 << true;
        QTest::newRow("255 bytes in all") << 251 << true;
        QTest::newRow("256 bytes in all") << 252 << false;
    }
    void names_at_the_file_systems_limit() {
        QFETCH(int, stem_length);
        QFETCH(bool, converts);
        const QString folder = run_folder(QTest::currentDataTag());
        // The letter n takes one byte in UTF-8, so the number of characters equals the number of
        // bytes that the limit counts.
        const QString output = QDir(folder).filePath(QString(stem_length, u'n') + ".mp4");
        ConversionWorker worker(source_path("4:3"), output, params_for("libx264", "aac", "auto"));
        const Reports reports = run_to_end(worker);
        QVERIFY(reports.outcome);
        QCOMPARE(reports.outcome->succeeded(), converts);
        if (!converts)
            QCOMPARE(reports.outcome->cause, FailureCause::NameTooLong);
        // A refused name must leave the folder empty, with no partial file in it.
        QCOMPARE(QDir(folder).entryList(QDir::Files),
                 converts ? QStringList{QFileInfo(output).fileName()} : QStringList{});
    }

    void a_folder_in_the_target_place_is_left_alone() {
        const QString folder = run_folder("folder-target");
        const QString output = QDir(folder).filePath("clip_converted.mp4");
        // The folder has something inside it, so the test can tell whether it was removed or
        // replaced.
        QVERIFY(QDir().mkpath(output + "/inside"));
        ConversionWorker worker(source_path("4:3"), output, params_for("libx264", "aac", "auto"));
        const Reports reports = run_to_end(worker);
        QCOMPARE(reports.errors.size(), 1);
        // The message has to name the path, so that the user knows which folder is in the way.
        QVERIFY2(reports.errors.first().contains(output), qPrintable(reports.errors.first()));
        QVERIFY(QFileInfo(output + "/inside").isDir());
        // entryList() with QDir::Files skips the target folder itself, so an empty list means that
        // no partial file remains.
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{});
    }
};

// Creates a QCoreApplication, so the tests run without a display yet have the event handling that
// the worker's reports need. The moc file is included below because the Q_OBJECT class is defined
// in this .cpp and not in a header.
QTEST_GUILESS_MAIN(TestWorkerOutputs)
#include "test_worker_outputs.moc"
