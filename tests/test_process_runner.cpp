#include "core/platform/process_platform.h"
#include "core/process_runner.h"
#include "no_pidfd.h"
#include "test_media.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <thread>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

// Set when this test runs again as its own child on a kernel made to lack pidfd_open.
const char* const NO_PIDFD_VARIABLE = "VTQ_TEST_WITHOUT_PIDFD";

// A limit that a child which ends by itself never reaches, even on a loaded machine under Wine,
// where a start alone can take seconds.
constexpr int PATIENT_MS = 30000;

// A child that says it runs, then waits far longer than any test.
QString write_sleeper(const QString& dir, const QString& name) {
    return write_fake_program(dir, name, QStringLiteral("out ready\\n\nsleep 60000"));
}

// A child is running exactly when it has not ended within this wait.
bool still_running_after_a_while(QProcess& process) {
    return !process.waitForFinished(300);
}

} // namespace

class TestProcessRunner : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        if (qEnvironmentVariableIsSet(NO_PIDFD_VARIABLE))
            QVERIFY2(refuse_pidfd_open(), "could not take pidfd_open away");
    }

    void splits_every_line_end_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("lf") << "a\nb\n" << QStringList{"a", "b"};
        QTest::newRow("cr") << "a\rb\r" << QStringList{"a", "b"};
        QTest::newRow("crlf") << "a\r\nb\r\n" << QStringList{"a", "b"};
        QTest::newRow("mixed, unterminated tail")
            << "a\r\n\rb\nc" << QStringList{"a", "", "b", "c"};
        QTest::newRow("empty lines kept") << "\n\n" << QStringList{"", ""};
    }
    void splits_every_line_end() {
        QFETCH(QString, text);
        QFETCH(QStringList, lines);
        QCOMPARE(split_lines(text), lines);
    }

    void holds_a_cr_across_chunks() {
        LineSplitter splitter;
        QCOMPARE(splitter.feed("a\r"), QStringList{"a"});
        QCOMPARE(splitter.feed("\nb"), QStringList{});
        QCOMPARE(splitter.finish(), QStringList{"b"});
    }

    // Text without line ends keeps only the end of its line, at most LONGEST_LINE characters.
    void a_line_without_end_keeps_its_tail() {
        LineSplitter splitter;
        const QString flood(LineSplitter::LONGEST_LINE * 10, u'x');
        for (int i = 0; i < 10; ++i)
            QCOMPARE(splitter.feed(flood), QStringList{});
        QCOMPARE(splitter.feed(QStringLiteral("end\nnext")),
                 QStringList{QString(LineSplitter::LONGEST_LINE - 3, u'x') + "end"});
        QCOMPARE(splitter.finish(), QStringList{"next"});
    }

    // A child that writes far more than the caller keeps: each channel holds its last bytes.
    void a_flood_of_output_keeps_its_tail() {
        QTemporaryDir dir;
        const QString program =
            write_fake_program(dir.path(), "flood", "lines 1 20000 out\nerr last\n");
        ProcessOptions options;
        options.timeout_ms = PATIENT_MS;
        options.max_output_bytes = 1000;
        const ProcessResult result = run_process(program, {}, options);
        QVERIFY(result.succeeded());
        QVERIFY(result.output_cut);
        QVERIFY(result.standard_output.size() <= 1000);
        QVERIFY(result.standard_output.endsWith("out 20000\n"));
        QCOMPARE(result.standard_error, QString("last"));
        QVERIFY(!run_process(program, {}, {PATIENT_MS}).output_cut);
    }

    void captures_channels_separately_and_merged() {
        QTemporaryDir dir;
        const QString program =
            write_fake_program(dir.path(), "both", "out out\\n\nerr err\\n\nexit 3");
        const ProcessResult separate = run_process(program, {}, {PATIENT_MS});
        QVERIFY(separate.started);
        QCOMPARE(separate.exit_code, 3);
        QCOMPARE(separate.standard_output, QString("out\n"));
        QCOMPARE(separate.standard_error, QString("err\n"));
        QVERIFY(!separate.succeeded());

        const ProcessResult merged = run_process(program, {}, {PATIENT_MS, true});
        QCOMPARE(merged.standard_output, QString("out\nerr\n"));
    }

    void arguments_are_never_read_by_a_shell() {
        QTemporaryDir dir;
        const QString program = write_fake_program(dir.path(), "args", "args -");
        const QStringList arguments = {"a b",           "$HOME", "; rm -rf /", "é", "%PATH%",
                                       R"("quoted" \)", ""};
        const ProcessResult result = run_process(program, arguments, {PATIENT_MS});
        QCOMPARE(split_lines(result.standard_output), arguments);
    }

    void kills_a_child_past_its_limit() {
        QTemporaryDir dir;
        const QString program = write_fake_program(dir.path(), "hang", "sleep 30000");
        const ProcessResult result = run_process(program, {}, {300});
        QVERIFY(result.started);
        QVERIFY(result.timed_out);
        QVERIFY(!result.succeeded());
    }

    void kills_a_child_whose_caller_stops_it() {
        QTemporaryDir dir;
        const QString program = write_fake_program(dir.path(), "hang", "sleep 30000");
        std::atomic<bool> stop{false};
        ProcessOptions options;
        options.timeout_ms = PATIENT_MS;
        options.stop = &stop;
        // Raised from another thread while the child runs, as a window drops a probe.
        std::thread caller([&stop] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            stop = true;
        });
        const ProcessResult result = run_process(program, {}, options);
        caller.join();
        QVERIFY(result.started);
        QVERIFY(result.stopped);
        QVERIFY(!result.timed_out);
        QVERIFY(!result.succeeded());
    }

    void a_stop_flag_left_down_changes_nothing() {
        QTemporaryDir dir;
        const QString program = write_fake_program(dir.path(), "talk", "sleep 100\nout hello");
        const std::atomic<bool> stop{false};
        ProcessOptions options;
        options.timeout_ms = PATIENT_MS;
        options.stop = &stop;
        const ProcessResult result = run_process(program, {}, options);
        QVERIFY(result.succeeded());
        QCOMPARE(result.standard_output, QStringLiteral("hello"));
    }

    void reports_a_missing_program() {
        const ProcessResult result = run_process("/nonexistent/program", {}, {PATIENT_MS});
        QVERIFY(!result.started);
        QVERIFY(!result.error_description.isEmpty());
    }

    // A console program started from one with a console window shares that window unless it is
    // started with CREATE_NO_WINDOW. A test without a console window makes itself one where the
    // system lets it (Wine's does not; there the case skips).
    void children_open_no_console_window() {
#ifndef Q_OS_WIN
        QSKIP("console windows exist on Windows only");
#else
        if (!GetConsoleWindow() && !AllocConsole())
            QSKIP("this system gives the test no console window");
        QVERIFY(GetConsoleWindow());
        QTemporaryDir dir;
        const ProcessResult result =
            run_process(write_fake_program(dir.path(), "console", "console"), {}, {PATIENT_MS});
        QCOMPARE(result.standard_output, QStringLiteral("none\n"));
#endif
    }

    // SIGTERM on Linux; on Windows an immediate end, after the child has been let run (it
    // starts suspended until it is in the program's job).
    void terminate_ends_a_running_child() {
        QTemporaryDir dir;
        QProcess process;
        platform::ChildHandle child;
        QVERIFY(start_process(process, write_sleeper(dir.path(), "sleeper"), {}, {}, child));
        QVERIFY(!child.is_empty());
        QVERIFY(process.waitForReadyRead(10000));
        QCOMPARE(process.readAll(), QByteArray("ready\n"));
        child.terminate();
        QVERIFY(process.waitForFinished(10000));
#ifdef Q_OS_WIN
        QCOMPARE(process.exitCode(), 1);
#else
        QCOMPARE(process.exitStatus(), QProcess::CrashExit);
        QCOMPARE(process.exitCode(), 15); // SIGTERM
#endif
    }

    // Once its child has been reaped, a handle names nobody: not a child started later, even one
    // that the system gave the same process id.
    void a_handle_outliving_its_child_ends_nothing() {
        QTemporaryDir dir;
        QProcess first;
        platform::ChildHandle stale;
        QVERIFY(
            start_process(first, write_fake_program(dir.path(), "quick", "exit 0"), {}, {}, stale));
        QVERIFY(first.waitForFinished(10000));
        stale.terminate();

        QProcess second;
        platform::ChildHandle current;
        QVERIFY(start_process(second, write_sleeper(dir.path(), "sleeper"), {}, {}, current));
        QVERIFY(second.waitForReadyRead(10000));
        stale.terminate();
        QVERIFY(still_running_after_a_while(second));
        current.terminate();
        QVERIFY(second.waitForFinished(10000));
    }

    void moved_handles_keep_their_child() {
        QTemporaryDir dir;
        QProcess process;
        platform::ChildHandle started;
        QVERIFY(start_process(process, write_sleeper(dir.path(), "sleeper"), {}, {}, started));
        platform::ChildHandle kept = std::move(started);
        QVERIFY(started.is_empty());
        started.terminate(); // names nobody now
        QVERIFY(process.waitForReadyRead(10000));
        QVERIFY(still_running_after_a_while(process));
        kept.terminate();
        QVERIFY(process.waitForFinished(10000));
    }

    // Where the kernel has no pidfd, the pid names the child, and only while it is an unreaped
    // child of ours: the cases above, run again in a child of this test that lacks pidfd_open.
    void without_pidfd_the_pid_serves() {
#ifndef Q_OS_LINUX
        QSKIP("pidfds exist on Linux only");
#else
        if (qEnvironmentVariableIsSet(NO_PIDFD_VARIABLE))
            QSKIP("already running without pidfd_open");
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(NO_PIDFD_VARIABLE, QStringLiteral("1"));
        QProcess again;
        again.setProcessEnvironment(environment);
        again.setProcessChannelMode(QProcess::MergedChannels);
        again.start(QCoreApplication::applicationFilePath(),
                    {"terminate_ends_a_running_child", "a_handle_outliving_its_child_ends_nothing",
                     "moved_handles_keep_their_child"});
        QVERIFY(again.waitForFinished(60000));
        const QByteArray output = again.readAll();
        QVERIFY2(again.exitStatus() == QProcess::NormalExit && again.exitCode() == 0,
                 output.constData());
        QVERIFY2(output.contains("Totals: 5 passed, 0 failed, 0 skipped"), output.constData());
#endif
    }
};

QTEST_GUILESS_MAIN(TestProcessRunner)
#include "test_process_runner.moc"
