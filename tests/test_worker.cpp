#include "core/conversion_worker.h"
#include "core/process_runner.h"
#include "test_media.h"
#include "worker_reports.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <climits>
#include <mutex>

// Lets ConversionParams travel through QVariant, which addColumn and QFETCH need. It has to stand
// at global scope, outside the unnamed namespace below.
Q_DECLARE_METATYPE(ConversionParams)

namespace {

// Settings for a quick software encode. The duration is the clip's length in seconds, against
// which the percentage is worked out; the default 0 means unknown, and progress then stays at 0 %.
ConversionParams software_params(double duration = 0) {
    ConversionParams params;
    params.encoder = QStringLiteral("libx264");
    params.audio_codec = QStringLiteral("aac");
    params.preset = QStringLiteral("ultrafast");
    params.threads = 2;
    params.duration = duration;
    return params;
}

// How a crash's status reads: minus the signal on Linux (SIGSEGV), the system's status on
// Windows (an access violation).
#ifdef Q_OS_WIN
const QString CRASH_STATUS_MESSAGE = QStringLiteral("FFmpeg a retourné le code -1073741819.");
#else
const QString CRASH_STATUS_MESSAGE = QStringLiteral("FFmpeg a retourné le code -11.");
#endif

// ffmpeg processes that this test started and that are still there (zombies included).
int own_ffmpeg_children() {
    int count = 0;
    // Each process has a numbered directory here, and a dead one keeps its entry until its parent
    // has waited for it. Where there is no /proc the list is empty and the count is 0.
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& entry : entries) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        // Many entries are not processes, and a process may end between the listing and this open;
        // both are passed over.
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromLatin1(stat.readAll());
        // pid (comm) state ppid ...
        const qsizetype close = text.lastIndexOf(u')');
        // The name in parentheses may itself hold spaces or parentheses, so the split starts after
        // the last one. "123 (ffmpeg) S 45 ..." leaves "S 45 ...", so field 0 is the state and
        // field 1 the parent's pid.
        const QStringList fields = text.mid(close + 2).split(u' ');
        if (text.contains(QStringLiteral("(ffmpeg)")) && fields.size() > 1 &&
            fields.at(1).toLongLong() == QCoreApplication::applicationPid())
            ++count;
    }
    return count;
}

} // namespace

// Qt Test pairs each slot with the one of the same name ending in _data, which fills its table,
// and runs the slot once for each row. The slots share one object and its directory, so a new test
// needs output names of its own.
class TestWorker : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString short_clip; // 1 s, tiny
    QString long_clip;  // long enough to report progress several times

private slots:
    // Runs once before the other slots, so both clips exist by the time a test needs them. Tests
    // must leave the clips as they are, since later ones read them again.
    void initTestCase() {
        VTQ_REQUIRE_FFMPEG();
        QVERIFY(dir.isValid());
        ClipSpec tiny;
        tiny.size = QStringLiteral("64x48");
        short_clip = make_clip(dir.path(), "short.mp4", tiny);
        ClipSpec longer;
        // The tests that convert this clip pass 12.0 as the duration; change both together, or the
        // percentages no longer fit the clip.
        longer.seconds = 12;
        longer.size = QStringLiteral("640x360");
        long_clip = make_clip(dir.path(), "long.mp4", longer);
    }

    // Each row gives the complete argument list in its exact order. The order matters to ffmpeg:
    // options before -i apply to the input, such as -hwaccel, and those after it to the output.
    void command_line_data() {
        QTest::addColumn<ConversionParams>("params");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QStringList>("expected");

        // Bitrates are in kbit/s, so 2500 becomes "2500k". The "auto" frame rate becomes -fps_mode
        // vfr and 0 threads gives no -threads. The preset is set on purpose: the expected list has
        // no -preset for this encoder.
        ConversionParams nvenc;
        nvenc.encoder = "h264_nvenc";
        nvenc.audio_codec = "aac";
        nvenc.video_bitrate = 2500;
        nvenc.audio_bitrate = 192;
        nvenc.resolution = "1280x720";
        nvenc.frame_rate = "auto";
        nvenc.use_gpu = true;
        nvenc.threads = 0;
        nvenc.preset = "medium";
        // Without a probe of the input (here: no such file), the command maps the first video
        // and audio streams, leaves subtitles out and lets ffmpeg fit the picture in the box.
        const QStringList maps = {"-map", "0:V:0?", "-map", "0:a:0?"};
        // The box is a limit, not a target shape: the picture keeps its proportions and gets even
        // sides, and setsar=1 makes its pixels square. The pixel format is appended to the same
        // filter chain.
        const QString fit = "scale=1280:720:force_original_aspect_ratio=decrease:"
                            "force_divisible_by=2,setsar=1";
        // The channel layouts accepted for AAC; the filter converts the sound to one of them if it
        // has another. Rows with other codecs expect lists of their own.
        const QString aac_layouts = "aformat=channel_layouts=mono|stereo|3.0|4.0|quad|5.0|5.1|7.1";
        QTest::newRow("hardware encoder")
            << nvenc << "in.mov"
            << "out.mp4"
            << QStringList{"ffmpeg", "-hide_banner", "-y",         "-hwaccel",
                           "cuda",   "-i",           "file:in.mov"} +
                   maps + QStringList{"-c:v",      "h264_nvenc",  "-b:v",
                                      "2500k",     "-vf",         fit + ",format=nv12",
                                      "-fps_mode", "vfr",         "-c:a",
                                      "aac",       "-b:a",        "192k",
                                      "-af",       aac_layouts,   "-progress",
                                      "pipe:1",    "file:out.mp4"};

        // Starts from the hardware row, so the bitrates and the preset carry over. What changes is
        // the point: no -hwaccel, yuv420p instead of nv12, no scaling for "auto", a fixed "30"
        // giving -r instead of -fps_mode, and now both -preset and -threads.
        ConversionParams x264 = nvenc;
        x264.encoder = "libx264";
        x264.use_gpu = false;
        x264.resolution = "auto";
        x264.frame_rate = "30";
        x264.threads = 7;
        QTest::newRow("software encoder")
            << x264 << "in.mov"
            << "out.mp4"
            << QStringList{"ffmpeg", "-hide_banner", "-y", "-i", "file:in.mov"} + maps +
                   QStringList{"-c:v",           "libx264",  "-b:v", "2500k",     "-vf",
                               "format=yuv420p", "-r",       "30",   "-c:a",      "aac",
                               "-b:a",           "192k",     "-af",  aac_layouts, "-preset",
                               "medium",         "-threads", "7",    "-progress", "pipe:1",
                               "file:out.mp4"};

        // Default parameters must still give a full command, with libx264 and aac filled in and no
        // bitrates. No -preset is expected here, although the libx264rgb row further down, which
        // leaves the preset unset as well, expects -preset medium.
        QTest::newRow("nothing given")
            << ConversionParams{} << "in.mov"
            << "out.mkv"
            << QStringList{"ffmpeg", "-hide_banner", "-y", "-i", "file:in.mov"} + maps +
                   QStringList{"-c:v",        "libx264",   "-vf",       "format=yuv420p",
                               "-fps_mode",   "vfr",       "-c:a",      "aac",
                               "-af",         aac_layouts, "-progress", "pipe:1",
                               "file:out.mkv"};

        // A bitrate of 0 and an empty size count as not given, so neither -b:v nor a scale filter
        // appears. The capitals in "out.MP4" show that the container is recognised whatever the
        // case of its suffix; the hvc1 tag depends on that.
        ConversionParams qsv;
        qsv.encoder = "hevc_qsv";
        qsv.use_gpu = true;
        qsv.video_bitrate = 0;
        qsv.resolution = "";
        qsv.audio_codec = "libopus";
        QTest::newRow("quick sync, zero bitrate, empty size; HEVC tagged for MP4")
            << qsv << "in.mov"
            << "out.MP4"
            << QStringList{"ffmpeg", "-hide_banner", "-y", "-hwaccel", "qsv", "-i", "file:in.mov"} +
                   maps +
                   QStringList{"-c:v",
                               "hevc_qsv",
                               "-vf",
                               "format=nv12",
                               "-tag:v",
                               "hvc1",
                               "-fps_mode",
                               "vfr",
                               "-c:a",
                               "libopus",
                               "-af",
                               "aformat=channel_layouts=mono|stereo|3.0|quad|5.0|5.1|6.1|7.1",
                               "-progress",
                               "pipe:1",
                               "file:out.MP4"};

        // The odd 405 goes into the filter unchanged. It is force_divisible_by=2 that keeps the
        // result even, which 4:2:0 needs because its colour planes have half the width and height.
        ConversionParams amf;
        amf.encoder = "h264_amf";
        amf.use_gpu = true;
        amf.resolution = "720x405";
        amf.audio_codec = "libmp3lame";
        QTest::newRow("amf; odd height kept even for 4:2:0 encoders")
            << amf << "in.mov"
            << "out.mkv"
            << QStringList{"ffmpeg", "-hide_banner", "-y",         "-hwaccel",
                           "dxva2",  "-i",           "file:in.mov"} +
                   maps +
                   QStringList{"-c:v",
                               "h264_amf",
                               "-vf",
                               "scale=720:405:force_original_aspect_ratio=decrease:"
                               "force_divisible_by=2,setsar=1,format=nv12",
                               "-fps_mode",
                               "vfr",
                               "-c:a",
                               "libmp3lame",
                               "-af",
                               "aformat=channel_layouts=mono|stereo",
                               "-progress",
                               "pipe:1",
                               "file:out.mkv"};

        // The encoder's name decides, not the flag: libx264rgb gets no -hwaccel and a software
        // pixel format even with use_gpu set. An unknown audio codec is passed on as it is,
        // without a layout filter. The file: prefix stops "-clip.mp4" from being read as an option
        // and "concat:" as a protocol.
        ConversionParams cpu_flagged;
        cpu_flagged.encoder = "libx264rgb";
        cpu_flagged.use_gpu = true;
        cpu_flagged.audio_codec = "mystery";
        QTest::newRow("gpu flag without a hardware encoder; names that look like options")
            << cpu_flagged << "-clip.mp4"
            << "concat:a|b.mp4"
            << QStringList{"ffmpeg", "-hide_banner", "-y", "-i", "file:-clip.mp4"} + maps +
                   QStringList{"-c:v",
                               "libx264rgb",
                               "-vf",
                               "format=yuv420p",
                               "-fps_mode",
                               "vfr",
                               "-c:a",
                               "mystery",
                               "-preset",
                               "medium",
                               "-progress",
                               "pipe:1",
                               "file:concat:a|b.mp4"};

        // This encoder has no -preset; its speed is set by -deadline, -cpu-used and -row-mt
        // instead. Only the 3 after -threads comes from the field set here.
        ConversionParams vp9;
        vp9.encoder = "libvpx-vp9";
        vp9.audio_codec = "libvorbis";
        vp9.threads = 3;
        QTest::newRow("vp9 with its speed settings")
            << vp9 << "in.mov"
            << "out.webm"
            << QStringList{"ffmpeg", "-hide_banner", "-y", "-i", "file:in.mov"} + maps +
                   QStringList{"-c:v",
                               "libvpx-vp9",
                               "-vf",
                               "format=yuv420p",
                               "-fps_mode",
                               "vfr",
                               "-c:a",
                               "libvorbis",
                               "-af",
                               "aformat=channel_layouts=mono|stereo|3.0|quad|5.0|5.1|6.1|7.1",
                               "-deadline",
                               "good",
                               "-cpu-used",
                               "3",
                               "-row-mt",
                               "1",
                               "-threads",
                               "3",
                               "-progress",
                               "pipe:1",
                               "file:out.webm"};

        // AVI stores no presentation times, so reordered frames would be a problem: hence -bf 0.
        // The bitrates and the preset come from the x264 row, while the frame rate and threads go
        // back to automatic.
        ConversionParams avi = x264;
        avi.frame_rate = "auto";
        avi.audio_codec = "libmp3lame";
        avi.threads = 0;
        QTest::newRow("H.264 in AVI without B-frames, each frame keeping its time")
            << avi << "in.mov"
            << "out.avi"
            << QStringList{"ffmpeg", "-hide_banner", "-y", "-i", "file:in.mov"} + maps +
                   QStringList{"-c:v",        "libx264",
                               "-b:v",        "2500k",
                               "-vf",         "format=yuv420p",
                               "-fps_mode",   "vfr",
                               "-bf",         "0",
                               "-c:a",        "libmp3lame",
                               "-b:a",        "192k",
                               "-af",         "aformat=channel_layouts=mono|stereo",
                               "-preset",     "medium",
                               "-progress",   "pipe:1",
                               "file:out.avi"};
    }
    // Builds the command without starting the worker, so the files named in the rows need not
    // exist. The lists are compared whole: an extra, missing or moved argument fails the row.
    void command_line() {
        QFETCH(ConversionParams, params);
        QFETCH(QString, input);
        QFETCH(QString, output);
        QFETCH(QStringList, expected);
        const ConversionWorker worker(input, output, params);
        QCOMPARE(worker._build_ffmpeg_command(), expected);
    }

    // Where "reports" is false the line must give no report at all, and the percent column is then
    // not looked at.
    void progress_lines_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<double>("duration");
        QTest::addColumn<bool>("reports");
        QTest::addColumn<int>("percent");

        // ffmpeg writes out_time_ms in microseconds, exactly like out_time_us.
        QTest::newRow("out_time_ms") << "out_time_ms=30000000" << 60.0 << true << 50;
        // 30,000,000 microseconds are 30 s, half of the 60 s duration.
        QTest::newRow("out_time_us") << "out_time_us=30000000" << 60.0 << true << 50;
        // A clock of -2 s is taken as 0 and still reported, unlike a negative out_time further
        // down, which gives no report.
        QTest::newRow("negative clock counts as the start")
            << "out_time_ms=-2000000" << 10.0 << true << 0;
        QTest::newRow("out_time_ms N/A") << "out_time_ms=N/A" << 10.0 << false << 0;
        QTest::newRow("out_time_ms infinite") << "out_time_ms=inf" << 10.0 << false << 0;
        // An unusable clock ends the reading of the line; it must not be tried again as another
        // kind of progress line.
        QTest::newRow("out_time N/A, no fall-through") << "out_time=N/A" << 10.0 << false << 0;
        // 62.5 s of 100 s is 62.5 %, cut down to 62 rather than rounded.
        QTest::newRow("out_time with fraction") << "out_time=00:01:02.5" << 100.0 << true << 62;
        // One-digit fields are accepted: 3600 + 120 + 3 = 3723 s, and 3723 / 7200 is 51.7 %, cut
        // to 51.
        QTest::newRow("out_time short fields") << "out_time=1:2:3" << 7200.0 << true << 51;
        QTest::newRow("negative out_time") << "out_time=-00:00:00.023220" << 10.0 << false << 0;
        QTest::newRow("surrounding space") << "  out_time=00:00:01.000000 \r" << 2.0 << true << 50;
        // The human-readable statistics line counts too: its time= of 4 s out of 8 s gives 50 %.
        // The next row has the same clock without a fraction, which is not recognised.
        QTest::newRow("statistics line")
            << "frame=   10 fps=0.0 q=0.0 size=       0kB time=00:00:04.00 bitrate=N/A speed=0x"
            << 8.0 << true << 50;
        QTest::newRow("statistics without fraction")
            << "size=0kB time=00:00:04 bitrate=N/A" << 8.0 << false << 0;
        // With no duration there is nothing to divide by, yet the line still gives a report, at 0
        // %.
        QTest::newRow("unknown duration") << "out_time=00:00:04.0" << 0.0 << true << 0;
        // 12 s of 10 s would be 120 %. Reports stop at 99, because 100 is kept for a run that has
        // ended well.
        QTest::newRow("clock past the duration before the end")
            << "out_time=00:00:12.0" << 10.0 << true << 99;
        // ffmpeg ends its progress on a failed run too: the end is the outcome's to tell.
        QTest::newRow("end of the run") << "progress=end" << 10.0 << false << 0;
        QTest::newRow("progress continues") << "progress=continue" << 10.0 << false << 0;
        QTest::newRow("other block line") << "frame=12" << 10.0 << false << 0;
        QTest::newRow("white space") << "   \t" << 10.0 << false << 0;
        QTest::newRow("ffmpeg's speed") << "speed=1.25x" << 10.0 << false << 0;
    }
    // A new worker for each row, because _parse_progress remembers earlier lines. Its last
    // argument is the wall-clock time in seconds, passed in so that the tests need not wait.
    void progress_lines() {
        QFETCH(QString, line);
        QFETCH(double, duration);
        QFETCH(bool, reports);
        QFETCH(int, percent);
        ConversionWorker worker("in", "out", {});
        const std::optional<ProgressReport> report = worker._parse_progress(line, duration, 0.0);
        QCOMPARE(report.has_value(), reports);
        if (report) {
            QCOMPARE(report->percent, percent);
            // One report tells no speed yet.
            QVERIFY(!report->speed && !report->time_remaining);
        }
    }

    // The time left is wall-clock time: the media time left over the speed the reports of the
    // last seconds show, unknown until they span two seconds; the bar never goes back, whichever
    // of ffmpeg's two clocks a line comes from.
    void progress_over_a_run_data() {
        // The duration is 10 s in every row, so a clock of 1 s is 10 %. Lines that give no report
        // add nothing to the last two columns, which may therefore be shorter than the first two.
        QTest::addColumn<QList<double>>("times"); // wall-clock seconds of each line
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QList<int>>("percents");
        QTest::addColumn<QList<double>>("remaining"); // below zero: unknown
        // At 2 s of wall time, 1 s of media is done: speed 0.5, with 9 s of media left, so 9 / 0.5
        // = 18 s. The report at 1 s spans too little time for an estimate.
        QTest::newRow("half speed doubles the time left")
            << QList<double>{0, 1, 2}
            << QStringList{"out_time=0:0:0.0", "out_time=0:0:0.5", "out_time=0:0:1.0"}
            << QList<int>{0, 5, 10} << QList<double>{-1, -1, 18};
        // The speed= line gives no report, and its 13.6 must not leak into the estimate: 4 s of
        // media in 2 s is 2x, so the 6 s left take 3 s.
        QTest::newRow("ffmpeg's own speed is not read")
            << QList<double>{0, 0, 2}
            << QStringList{"out_time=0:0:0.0", "speed=13.6x", "out_time=0:0:4.0"}
            << QList<int>{0, 40} << QList<double>{-1, 3};
        // Speed is measured from the newest report at least three seconds old, or from the first
        // one while none is. At 4 s that is the report at 0.1 s: 1.5 s of media in 3.9 s, with 6.5
        // s left. At 5 s it is the one at 2 s: 1.5 s of media in 3 s, and 6 s left take 12 s.
        QTest::newRow("a burst at the start is forgotten after three seconds")
            << QList<double>{0, 0.1, 2, 4, 5}
            << QStringList{"out_time=0:0:0.0", "out_time=0:0:2.0", "out_time=0:0:2.5",
                           "out_time=0:0:3.5", "out_time=0:0:4.0"}
            << QList<int>{0, 20, 25, 35, 40} << QList<double>{-1, -1, 6.0, 6.5 * 3.9 / 1.5, 12.0};
        // After an out_time line the statistics line gives no report, hence three results for four
        // lines. The clock then stands at 2 s for another second: the speed drops to 2 / 3, and 8
        // s of media take 12 s.
        QTest::newRow("a lagging statistics line is not read once -progress lines come")
            << QList<double>{0, 2, 2, 3}
            << QStringList{"out_time=0:0:0.0", "out_time=0:0:02.0",
                           "frame=1 time=00:00:01.90 speed=1x", "out_time=0:0:02.0"}
            << QList<int>{0, 20, 20} << QList<double>{-1, 8, 12};
        // The clock of 7.9 s is held at the 8.1 s already reached. The media left stays 1.9 s
        // while the wall time grows from 2 to 3 s, so the estimate rises although the bar stands
        // still.
        QTest::newRow("an earlier clock never takes the bar back")
            << QList<double>{0, 2, 3}
            << QStringList{"out_time=0:0:0.0", "out_time=0:0:08.1", "out_time=0:0:07.9"}
            << QList<int>{0, 81, 81} << QList<double>{-1, 1.9 * 2 / 8.1, 1.9 * 3 / 8.1};
    }
    // Feeds all the lines of a row to one worker, since what is tested is the memory it keeps
    // between them. An unknown time left is noted as -1 to match the table.
    void progress_over_a_run() {
        QFETCH(QList<double>, times);
        QFETCH(QStringList, lines);
        QFETCH(QList<int>, percents);
        QFETCH(QList<double>, remaining);
        ConversionWorker worker("in", "out", {});
        QList<int> seen_percents;
        QList<double> seen_remaining;
        for (qsizetype i = 0; i < lines.size(); ++i)
            if (const std::optional<ProgressReport> report =
                    worker._parse_progress(lines.at(i), 10, times.at(i))) {
                seen_percents << report->percent;
                seen_remaining << report->time_remaining.value_or(-1);
                // Speed and time left are either both known or both absent; neither may come
                // alone.
                QCOMPARE(report->speed.has_value(), report->time_remaining.has_value());
            }
        QCOMPARE(seen_percents, percents);
        // The sizes are compared first so that at(i) below stays in range. The values get a
        // tolerance because they come from floating-point divisions.
        QCOMPARE(seen_remaining.size(), remaining.size());
        for (qsizetype i = 0; i < remaining.size(); ++i)
            QVERIFY2(qAbs(seen_remaining.at(i) - remaining.at(i)) < 1e-9,
                     qPrintable(QStringLiteral("%1: %2").arg(i).arg(seen_remaining.at(i))));
    }

    void progress_info_data() {
        QTest::addColumn<double>("current");
        QTest::addColumn<double>("duration");
        QTest::addColumn<int>("percent");
        QTest::addColumn<double>("remaining"); // at 2x; below zero: unknown
        // 0.29 * 100 is slightly below 29 in double precision, so cutting gives 28. The time left
        // is 0.71 / 2 = 0.355 s.
        QTest::newRow("truncated, in double precision") << 0.29 << 1.0 << 28 << 0.355;
        QTest::newRow("past the end") << 15.0 << 10.0 << 99 << 0.0;
        QTest::newRow("unknown duration") << 5.0 << 0.0 << 0 << -1.0;
        // The position is brought up to 0 before use, leaving the whole 1 s at 2x, or 0.5 s.
        // Turning so large a negative number into an integer percentage would be undefined.
        QTest::newRow("far below zero") << -1e300 << 1.0 << 0 << 0.5;
    }
    // The two lines fed first only set the speed: 4 s of media in 2 s of wall time. The position
    // and duration then come from the row alone. The clock of 4 s does not hold back a smaller
    // position here, so keeping the bar from going back is not this helper's work.
    void progress_info() {
        QFETCH(double, current);
        QFETCH(double, duration);
        QFETCH(int, percent);
        QFETCH(double, remaining);
        ConversionWorker worker("in", "out", {});
        worker._parse_progress("out_time=0:0:0.0", 100, 0);
        worker._parse_progress("out_time=0:0:4.0", 100, 2); // 2x
        const ProgressReport report = worker._build_progress_info(current, duration);
        QCOMPARE(report.percent, percent);
        QCOMPARE(report.time_remaining.has_value(), remaining >= 0);
        if (remaining >= 0)
            QVERIFY(qAbs(*report.time_remaining - remaining) < 1e-9);
    }

    void format_time_data() {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        // 3725 s is 1 h, 2 min and 5 s. From one hour on the seconds are dropped, and below that
        // the two largest units are shown.
        QTest::newRow("hours and minutes") << 3725.0 << "1h 2m";
        QTest::newRow("whole hour") << 3600.0 << "1h 0m";
        QTest::newRow("minutes and seconds") << 125.0 << "2m 5s";
        QTest::newRow("whole minute") << 60.0 << "1m 0s";
        QTest::newRow("seconds, fraction dropped") << 59.9 << "59s";
        QTest::newRow("zero") << 0.0 << "0s";
        QTest::newRow("negative") << -5.0 << "0s";
        // The value is capped before it becomes a whole number, since converting a double beyond
        // the integer's range is undefined.
        QTest::newRow("beyond reason") << 1e300 << "876000h 0m";
    }
    void format_time() {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        QCOMPARE(ConversionWorker::_format_time(seconds), text);
    }

    void real_run_reports_truthful_progress() {
        // A slower preset and a single thread stretch the run, so that several reports arrive
        // before it ends.
        ConversionParams params = software_params(12.0);
        params.preset = QStringLiteral("medium");
        params.threads = 1;
        ConversionWorker worker(long_clip, dir.filePath("progress.mkv"), params);
        const Reports reports = run_to_end(worker);
        QVERIFY(reports.completion);
        QCOMPARE(reports.completion->first, true);
        QVERIFY(reports.errors.isEmpty());
        QVERIFY(reports.progress.size() >= 4);
        QSet<int> middle;
        // Starts at 1 because each report is compared with the one before it. Equal percentages
        // are allowed, falling ones are not; the set keeps the distinct values above 0.
        for (qsizetype i = 1; i < reports.progress.size(); ++i) {
            const ProgressReport& before = reports.progress.at(i - 1);
            const ProgressReport& now = reports.progress.at(i);
            QVERIFY2(now.percent >= before.percent, qPrintable(QString::number(i)));
            QVERIFY(now.percent < 100); // 100 is the successful outcome's
            if (now.percent > 0)
                middle.insert(now.percent);
        }
        QVERIFY2(middle.size() >= 2, "the run should be seen in between, not only at its ends");
        // The speed is known once the reports span two seconds, which a fast machine may not
        // reach; the time left comes with it.
        for (const ProgressReport& report : reports.progress) {
            QCOMPARE(report.time_remaining.has_value(), report.speed.has_value());
            // An unknown speed counts as 1 here, so only a known speed that is zero or negative
            // fails.
            QVERIFY(report.speed.value_or(1) > 0);
        }
    }

    void stop_in_the_middle_cancels_and_ends_ffmpeg() {
        ConversionParams params = software_params(12.0);
        params.preset = QStringLiteral("medium");
        params.threads = 1;
        ConversionWorker worker(long_clip, dir.filePath("stopped.mkv"), params);
        // Set up before start() so that no report can be missed.
        WatchedRun run(worker);
        worker.start();
        // Waits for a first report, which shows that ffmpeg is already encoding; stopping earlier
        // would test another path. The slow settings keep the run alive until then.
        QTRY_VERIFY_WITH_TIMEOUT(run.reports_before_stop() > 0, 10000);
        QVERIFY(worker.isRunning());
        run.stop();
        // Ending ffmpeg is not enough: a zombie is counted too, so the worker must also have
        // waited for its process within the second.
        QTRY_COMPARE_WITH_TIMEOUT(own_ffmpeg_children(), 0, 1000);
        QVERIFY(worker.wait(5000));
        // Signals from the worker's thread are queued for this one. They have to be delivered
        // before the checks, or a late report would go unnoticed.
        QCoreApplication::processEvents();
        QCOMPARE(run.reports_after_stop(), 0);
        QVERIFY(run.reports.completion);
        // A cancelled run completes as unsuccessful with its own message, but it is not an error:
        // the error list has to stay empty.
        QCOMPARE(*run.reports.completion, std::make_pair(false, QString("Conversion annulée")));
        QVERIFY(run.reports.errors.isEmpty());
        QCOMPARE(run.reports.signals_after_completion, 0);
        for (const ProgressReport& report : run.reports.progress)
            QVERIFY(report.percent < 100);
    }

    void stop_before_start_leaves_the_output_alone() {
        const QString output = dir.filePath("never.mkv");
        ConversionWorker worker(short_clip, output, software_params());
        // The request is made before the thread starts and must outlast the start: a worker that
        // cleared it on starting would convert the clip and create the output.
        worker.stop();
        const Reports reports = run_to_end(worker);
        QCOMPARE(*reports.completion, std::make_pair(false, QString("Conversion annulée")));
        QVERIFY(reports.errors.isEmpty());
        QVERIFY(reports.progress.isEmpty());
        QVERIFY(!QFile::exists(output));
    }

    void stop_after_the_end_changes_nothing() {
        ConversionWorker worker(short_clip, dir.filePath("done.mp4"), software_params(1.0));
        const Reports reports = run_to_end(worker);
        worker.stop();
        QCoreApplication::processEvents();
        // On success the text beside the flag is the output path; on failure it is the message.
        QCOMPARE(*reports.completion, std::make_pair(true, dir.filePath("done.mp4")));
        QVERIFY(worker.should_stop);
    }

    // The program's path is the worker's last argument. A program that cannot be started has
    // printed nothing, so the message must not have the heading for its last lines. The error and
    // the completion carry the same text.
    void missing_program_fails_with_the_launcher_words() {
        ConversionWorker worker(short_clip, dir.filePath("x.mp4"), software_params(),
                                dir.filePath("no-such-ffmpeg"));
        const Reports reports = run_to_end(worker);
        QCOMPARE(reports.errors.size(), 1);
        const QString message = reports.errors.first();
        QVERIFY(!message.isEmpty());
        QVERIFY(!message.contains(QStringLiteral("Dernières lignes")));
        QCOMPARE(*reports.completion, std::make_pair(false, message));
    }

    // In the scripts, "\n" separates commands, while "\\n" reaches the script as a backslash and
    // an n and stands for a line end in the printed text.
    void failure_message_data() {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("message");
        // With no output the message is the status alone, without the heading.
        QTest::newRow("silent") << "exit 2"
                                << "FFmpeg a retourné le code 2.";
        QTest::newRow("crashed") << "out dying\\n\ncrash"
                                 << CRASH_STATUS_MESSAGE + "\nDernières lignes de sortie :\ndying";
        // A lone carriage return, a CR LF pair and a line feed each end a line. Trailing spaces
        // go, the blank line stays as an empty one, and "three" counts although nothing ends it.
        QTest::newRow("every line end, blank lines kept")
            << "out one\\rtwo\\r\\n   \\nthree  \nexit 1"
            << "FFmpeg a retourné le code 1.\nDernières lignes de sortie :\none\ntwo\n\nthree";
        QString last_fifty;
        for (int i = 11; i <= 60; ++i)
            last_fifty += QStringLiteral("\nline %1").arg(i);
        QTest::newRow("only the last fifty of sixty")
            << "lines 1 60 line\nexit 3"
            << "FFmpeg a retourné le code 3.\nDernières lignes de sortie :" + last_fifty;
    }
    // The input "in" need not exist, as the scripted program does not read it. The whole message
    // is compared, and it must come once as an error and again with the completion.
    void failure_message() {
        QFETCH(QString, script);
        QFETCH(QString, message);
        const QString program = write_fake_program(dir.path(), "fake-ffmpeg", script);
        ConversionWorker worker("in", "out", {}, program);
        const Reports reports = run_to_end(worker);
        QCOMPARE(reports.errors, QStringList{message});
        QCOMPARE(*reports.completion, std::make_pair(false, message));
    }

    // ffmpeg exits with 0 after "Output file is empty" when no frame could be decoded: a failure,
    // with that cause, and nothing left behind.
    void an_empty_output_is_no_success() {
        // The script has no exit command, so the run ends with status 0; only the printed line and
        // the file it leaves can show the failure.
        const QString program = write_fake_program(
            dir.path(), "fake-ffmpeg",
            "err Output file is empty, nothing was encoded (check -ss / -t / -frames parameters "
            "if used)\\n\noutput");
        const QString output = dir.filePath("empty-out.mp4");
        ConversionWorker worker("in", output, {}, program);
        const Reports reports = run_to_end(worker);
        QVERIFY(reports.outcome && reports.outcome->failed());
        QCOMPARE(reports.outcome->cause, FailureCause::EmptyOutput);
        QVERIFY(!QFileInfo::exists(output));
        // The pattern also catches leftovers whose names merely begin like the output's, such as a
        // partial file.
        QCOMPARE(QDir(dir.path()).entryList({"empty-out*"}), QStringList{});
    }

    // A probe may be reused only if path, size and modification time all still match. The rows
    // break one of these at a time, and the last gives no probe at all.
    void reuses_the_windows_probe_of_an_unchanged_file_data() {
        QTest::addColumn<QString>("change"); // what happens between the window's probe and Start
        QTest::addColumn<bool>("probed_again");
        QTest::newRow("unchanged") << "" << false;
        QTest::newRow("modified since") << "touch" << true;
        QTest::newRow("grown since") << "append" << true;
        QTest::newRow("a probe of another file") << "other" << true;
        QTest::newRow("no probe") << "none" << true;
    }
    void reuses_the_windows_probe_of_an_unchanged_file() {
        QFETCH(QString, change);
        QFETCH(bool, probed_again);
        // A new directory for each row: a probes.log left by an earlier row would look like a new
        // probe.
        QTemporaryDir tools;
        // ffprobe is looked for beside ffmpeg; it notes each start and fails, which the run
        // survives. ffmpeg writes an empty output.
        const QString ffmpeg = write_fake_program(tools.path(), "ffmpeg", "output");
        // The check of the finished output asks for its streams, and is answered apart.
        write_fake_program(tools.path(), "ffprobe",
                           QStringLiteral("when format=duration:stream=index\n"
                                          "out {\"streams\": [{\"index\": 0}]}\n"
                                          "otherwise\nlog %1/probes.log\nexit 1")
                               .arg(tools.path()));
        const QString input = tools.filePath("in.mp4");
        QFile file(input);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("video");
        file.close();
        MediaInfo probe;
        // Size and time are noted before the file is changed below, so they describe it as the
        // window saw it.
        probe.file_path = change == QLatin1String("other") ? tools.filePath("other.mp4") : input;
        probe.file_size = QFileInfo(input).size();
        probe.file_modified = QFileInfo(input).lastModified();
        // Same 5 bytes, but a time 60 s earlier: a difference in either direction counts as a
        // change. Setting the time outright avoids depending on how finely the file system records
        // it.
        if (change == QLatin1String("touch")) {
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(probe.file_modified.addSecs(-60),
                                     QFileDevice::FileModificationTime));
            file.close();
        } else if (change == QLatin1String("append")) {
            // The file grows from 5 to 9 bytes and then gets its old time back, so only the size
            // can give the change away.
            QVERIFY(file.open(QIODevice::Append));
            file.write("more");
            file.close();
            QVERIFY(file.open(QIODevice::ReadWrite)); // the same time, a new size
            QVERIFY(file.setFileTime(probe.file_modified, QFileDevice::FileModificationTime));
            file.close();
        }
        ConversionParams params = software_params(1.0);
        if (change != QLatin1String("none"))
            params.source_probe = probe;
        ConversionWorker worker(input, tools.filePath("out.mp4"), params, ffmpeg);
        const Reports reports = run_to_end(worker);
        QCOMPARE(reports.completion->first, true);
        // The log exists only if ffprobe was started for something other than the final check of
        // the output, so its presence shows that the input was probed.
        QCOMPARE(QFileInfo::exists(tools.filePath("probes.log")), probed_again);
    }

    // 4096 equal bytes form no media container, so the real ffmpeg refuses the input. Only the
    // start of the message and one phrase are compared, because the rest is ffmpeg's own output.
    void corrupt_input_fails_with_ffmpeg_words() {
        const QString input = dir.filePath("corrupt.mp4");
        QFile file(input);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'x'));
        file.close();
        ConversionWorker worker(input, dir.filePath("corrupt-out.mp4"), software_params(1.0));
        const Reports reports = run_to_end(worker);
        QCOMPARE(reports.errors.size(), 1);
        const QString message = reports.errors.first();
        QVERIFY2(message.startsWith(QStringLiteral("FFmpeg a retourné le code 1.\n"
                                                   "Dernières lignes de sortie :\n")),
                 qPrintable(message));
        QVERIFY(message.contains(QStringLiteral("Invalid data found")));
        QCOMPARE(reports.completion->first, false);
    }

    void paths_are_plain_files_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("output");
        QTest::newRow("leading dash") << "-clip.mp4"
                                      << "-out.mkv";
#ifdef Q_OS_WIN
        // Windows file names hold neither ':' nor '|' nor '"'.
        QTest::newRow("spaces, accents, quotes") << "été 2024.mov"
                                                 << "l'été 2024.mp4";
#else
        // Read as protocols, these would mean joining the files "a" and "b.mp4" and writing to
        // standard output; here they must be plain file names.
        QTest::newRow("protocol-like") << "concat:a|b.mp4"
                                       << "pipe:1.mkv";
        QTest::newRow("spaces, accents, quotes") << "été 2024.mov"
                                                 << "l'\"été\" 2024.mp4";
#endif
    }
    void paths_are_plain_files() {
        QFETCH(QString, input);
        QFETCH(QString, output);
        // Relative names, as nothing in front of them keeps ffmpeg from reading them as options
        // or protocols.
        const QString previous = QDir::currentPath();
        // ffmpeg inherits this directory, and with it the meaning of the relative names. The copy
        // below refuses to overwrite, so each row needs an input name of its own.
        QVERIFY(QDir::setCurrent(dir.path()));
        QVERIFY(QFile::copy(short_clip, input));
        ConversionWorker worker(input, output, software_params(1.0));
        const Reports reports = run_to_end(worker);
        // Restored before the checks, since a failing one returns from the slot at once and would
        // leave later tests in the wrong directory. From here on the output has to be found
        // through dir.
        QDir::setCurrent(previous);
        QVERIFY2(reports.errors.isEmpty(), qPrintable(reports.errors.value(0)));
        QCOMPARE(*reports.completion, std::make_pair(true, output));
        QVERIFY(QFileInfo(dir.filePath(output)).size() > 0);
    }

    // The 64x48 clip is 4:3. In a box 405 high, the even height is 404, and 404 * 4 / 3 = 538.67
    // comes down to the even width 538.
    void odd_size_converts_with_h264() {
        ConversionParams params = software_params(1.0);
        params.resolution = QStringLiteral("720x405");
        const QString output = dir.filePath("odd.mp4");
        ConversionWorker worker(short_clip, output, params);
        const Reports reports = run_to_end(worker);
        QVERIFY2(reports.errors.isEmpty(), qPrintable(reports.errors.value(0)));
        // Asks the finished file itself for its size. The csv=p=0 format leaves out the section
        // name, so the answer is just the two numbers with a comma between them.
        const ProcessResult probe = run_process(
            "ffprobe", {"-v", "error", "-select_streams", "v", "-show_entries",
                        "stream=width,height", "-of", "csv=p=0", ffmpeg_file_argument(output)});
        // 4:3 inside the 720x405 box, both sides even.
        QCOMPARE(probe.standard_output.trimmed(), QString("538,404"));
    }
};

// Supplies main() with a QCoreApplication, which queued signals and processEvents need, and no
// graphical interface. The class is defined in this source file, so its generated moc code has to
// be included after it.
QTEST_GUILESS_MAIN(TestWorker)
#include "test_worker.moc"
