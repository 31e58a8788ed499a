#include "core/image_converter.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

// Runs with Qt's plugin folders hidden, as on a machine where the image-format plugins were not
// installed: only the formats built into Qt itself (PNG among them) remain.
class TestImagePluginsMissing : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        QCoreApplication::setLibraryPaths({dir.filePath("no-plugins")});
    }

    void lists_the_missing_formats() {
        QCOMPARE(ImageConverter::missing_image_plugins(), (QStringList{"jpeg", "webp", "ico"}));
    }

    void names_the_missing_plugin_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("message");
        QTest::newRow("webp source") << "in.webp"
                                     << "jpg"
                                     << "in.webp: Qt's image plugin for WEBP is not installed";
        QTest::newRow("jpeg target") << "in.png"
                                     << "jpeg"
                                     << "out: Qt's image plugin for JPEG is not installed";
    }
    void names_the_missing_plugin() {
        QFETCH(QString, input);
        QFETCH(QString, target);
        QFETCH(QString, message);
        // PNG is built in, so the input can be a real picture whatever its name.
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QVERIFY(picture.save(dir.filePath(input), "png"));
        try {
            ImageConverter().convert(dir.filePath(input), dir.filePath("out"), target);
            QFAIL("converted without the plugin");
        } catch (const ImageIoError& error) {
            // The path as the platform writes it: backslashes on Windows.
            QCOMPARE(error.message(), QDir::toNativeSeparators(dir.path() + "/") + message);
        }
        QVERIFY(!QFile::exists(dir.filePath("out")));
    }
};

QTEST_GUILESS_MAIN(TestImagePluginsMissing)
#include "test_image_plugins_missing.moc"
