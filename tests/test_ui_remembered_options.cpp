// The video options the user chose last come back at the next start, from the same keys of the
// settings file; a value the window no longer offers leaves the default in place.

#include "window_harness.h"

#include <QComboBox>
#include <QSpinBox>
#include <QTest>

namespace {

// What the option widgets show, in one line, for comparing whole states at once.
QString shown_options(const MainWindow& w) {
    // Preset and frame rate are compared by their shown text, so the expected lines hold for an
    // English window only; resolution and codecs are compared by item data, which is "h264"
    // whatever label the list shows.
    return QStringList{w.combo_preset->currentText(),
                       w.combo_format->currentText(),
                       w.combo_video_codec->currentData().toString(),
                       w.combo_audio_codec->currentData().toString(),
                       w.combo_resolution->currentData().toString(),
                       QString::number(w.spin_custom_width->value()),
                       QString::number(w.spin_custom_height->value()),
                       QString::number(w.spin_video_bitrate->value()),
                       QString::number(w.spin_audio_bitrate->value()),
                       w.combo_fps->currentText()}
        .join(QLatin1Char('|'));
}

// Ten fields in the order of shown_options(). The custom size reads 1920 and 1080 even while the
// resolution is "auto", because the spin boxes keep their values when they are not in use.
const QString kDefaults = QStringLiteral("Balanced|mp4|h264|aac|auto|1920|1080|2500|192|Auto");

} // namespace

// The first test goes from file to widgets, the second from widgets to file and back into another
// window. Both compare whole states, so a choice that disturbs another one fails too.
class TestUiRememberedOptions : public QObject {
    Q_OBJECT

private slots:
    // Each row pairs the raw bytes of a settings file with the line the window must then show.
    // Empty bytes mean that the test writes no file.
    void restores_the_stored_choices_data() {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("no file") << QByteArray() << kDefaults;
        QTest::newRow("every key")
            << QByteArray(R"({"last_format": "mkv", "last_video_codec": "h265",
                "last_audio_codec": "opus", "last_quality_preset": "custom",
                "advanced_settings": {"video_bitrate": 8000, "audio_bitrate": 320,
                "resolution": "custom", "frame_rate": "25", "custom_width": 1000,
                "custom_height": 500}})")
            << QStringLiteral("Custom|mkv|h265|opus|custom|1000|500|8000|320|25");
        // Keys that are absent keep their defaults one by one: the preset changes while the
        // bitrates stay at 2500 and 192. A listed size leaves the custom boxes at 1920 and 1080,
        // and a frame rate may be the number 60 as well as the text "25" of the row above.
        QTest::newRow("a preset, a list size, a numeric frame rate")
            << QByteArray(R"({"last_quality_preset": "extreme",
                "advanced_settings": {"resolution": "1280x720", "frame_rate": 60}})")
            << QStringLiteral(
                   "Extreme (minimal quality)|mp4|h264|aac|1280x720|1920|1080|2500|192|60");
        // The container's rule applies to what came back: WebM holds VP9 and Opus only.
        QTest::newRow("codecs the container cannot hold")
            << QByteArray(R"({"last_format": "webm", "last_video_codec": "h264",
                "last_audio_codec": "aac"})")
            << QStringLiteral("Balanced|webm|vp9|opus|auto|1920|1080|2500|192|Auto");
        // Numbers out of range are dropped, not moved to the nearest limit: 90000 must give 2500,
        // and a width of 99999 must give 1920. Handing them straight to a spin box would clamp
        // them instead.
        QTest::newRow("values no longer offered")
            << QByteArray(R"({"last_format": "wmv", "last_video_codec": "av1",
                "last_audio_codec": "flac", "last_quality_preset": "turbo",
                "advanced_settings": {"video_bitrate": 90000, "audio_bitrate": 8,
                "resolution": "999x1", "frame_rate": "29.97", "custom_width": 99999}})")
            << kDefaults;
        // A plausible value of the wrong JSON kind is not converted: the text "8000" leaves 2500,
        // and 128.5 is not rounded to 128 but leaves 192.
        QTest::newRow("values of other kinds")
            << QByteArray(R"({"last_format": 4, "last_video_codec": null,
                "last_audio_codec": ["aac"], "last_quality_preset": 2,
                "advanced_settings": {"video_bitrate": "8000", "audio_bitrate": 128.5,
                "resolution": false, "frame_rate": {}}})")
            << kDefaults;
        // Every nested option is looked up below this key, so a number in its place must read as
        // "nothing stored" and not stop the window from opening.
        QTest::newRow("a map replaced by a number")
            << QByteArray(R"({"advanced_settings": 7})") << kDefaults;
    }
    void restores_the_stored_choices() {
        QFETCH(QByteArray, stored);
        QFETCH(QString, shown);
        WindowWorld world;
        if (!stored.isEmpty()) {
            world.write_settings(stored);
        }
        // Created after the file is written, because it reads the file at its start. The language
        // is then set on top of what was read, before the window builds its lists, so that the
        // preset reads "Balanced".
        world.settings = std::make_unique<SettingsManager>();
        world.settings->set(QStringLiteral("language"), "en");
        MainWindow window(*world.settings, world.root(), world.services({}, {}));
        QCOMPARE(shown_options(window), shown);
        // Falling back is silent, even in the WebM row, where h264 and aac turn into vp9 and opus.
        QVERIFY(world.dialogs->shown.isEmpty());
    }

    // Choices made in one window are the next window's start, under the keys old files use.
    void changes_are_stored_for_the_next_start() {
        WindowHarness first;
        MainWindow& w = *first;
        // The container goes first, since its rule can replace the codecs chosen below.
        w.combo_format->setCurrentIndex(w.combo_format->findText(QStringLiteral("mov")));
        w.combo_video_codec->setCurrentIndex(w.combo_video_codec->findData("mpeg4"));
        w.combo_audio_codec->setCurrentIndex(w.combo_audio_codec->findData("ac3"));
        // Index 5 is the custom preset, which leaves the bitrates free; it has to precede the two
        // bitrate values.
        w.combo_preset->setCurrentIndex(5);
        w.spin_video_bitrate->setValue(4200);
        w.spin_audio_bitrate->setValue(96);
        w.combo_resolution->setCurrentIndex(w.combo_resolution->findData("custom"));
        w.spin_custom_width->setValue(800);
        w.spin_custom_height->setValue(600);
        w.combo_fps->setCurrentIndex(w.combo_fps->findText(QStringLiteral("30")));
        const QString chosen = shown_options(w);
        // Proves that each choice above took effect. A text or data value not found gives index
        // -1, which empties the list and would show here as an empty field.
        QCOMPARE(chosen, QStringLiteral("Custom|mov|mpeg4|ac3|custom|800|600|4200|96|30"));

        QCOMPARE(stored_text(first.settings(), "last_format"), QStringLiteral("mov"));
        QCOMPARE(stored_text(first.settings(), "last_video_codec"), QStringLiteral("mpeg4"));
        QCOMPARE(stored_text(first.settings(), "last_audio_codec"), QStringLiteral("ac3"));
        QCOMPARE(stored_text(first.settings(), "last_quality_preset"), QStringLiteral("custom"));
        // The dot steps into the nested map: this is the "resolution" key inside
        // "advanced_settings", as in the JSON rows above.
        QCOMPARE(stored_text(first.settings(), "advanced_settings.resolution"),
                 QStringLiteral("custom"));
        QCOMPARE(stored_text(first.settings(), "advanced_settings.frame_rate"),
                 QStringLiteral("30"));
        // Bitrates must be stored as numbers, since a text such as "8000" is refused when read
        // back.
        QVERIFY(first.stored("advanced_settings.video_bitrate") == 4200);
        QVERIFY(first.stored("advanced_settings.audio_bitrate") == 96);

        // The first item shows "Auto" but is stored as "auto", a value that does not depend on the
        // label.
        w.combo_fps->setCurrentIndex(0);
        QCOMPARE(stored_text(first.settings(), "advanced_settings.frame_rate"),
                 QStringLiteral("auto"));
        // Back to 30, because `chosen` was taken with that rate and the second window is compared
        // with it.
        w.combo_fps->setCurrentIndex(w.combo_fps->findText(QStringLiteral("30")));

        // The first window is still open here, so its choices must reach the file as they are
        // made, not when it closes.
        SettingsManager reread; // from the file, as the next start reads it
        MainWindow second(reread, first.world.root(), first.world.services({}, {}));
        QCOMPARE(shown_options(second), chosen);
    }
};

QTEST_MAIN(TestUiRememberedOptions)
#include "test_ui_remembered_options.moc"
