/*
 * Checks that JSON text is read within a depth limit and otherwise just as nlohmann's ordered_json
 * reads it. nested_lists builds the deep documents, which go both straight into parse_json_bounded
 * and, through a fake ffprobe, into VideoAnalyzer. The table tests compare compact dumps, so a
 * difference in member order fails as surely as one in a value.
 */
#include "core/analyzer.h"
#include "core/json_reading.h"
#include "stdout_capture.h"
#include "test_media.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The object is level 0 and the outermost list level 1, so the innermost list sits at level depth:
// nested_lists(2) gives {"streams": [[]]}.
std::string nested_lists(int depth) {
    return "{\"streams\": " + std::string(depth, '[') + std::string(depth, ']') + "}";
}

} // namespace

class TestJsonReading : public QObject {
    Q_OBJECT

private slots:
    void refuses_only_deep_documents_data() {
        QTest::addColumn<int>("depth");
        QTest::addColumn<bool>("accepted");
        // Levels count from 0, the object around the lists.
        QTest::newRow("one list") << 1 << true;
        QTest::newRow("at the limit") << JSON_MAX_DEPTH << true;
        QTest::newRow("past the limit") << JSON_MAX_DEPTH + 1 << false;
        QTest::newRow("deep enough to overflow the stack") << 200000 << false;
    }
    void refuses_only_deep_documents() {
        QFETCH(int, depth);
        QFETCH(bool, accepted);
        bool parsed = false;
        try {
            // A refusal arrives as an exception, which leaves parsed false; a document that is
            // read must still have the object on top.
            parsed = parse_json_bounded(nested_lists(depth)).is_object();
        } catch (const std::exception&) {
        }
        QCOMPARE(parsed, accepted);
    }

    // The reader builds the tree itself, in time linear in the text; what it builds is what the
    // library's own parser builds.
    void reads_as_the_library_does_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("every kind of value")
            << QByteArray(R"({"t": "été", "i": -3, "u": 18446744073709551615, "f": 1.5e-3,)"
                          R"( "b": [true, false, null], "o": {}, "l": []})");
        QTest::newRow("members in file order")
            << QByteArray(R"({"z": 1, "a": 2, "m": {"y": 3, "b": 4}})");
        // A repeated key keeps its first position but takes its last value whole: a is 3 and still
        // comes first, and b is {"y": 2}, not a mix of both maps.
        QTest::newRow("a key twice: first place, last value")
            << QByteArray(R"({"a": 1, "b": {"x": 1}, "a": 3, "b": {"y": 2}, "c": 0})");
        QTest::newRow("a key three times, nested")
            << QByteArray(R"({"o": {"k": 1, "j": 0, "k": 2, "k": 3}})");
        QTest::newRow("top level list") << QByteArray(R"([{"a": 1, "a": 2}, 3])");
    }
    void reads_as_the_library_does() {
        QFETCH(QByteArray, text);
        const std::string document = text.toStdString();
        QCOMPARE(QString::fromStdString(parse_json_bounded(document).dump()),
                 QString::fromStdString(nlohmann::ordered_json::parse(document).dump()));
    }

    void keeps_the_library_errors() {
        QVERIFY_THROWS_EXCEPTION(nlohmann::ordered_json::parse_error,
                                 parse_json_bounded("{\"a\": }"));
    }

    // Found by the ffprobe fuzzer: a deeply nested document crashed the probe (stack overflow
    // while copying the stream list) instead of being reported.
    void probe_reports_a_deeply_nested_document() {
        QTemporaryDir dir;
        QFile document(dir.filePath("deep.json"));
        QVERIFY(document.open(QIODevice::WriteOnly));
        document.write(QByteArray::fromStdString(nested_lists(200000)));
        document.close();
        // The fake ffprobe prints the prepared file, so the analyzer receives the deep document as
        // the program's answer. The path it is asked to analyze is just a file that exists.
        const QString ffprobe =
            write_fake_program(dir.path(), "ffprobe", "cat " + document.fileName());
        StdoutCapture output;
        const std::optional<MediaInfo> info = VideoAnalyzer(ffprobe).analyze_video(ffprobe);
        const QString printed = output.take();
        QVERIFY(!info);
        QVERIFY2(printed.startsWith("Erreur analyse vidéo: "), qPrintable(printed));
    }
};

QTEST_GUILESS_MAIN(TestJsonReading)
#include "test_json_reading.moc"
