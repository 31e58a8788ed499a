#include "core/conversion_worker.h"
#include "core/process_runner.h"
#include "test_media.h"
#include "worker_reports.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

// Stopping a conversion from the interface thread while the worker's thread starts, runs or has
// ended its ffmpeg, with a fake ffmpeg so that every moment can be reached on every system.

namespace {

const QString CANCELLED = QStringLiteral("Conversion annulée");

// A worker gives a child that a stop has not ended this long before killing it; a run that ends
// sooner was ended by the stop itself.
constexpr int SOONER_THAN_THE_GRACE_KILL_MS = 4000;

qint64 read_pid(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toLongLong() : 0;
}

} // namespace

class TestWorkerStop : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

    // An ffmpeg that writes its pid to `pid_file`, reports progress at once and then works far
    // longer than any test; `before` comes first.
    QString endless_ffmpeg(const QString& name, const QString& pid_file,
                           const QString& before = {}) {
        return write_fake_program(
            dir.path(), name,
            before +
                QStringLiteral("pid %1\nout out_time_ms=1000000\\n\nsleep 60000").arg(pid_file));
    }

private slots:
    // ThreadSanitizer loses the order between a worker's thread and this one (and reports races
    // on the worker's members after wait()) when the first child of this process is started on
    // the worker's thread; Qt sets something up at that first start that it cannot follow. One
    // child started here first leaves it reporting real races only.
    void initTestCase() {
        QVERIFY(dir.isValid());
        QVERIFY(run_process(write_fake_program(dir.path(), QStringLiteral("first"), {}), {}, {})
                    .succeeded());
    }

    void stop_while_running_cancels_and_ends_the_child() {
        const QString pid_file = dir.filePath(QStringLiteral("running.pid"));
        ConversionParams params;
        params.duration = 10.0;
        ConversionWorker worker(dir.filePath("in.mp4"), dir.filePath("out.mp4"), params,
                                endless_ffmpeg(QStringLiteral("running"), pid_file));
        WatchedRun run(worker);
        worker.start();
        QTRY_VERIFY_WITH_TIMEOUT(run.reports_before_stop() > 0, 10000);
        const qint64 child = read_pid(pid_file);
        QVERIFY(is_process_running(child));
        run.stop();
        QVERIFY(worker.wait(SOONER_THAN_THE_GRACE_KILL_MS));
        QCoreApplication::processEvents();
        QVERIFY(!is_process_running(child));
        QCOMPARE(run.reports_after_stop(), 0);
        QCOMPARE(*run.reports.completion, std::make_pair(false, CANCELLED));
        QVERIFY(run.reports.errors.isEmpty());
        QCOMPARE(run.reports.signals_after_completion, 0);
    }

    // Whether the stop comes before the child exists, while it is being started or once it
    // runs, the run is cancelled and the child, if any, is ended by the stop.
    void stop_at_any_moment_of_the_start_cancels_data() {
        QTest::addColumn<int>("delay_us");
        QTest::newRow("at once") << 0;
        QTest::newRow("after 200 us") << 200;
        QTest::newRow("after 1 ms") << 1000;
        QTest::newRow("after 3 ms") << 3000;
        QTest::newRow("after 10 ms") << 10000;
        QTest::newRow("after 30 ms") << 30000;
    }
    void stop_at_any_moment_of_the_start_cancels() {
        QFETCH(int, delay_us);
        const QString pid_file = dir.filePath(QStringLiteral("starting.pid"));
        const QString ffmpeg = endless_ffmpeg(QStringLiteral("starting"), pid_file);
        for (int round = 0; round < 5; ++round) {
            ConversionWorker worker(dir.filePath("in.mp4"), dir.filePath("out.mp4"), {}, ffmpeg);
            WatchedRun run(worker);
            worker.start();
            QThread::usleep(static_cast<unsigned long>(delay_us));
            run.stop();
            QVERIFY2(worker.wait(SOONER_THAN_THE_GRACE_KILL_MS), "the stop missed the child");
            QCoreApplication::processEvents();
            QCOMPARE(*run.reports.completion, std::make_pair(false, CANCELLED));
            QVERIFY(run.reports.errors.isEmpty());
            const qint64 child = read_pid(pid_file); // 0: stopped before it started
            QVERIFY(child == 0 || !is_process_running(child));
            QFile::remove(pid_file);
        }
    }

    // A child that takes no notice of SIGTERM (Windows ends it at once anyway) is killed after
    // the worker's grace period; the run still ends as cancelled.
    void a_child_that_ignores_the_stop_is_killed() {
        const QString pid_file = dir.filePath(QStringLiteral("stubborn.pid"));
        ConversionWorker worker(
            dir.filePath("in.mp4"), dir.filePath("out.mp4"), {},
            endless_ffmpeg(QStringLiteral("stubborn"), pid_file, QStringLiteral("ignore-term\n")));
        WatchedRun run(worker);
        worker.start();
        QTRY_VERIFY_WITH_TIMEOUT(read_pid(pid_file) > 0, 10000);
        run.stop();
        QVERIFY(worker.wait(30000));
        QCoreApplication::processEvents();
        QVERIFY(!is_process_running(read_pid(pid_file)));
        QCOMPARE(*run.reports.completion, std::make_pair(false, CANCELLED));
        QVERIFY(run.reports.errors.isEmpty());
    }

    // The worker reads the input with ffprobe before ffmpeg starts; one that hangs there is
    // ended by the stop at once, not at the probe's time limit of 30 seconds.
    void stop_while_the_probe_hangs_ends_it_at_once() {
        QTemporaryDir tools;
        const QString pid_file = tools.filePath(QStringLiteral("ffprobe.pid"));
        write_fake_program(tools.path(), QStringLiteral("ffprobe"),
                           QStringLiteral("pid %1\nsleep 60000").arg(pid_file));
        const QString ffmpeg = write_fake_program(tools.path(), QStringLiteral("ffmpeg"), {});
        const QString input = tools.filePath(QStringLiteral("in.mp4"));
        QFile file(input);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("video") == 5);
        file.close();
        ConversionWorker worker(input, tools.filePath(QStringLiteral("out.mp4")), {}, ffmpeg);
        WatchedRun run(worker);
        worker.start();
        QTRY_VERIFY_WITH_TIMEOUT(read_pid(pid_file) > 0, 10000);
        run.stop();
        QVERIFY(worker.wait(SOONER_THAN_THE_GRACE_KILL_MS));
        QCoreApplication::processEvents();
        QVERIFY(!is_process_running(read_pid(pid_file)));
        QCOMPARE(*run.reports.completion, std::make_pair(false, CANCELLED));
    }

    // The output folder moved away during the run (renamed, dragged elsewhere on the same disk):
    // the partial file goes all the same, from wherever the folder now is.
    void a_stop_removes_the_partial_from_a_moved_folder() {
#ifdef Q_OS_WIN
        QSKIP("Windows keeps a folder that holds an open file where it is, so the program holds "
              "the output folder by its path there; Wine lets it move all the same");
#endif
        QTemporaryDir outputs;
        const QString folder = outputs.filePath(QStringLiteral("videos"));
        QVERIFY(QDir().mkpath(folder));
        ConversionWorker worker(
            dir.filePath("in.mp4"), QDir(folder).filePath(QStringLiteral("out.mp4")), {},
            write_fake_program(dir.path(), QStringLiteral("writing"),
                               QStringLiteral("output\nout out_time_ms=1000000\\n\nsleep 60000")));
        WatchedRun run(worker);
        worker.start();
        QTRY_VERIFY_WITH_TIMEOUT(run.reports_before_stop() > 0, 10000);
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 1); // the partial file
        const QString moved = outputs.filePath(QStringLiteral("moved"));
        QVERIFY(QDir().rename(folder, moved));
        run.stop();
        QVERIFY(worker.wait(SOONER_THAN_THE_GRACE_KILL_MS));
        QCOMPARE(QDir(moved).entryList(QDir::Files), QStringList{});
    }

    // Once the child has been reaped its pid may be anyone's: a stop then reaches nobody.
    void stop_after_the_end_changes_nothing_but_the_flag() {
        const QString output = dir.filePath("done.mp4");
        ConversionWorker worker(dir.filePath("in.mp4"), output, {},
                                write_fake_program(dir.path(), QStringLiteral("quick"),
                                                   QStringLiteral("output\nout progress=end\\n")));
        const Reports reports = run_to_end(worker);
        worker.stop();
        QCoreApplication::processEvents();
        QCOMPARE(*reports.completion, std::make_pair(true, output));
        QVERIFY(reports.errors.isEmpty());
        QVERIFY(worker.should_stop);
    }
};

QTEST_GUILESS_MAIN(TestWorkerStop)
#include "test_worker_stop.moc"
