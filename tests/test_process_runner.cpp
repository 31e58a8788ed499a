#include "core/process_runner.h"
#include "test_media.h"

#include <QTemporaryDir>
#include <QTest>

class TestProcessRunner : public QObject {
    Q_OBJECT

private slots:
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

    void captures_channels_separately_and_merged() {
        QTemporaryDir dir;
        const QString program =
            write_fake_program(dir.path(), "both", "echo out; echo err >&2; exit 3");
        const ProcessResult separate = run_process(program, {}, {5000});
        QVERIFY(separate.started);
        QCOMPARE(separate.exit_code, 3);
        QCOMPARE(separate.standard_output, QString("out\n"));
        QCOMPARE(separate.standard_error, QString("err\n"));
        QVERIFY(!separate.succeeded());

        const ProcessResult merged = run_process(program, {}, {5000, true});
        QCOMPARE(merged.standard_output, QString("out\nerr\n"));
    }

    void arguments_are_never_read_by_a_shell() {
        QTemporaryDir dir;
        const QString program = write_fake_program(dir.path(), "args", "printf '%s|' \"$@\"");
        const ProcessResult result =
            run_process(program, {"a b", "$HOME", "; rm -rf /", "é"}, {5000});
        QCOMPARE(result.standard_output, QString("a b|$HOME|; rm -rf /|é|"));
    }

    void kills_a_child_past_its_limit() {
        QTemporaryDir dir;
        const QString program = write_fake_program(dir.path(), "hang", "exec sleep 30");
        const ProcessResult result = run_process(program, {}, {300});
        QVERIFY(result.started);
        QVERIFY(result.timed_out);
        QVERIFY(!result.succeeded());
    }

    void reports_a_missing_program() {
        const ProcessResult result = run_process("/nonexistent/program", {}, {5000});
        QVERIFY(!result.started);
        QVERIFY(!result.error_description.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestProcessRunner)
#include "test_process_runner.moc"
