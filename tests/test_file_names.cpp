/*
 * Checks how paths are split into extension and stem, how a number is put in front of the
 * extension, and how a name that nothing on disk uses yet is found. The first two checks are
 * tables: Qt Test runs the function with the _data suffix and then the slot of the same name once
 * per row, where QFETCH reads that row's columns. The last check works on real entries in a
 * temporary folder, adding one at a time so that each answer depends on the steps before it.
 */
#include "core/file_names.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestFileNames : public QObject {
    Q_OBJECT

private slots:
    void splits_names_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("stem");
        QTest::newRow("plain") << "/v/clip.mp4"
                               << "mp4"
                               << "clip";
        QTest::newRow("case kept") << "CLIP.MP4"
                                   << "MP4"
                                   << "CLIP";
        QTest::newRow("last dot") << "a.b.mkv"
                                  << "mkv"
                                  << "a.b";
        // A name whose only dot comes first has no extension, so the whole of ".mp4" is the stem.
        QTest::newRow("leading dot only") << "/v/.mp4"
                                          << ""
                                          << ".mp4";
        QTest::newRow("trailing dot") << "clip."
                                      << ""
                                      << "clip.";
        // The dot has to be looked for after the last slash; otherwise this path would give
        // "d/clip" as its extension.
        QTest::newRow("dot in folder only") << "/v.d/clip"
                                            << ""
                                            << "clip";
        QTest::newRow("spaces and accents") << "été 2024.mov"
                                            << "mov"
                                            << "été 2024";
        QTest::newRow("empty") << ""
                               << ""
                               << "";
    }
    void splits_names() {
        QFETCH(QString, path);
        QFETCH(QString, extension);
        QFETCH(QString, stem);
        QCOMPARE(file_name_extension(path), extension);
        QCOMPARE(file_name_stem(path), stem);
    }

    void numbers_names_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("numbered");
        QTest::newRow("before the extension") << "/out/clip_converted.mp4"
                                              << "/out/clip_converted (2).mp4";
        QTest::newRow("no extension") << "/out/clip"
                                      << "/out/clip (2)";
        QTest::newRow("dots in the folder and the name") << "/a.b/x.y.png"
                                                         << "/a.b/x.y (2).png";
        // Chained QString::arg calls could take %1 and %2 in the user's own file name for
        // placeholders, so this row demands that they come through untouched.
        QTest::newRow("placeholders in the name stay") << "%1 %2.mp4"
                                                       << "%1 %2 (2).mp4";
        QTest::newRow("Windows folder") << "C:\\out\\clip.mp4"
                                        << "C:\\out\\clip (2).mp4";
    }
    void numbers_names() {
        QFETCH(QString, path);
        QFETCH(QString, numbered);
#ifndef Q_OS_WIN
        if (path.contains(u'\\'))
            QSKIP("a backslash is part of a file name here");
#endif
        QCOMPARE(numbered_path(path, 2), numbered);
    }

    // The first name nothing stands at: earlier outputs, a folder and a dangling link all count.
    void finds_the_first_free_name() {
        QTemporaryDir dir;
        const QString target = dir.filePath("clip_converted.mp4");
        QCOMPARE(first_free_path(target), target);
        const auto touch = [](const QString& path) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        };
        touch(target);
        // Numbering starts at 2, as the unnumbered file counts as the first.
        QCOMPARE(first_free_path(target), dir.filePath("clip_converted (2).mp4"));
        touch(dir.filePath("clip_converted (2).mp4"));
        QVERIFY(QDir(dir.path()).mkdir("clip_converted (3).mp4"));
#ifndef Q_OS_WIN
        // The link's target does not exist, and QFile::exists follows links, so a plain existence
        // test would call this name free.
        QVERIFY(QFile::link(dir.filePath("nowhere"), dir.filePath("clip_converted (4).mp4")));
        QCOMPARE(first_free_path(target), dir.filePath("clip_converted (5).mp4"));
#else
        QCOMPARE(first_free_path(target), dir.filePath("clip_converted (4).mp4"));
#endif
    }
};

QTEST_GUILESS_MAIN(TestFileNames)
#include "test_file_names.moc"
