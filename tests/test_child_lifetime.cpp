#include "core/conversion_worker.h"
#include "test_media.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

// An encoder must not outlive the program: when the program is killed outright (kill -9, a crash,
// the session ending), its ffmpeg child is killed with it instead of encoding on alone.

namespace {

const char* const FFMPEG_VARIABLE = "VTQ_TEST_ENDLESS_FFMPEG";

// The fields of /proc/<pid>/stat after the command name: state, then the parent's id.
QStringList stat_fields(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromLocal8Bit(stat.readAll());
    return text.mid(text.lastIndexOf(u')') + 2).split(u' ');
}

// A process that has ended but is not yet reaped (a zombie) runs no more.
bool is_running(qint64 pid) {
    const QStringList fields = stat_fields(pid);
    return !fields.isEmpty() && fields[0] != QLatin1String("Z");
}

// The first child of `parent` called `name`, waited for up to ten seconds; 0 when none comes.
qint64 wait_for_child(qint64 parent, const QString& name) {
    const QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
        for (const QString& entry : entries) {
            const qint64 pid = entry.toLongLong();
            const QStringList fields = stat_fields(pid);
            QFile comm(QStringLiteral("/proc/%1/comm").arg(entry));
            if (pid > 0 && fields.size() > 1 && fields[1].toLongLong() == parent &&
                comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == name.toUtf8())
                return pid;
        }
        QTest::qWait(50);
    }
    return 0;
}

bool ends_within(qint64 pid, int milliseconds) {
    const QDeadlineTimer deadline(milliseconds);
    while (is_running(pid) && !deadline.hasExpired())
        QTest::qWait(50);
    return !is_running(pid);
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
        // A real ffmpeg that encodes an endless test picture at its own pace, whatever the worker
        // asks of it.
        const QString ffmpeg = write_fake_program(
            dir.path(), "ffmpeg",
            "exec ffmpeg -nostdin -v quiet -re -f lavfi -i testsrc=size=64x64:rate=5 -f null -");
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(FFMPEG_VARIABLE, ffmpeg);
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(QCoreApplication::applicationFilePath(), {"run_a_conversion_until_killed"});
        QVERIFY(program.waitForStarted());

        const qint64 encoder = wait_for_child(program.processId(), "ffmpeg");
        QVERIFY2(encoder > 0, "the conversion never started ffmpeg");
        QVERIFY(is_running(encoder));

        ::kill(static_cast<pid_t>(program.processId()), SIGKILL);
        QVERIFY(program.waitForFinished(5000));
        const bool ended = ends_within(encoder, 5000);
        if (!ended)
            ::kill(static_cast<pid_t>(encoder), SIGKILL); // leave no stray encoder behind
        QVERIFY2(ended, "ffmpeg outlived the killed program");
    }
};

QTEST_GUILESS_MAIN(TestChildLifetime)
#include "test_child_lifetime.moc"
