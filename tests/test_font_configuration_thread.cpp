#include "core/platform/fonts_platform.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QTest>

// The program reads the system's font configuration on a thread while Qt starts: Qt's font
// database must then hold the system's fonts and measure text as it does without that thread.
class TestFontConfigurationThread : public QObject {
    Q_OBJECT

private slots:
    void fonts_read_beside_the_start_of_qt() {
#ifdef Q_OS_WIN
        QSKIP("Windows keeps no font configuration to read, and the tests' offscreen platform "
              "lists no fonts there");
#endif
        QVERIFY(!QFontDatabase::families().isEmpty());
        // What Qt finds for a family the system has, here its default one.
        const QFont font = QGuiApplication::font();
        QVERIFY(QFontDatabase::families().contains(QFontInfo(font).family()));
        QVERIFY(QFontMetrics(font).horizontalAdvance(QStringLiteral("Vantorq")) > 0);
    }

    void waiting_again_returns_at_once() {
        platform::FontConfigurationReader reader;
        reader.wait();
        reader.wait();
    }
};

int main(int argc, char** argv) {
    platform::FontConfigurationReader font_configuration; // as the program starts
    QGuiApplication app(argc, argv);
    font_configuration.wait();
    TestFontConfigurationThread test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_font_configuration_thread.moc"
