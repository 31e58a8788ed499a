#include "core/file_names.h"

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
        QTest::newRow("leading dot only") << "/v/.mp4"
                                          << ""
                                          << ".mp4";
        QTest::newRow("trailing dot") << "clip."
                                      << ""
                                      << "clip.";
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
};

QTEST_GUILESS_MAIN(TestFileNames)
#include "test_file_names.moc"
