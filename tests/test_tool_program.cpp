/*
 * Fills a fresh temporary folder with the empty files and folders that a row names, asks
 * platform_tool_program for a tool by its bare name, and compares the answer with the one this
 * platform should give. The rows are the same on every platform; only the expected value is chosen
 * at compile time. Nothing here is run, so empty files are enough.
 */
#include "core/platform/paths_platform.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Which ffmpeg or ffprobe the program starts: on Windows the copy installed beside it, else the
// one on the search path; on Linux always the system's.
class TestToolProgram : public QObject {
    Q_OBJECT

private slots:
    void tool_program_data() {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("bundled"); // whether the copy beside the program is the one
        QTest::newRow("beside the program")
            << QStringList{"ffmpeg.exe", "ffprobe.exe"} << QStringList{} << "ffprobe" << true;
        QTest::newRow("only the other tool beside it")
            << QStringList{"ffprobe.exe"} << QStringList{} << "ffmpeg" << false;
        QTest::newRow("nothing beside it") << QStringList{} << QStringList{} << "ffmpeg" << false;
        // A check that the path merely exists would take this folder for the program.
        QTest::newRow("a folder named like the tool")
            << QStringList{} << QStringList{"ffmpeg.exe"} << "ffmpeg" << false;
        QTest::newRow("a file without the program extension")
            << QStringList{"ffmpeg"} << QStringList{} << "ffmpeg" << false;
    }
    void tool_program() {
        QFETCH(QStringList, files);
        QFETCH(QStringList, folders);
        QFETCH(QString, name);
        QFETCH(bool, bundled);
        QTemporaryDir program_dir;
        QVERIFY(program_dir.isValid());
        for (const QString& file : files) {
            QFile tool(program_dir.filePath(file));
            // Opening for writing creates the file, and tool closes it at the end of each turn.
            QVERIFY(tool.open(QIODevice::WriteOnly));
        }
        for (const QString& folder : folders)
            QVERIFY(QDir(program_dir.path()).mkdir(folder));
#ifdef Q_OS_WIN
        // Row one expects the folder's path plus "ffprobe.exe" with backslashes; the others expect
        // the bare name back.
        const QString expected =
            bundled ? QDir::toNativeSeparators(program_dir.filePath(name + ".exe")) : name;
#else
        Q_UNUSED(bundled);
        const QString expected = name;
#endif
        QCOMPARE(platform_tool_program(name, program_dir.path()), expected);
    }

    void no_program_directory_means_the_search_path() {
        QCOMPARE(platform_tool_program("ffprobe", QString()), QStringLiteral("ffprobe"));
    }
};

QTEST_GUILESS_MAIN(TestToolProgram)
#include "test_tool_program.moc"
