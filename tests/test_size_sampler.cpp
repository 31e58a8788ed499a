// Measuring the output size with the real ffmpeg: against the file Start then writes, and the
// ends a measurement can have (measured, not measurable, cancelled), each leaving no child and no
// temporary file behind.

#include "core/size_sampler.h"
#include "test_media.h"
#include "worker_reports.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

namespace {

ConversionParams params_for(const QString& encoder, const QString& audio_encoder) {
    ConversionParams params;
    params.encoder = encoder;
    params.audio_codec = audio_encoder;
    params.video_bitrate = 400;
    params.audio_bitrate = 96;
    params.resolution = QStringLiteral("auto");
    params.frame_rate = QStringLiteral("auto");
    params.use_gpu = false;
    params.threads = 2;
    params.preset = QStringLiteral("medium");
    return params;
}

// Waits for the measurement's one report.
std::optional<SizeMeasurement> measure(SizeSampler& sampler, const SampleJob& job) {
    std::optional<SizeMeasurement> result;
    bool ended = false;
    QObject receiver;
    QObject::connect(&sampler, &SizeSampler::measured, &receiver,
                     [&](const SizeMeasurement& measured) {
                         result = measured;
                         ended = true;
                     });
    QObject::connect(&sampler, &SizeSampler::not_measured, &receiver, [&] { ended = true; });
    sampler.start(job);
    const QString folder = sampler.temporary_folder();
    if (!QTest::qWaitFor([&] { return ended; }, 120000))
        qWarning("the measurement did not end");
    if (!folder.isEmpty() && QFileInfo::exists(folder))
        qWarning("the temporary folder is left: %s", qPrintable(folder));
    return result;
}

// The size of the file Start writes with the same options.
qint64 converted_size(const QString& input, const QString& output, const ConversionParams& params) {
    ConversionWorker worker(input, output, params);
    const Reports reports = run_to_end(worker);
    if (!reports.completion || !reports.completion->first)
        return -1;
    return QFileInfo(output).size();
}

} // namespace

class SizeSamplerTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        VTQ_REQUIRE_FFMPEG();
        QVERIFY(dir_.isValid());
    }

    // A short source is encoded whole, so the size is the one Start writes. A longer one is
    // sampled: a middle window, then two around the quarter marks. Each second sampled is taken
    // to cost a fixed time, so that the windows do not depend on the machine's load; the bound
    // here catches a wrong sum, the benchmark measures the accuracy.
    void against_the_converted_file_data() {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("container");
        QTest::addColumn<QString>("encoder");
        QTest::addColumn<QString>("audio_encoder");
        QTest::addColumn<double>("tolerance");
        QTest::addColumn<bool>("whole");
        QTest::addColumn<int>("samples");
        QTest::newRow("short mp4, whole") << 3.0 << "mp4"
                                          << "libx264"
                                          << "aac" << 0.005 << true << 1;
        QTest::newRow("short webm, whole") << 2.0 << "webm"
                                           << "libvpx-vp9"
                                           << "libopus" << 0.005 << true << 1;
        QTest::newRow("longer mkv, sampled") << 16.0 << "mkv"
                                             << "libx264"
                                             << "libmp3lame" << 0.25 << false << 3;
    }

    void against_the_converted_file() {
        QFETCH(double, seconds);
        QFETCH(QString, container);
        QFETCH(QString, encoder);
        QFETCH(QString, audio_encoder);
        QFETCH(double, tolerance);
        QFETCH(bool, whole);
        QFETCH(int, samples);
        ClipSpec spec;
        spec.seconds = seconds;
        const QString clip =
            make_clip(dir_.path(), QStringLiteral("clip%1.mp4").arg(seconds), spec);
        SampleJob job;
        job.input_file = clip;
        const std::optional<MediaInfo> source = VideoAnalyzer().analyze_video(clip);
        QVERIFY(source); // a probe Wine could not start fails here, not as a crash later
        job.source = *source;
        job.container = container;
        job.params = params_for(encoder, audio_encoder);
        SizeSampler sampler;
        sampler.set_fixed_cost(0.1);
        sampler.set_lowest_priority(false); // its share of a machine busy with other tests
        const std::optional<SizeMeasurement> measured = measure(sampler, job);
        QVERIFY(measured);
        QCOMPARE(measured->whole_file, whole);
        QCOMPARE(measured->samples, samples);
        QVERIFY(measured->cpu_seconds > 0);
        QCOMPARE(count_child_processes_named(QStringLiteral("ffmpeg")), 0);

        const qint64 real =
            converted_size(clip, dir_.filePath(QStringLiteral("out.") + container), job.params);
        QVERIFY(real > 0);
        const double error = double(measured->total - real) / double(real);
        QVERIFY2(std::abs(error) <= tolerance,
                 qPrintable(QStringLiteral("measured %1, real %2").arg(measured->total).arg(real)));
    }

    // A sample that reaches its time limit is ended as ffmpeg ends on "q", and reports once
    // with nothing left. A 4-s window of 1280x720 takes x264 on two threads well over the second
    // allowed here: ended before its probe, it is a fragment, which gives no figure (the first
    // guess stays); one that reached its probe counts whole.
    void a_sample_ended_early_leaves_nothing() {
        ClipSpec spec;
        spec.seconds = 20;
        spec.size = QStringLiteral("1280x720");
        const QString clip = make_clip(dir_.path(), QStringLiteral("clip_limit.mp4"), spec);
        const std::optional<MediaInfo> source = VideoAnalyzer().analyze_video(clip);
        QVERIFY(source);
        SampleJob job;
        job.input_file = clip;
        job.source = *source;
        job.container = QStringLiteral("mp4");
        job.params = params_for("libx264", "aac");
        SizeSampler sampler;
        sampler.set_lowest_priority(false);
        sampler.set_first_sample_time_limit(1000);
        QSignalSpy not_measured(&sampler, &SizeSampler::not_measured);
        const std::optional<SizeMeasurement> measured = measure(sampler, job);
        QCOMPARE(int(measured.has_value()) + not_measured.count(), 1);
        if (measured)
            QVERIFY2(measured->sampled_seconds >= 3.8,
                     qPrintable(QString::number(measured->sampled_seconds)));
        QCOMPARE(count_child_processes_named(QStringLiteral("ffmpeg")), 0);
        QVERIFY(!sampler.is_running());
        const QString own_folders =
            QStringLiteral("vantorq-sample-%1-*").arg(QCoreApplication::applicationPid());
        QCOMPARE(QDir(QDir::tempPath()).entryList({own_folders}, QDir::Dirs), QStringList());
    }

    // Nothing to measure with, or nothing ffmpeg can read: no figure, and nothing left.
    void not_measurable_data() {
        QTest::addColumn<QString>("ffmpeg");
        QTest::addColumn<QString>("input");
        QTest::newRow("no ffmpeg") << dir_.filePath("missing/ffmpeg") << "clip.mp4";
        QTest::newRow("a damaged source") << "ffmpeg"
                                          << "damaged.mp4";
        QTest::newRow("ffmpeg fails")
            << write_fake_program(dir_.path(), "failing", "err broken\nexit 1") << "clip.mp4";
    }

    void not_measurable() {
        QFETCH(QString, ffmpeg);
        QFETCH(QString, input);
        const QString clip = make_clip(dir_.path(), QStringLiteral("clip.mp4"));
        QFile damaged(dir_.filePath("damaged.mp4"));
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        damaged.write(QByteArray(4096, 'x'));
        damaged.close();
        SampleJob job;
        job.input_file = dir_.filePath(input);
        const std::optional<MediaInfo> source = VideoAnalyzer().analyze_video(clip);
        QVERIFY(source); // a probe Wine could not start fails here, not as a crash later
        job.source = *source;
        job.container = QStringLiteral("mp4");
        job.params = params_for("libx264", "aac");
        job.ffmpeg_path = ffmpeg;
        SizeSampler sampler;
        QSignalSpy measured(&sampler, &SizeSampler::measured);
        QVERIFY(!measure(sampler, job));
        QCOMPARE(measured.count(), 0);
        QVERIFY(!sampler.is_running());
    }

    // However far it has gone, a cancel ends the child before it returns, removes the folder,
    // and nothing is reported afterwards. The child ran at the lowest priority.
    void cancel_ends_the_child_at_once() {
        const QString pid_file = dir_.filePath("sampler.pid");
        const QString slow =
            write_fake_program(dir_.path(), "slow", "pid " + pid_file + "\nsleep 30000");
        SampleJob job;
        job.input_file = dir_.filePath("any.mp4");
        job.source.duration = 60;
        job.container = QStringLiteral("mp4");
        job.params = params_for("libx264", "aac");
        job.ffmpeg_path = slow;
        SizeSampler sampler;
        QSignalSpy measured(&sampler, &SizeSampler::measured);
        QSignalSpy not_measured(&sampler, &SizeSampler::not_measured);
        sampler.start(job);
        const QString folder = sampler.temporary_folder();
        QVERIFY(QFileInfo(folder).isDir());
        // A child at the lowest priority may wait long for a processor on a busy machine.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(pid_file).size() > 0, 60000);
        QFile file(pid_file);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const qint64 pid = file.readAll().trimmed().toLongLong();
        QVERIFY(is_process_running(pid));
#ifdef Q_OS_LINUX
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        QVERIFY(stat.open(QIODevice::ReadOnly));
        // The fields after the command's closing parenthesis; the niceness is the 17th of them.
        const QByteArray fields = stat.readAll();
        const QList<QByteArray> after = fields.mid(fields.lastIndexOf(')') + 2).split(' ');
        QCOMPARE(after.value(16), QByteArray("19"));
#endif

        sampler.cancel();
        QVERIFY(!is_process_running(pid));
        QVERIFY(!QFileInfo::exists(folder));
        QVERIFY(!sampler.is_running());
        QTest::qWait(100);
        QCOMPARE(measured.count() + not_measured.count(), 0);
    }

    // At start-up the folders of a killed program go; a running instance's stay, so do those
    // of another running program that samples (a tool, a test), and other names and links.
    void stale_folders_go() {
        QTemporaryDir parent;
        QProcess ended;
        ended.start(write_fake_program(parent.path(), "ended", ""), QStringList{});
        QVERIFY(ended.waitForStarted(-1));
        const qint64 ended_pid = ended.processId();
        QVERIFY(ended.waitForFinished(-1));
        QProcess running;
        running.start(write_fake_program(parent.path(), "running", "sleep 60000"), QStringList{});
        QVERIFY(running.waitForStarted(-1));
        const QString in_use = QStringLiteral("vantorq-sample-%1-GhIjKl").arg(running.processId());
        QVERIFY(QDir(parent.path()).mkdir(in_use));
        const std::unique_ptr<QTemporaryDir> own = SizeSampler::make_folder(parent.path());
        QVERIFY(own->isValid());
        QVERIFY(
            QFileInfo(own->path())
                .fileName()
                .startsWith(
                    QStringLiteral("vantorq-sample-%1-").arg(QCoreApplication::applicationPid())));
        QDir folder(parent.path());
        const QString stale = QStringLiteral("vantorq-sample-%1-AbCdEf").arg(ended_pid);
        QVERIFY(folder.mkpath(stale + "/deeper"));
        QFile sample(folder.filePath(stale + "/sample.mp4"));
        QVERIFY(sample.open(QIODevice::WriteOnly));
        sample.close();
        QVERIFY(folder.mkdir("vantorq-sample-unowned"));

        QCOMPARE(SizeSampler::remove_stale_folders(parent.path()), 1);
        QVERIFY(!folder.exists(stale));
        QVERIFY(QFileInfo(own->path()).isDir());
        QVERIFY(folder.exists("vantorq-sample-unowned"));
        QVERIFY(folder.exists(in_use));
        running.kill();
        QVERIFY(running.waitForFinished(-1));
    }

private:
    QTemporaryDir dir_;
};

QTEST_GUILESS_MAIN(SizeSamplerTest)
#include "test_size_sampler.moc"
