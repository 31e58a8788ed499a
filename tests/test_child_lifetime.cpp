#include "core/conversion_worker.h"
#include "test_media.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// An encoder must not outlive the program: when the program is killed outright (kill -9, Task
// Manager, a crash, the session ending), its ffmpeg child is killed with it instead of encoding
// on alone. Linux ties the child with PR_SET_PDEATHSIG, Windows with a job object.

namespace {

const char* const FFMPEG_VARIABLE = "VTQ_TEST_ENDLESS_FFMPEG";

// The process id that the fake encoder writes into `path` once it runs, waited for up to ten
// seconds; 0 when it never comes.
qint64 wait_for_pid_file(const QString& path) {
    const QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            return file.readAll().trimmed().toLongLong();
        QTest::qWait(50);
    }
    return 0;
}

bool ends_within(qint64 pid, int milliseconds) {
    const QDeadlineTimer deadline(milliseconds);
    while (is_process_running(pid) && !deadline.hasExpired())
        QTest::qWait(50);
    return !is_process_running(pid);
}

} // namespace

class TestChildLifetime : public QObject {
    Q_OBJECT

private slots:
    // The program under test, started by the test below in a process of its own: a conversion
    // whose ffmpeg never finishes.
    void run_a_conversion_until_killed() {
        const QString ffmpeg = qEnvironmentVariable(FFMPEG_VARIABLE);
        if (ffmpeg.isEmpty())
            QSKIP("runs only as the child of ffmpeg_dies_with_a_killed_program");
        ConversionWorker worker(QCoreApplication::applicationFilePath(),
                                QDir::temp().filePath("out.mp4"), {}, ffmpeg);
        worker.start();
        QTest::qWait(60000);
        worker.stop();
        worker.wait();
    }

    void ffmpeg_dies_with_a_killed_program() {
        QTemporaryDir dir;
        const QString pid_file = dir.filePath(QStringLiteral("encoder.pid"));
        // An encoder that runs far longer than the test, whatever the worker asks of it.
        const QString ffmpeg =
            write_fake_program(dir.path(), QStringLiteral("ffmpeg"),
                               QStringLiteral("pid %1\nsleep 120000").arg(pid_file));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(FFMPEG_VARIABLE, ffmpeg);
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(QCoreApplication::applicationFilePath(), {"run_a_conversion_until_killed"});
        QVERIFY(program.waitForStarted());

        const qint64 encoder = wait_for_pid_file(pid_file);
        QVERIFY2(encoder > 0, "the conversion never started ffmpeg");
        QVERIFY(is_process_running(encoder));

        program.kill(); // SIGKILL, TerminateProcess: nothing of the program runs on
        QVERIFY(program.waitForFinished(5000));
        const bool ended = ends_within(encoder, 5000);
        if (!ended)
            kill_process(encoder); // leave no stray encoder behind
        QVERIFY2(ended, "ffmpeg outlived the killed program");
    }
};

QTEST_GUILESS_MAIN(TestChildLifetime)
#include "test_child_lifetime.moc"
