// A failed run through the real window and the real ffmpeg: the one box it shows names the
// cause in the window's language, with ffmpeg's last lines behind its details.

#include "file_faults.h"
#include "window_harness.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <memory>

// Provokes five kinds of conversion failure, each in an English and a French window, and checks
// what the user is left with. The data function crosses causes with languages. The test then
// builds a window with its settings already stored, sets up the conditions for the cause, takes a
// clip in and presses Start. The cause string does two jobs: it selects the set-up and, behind
// "cause_", it is the key of the sentence expected in the box. Rows are skipped where the machine
// cannot produce their failure.
class TestUiFailureCauses : public QObject {
    Q_OBJECT

    QTemporaryDir media;

private slots:
    void initTestCase() {
        VTQ_REQUIRE_FFMPEG();
        QVERIFY(media.isValid());
    }

    void failed_run_names_its_cause_data() {
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("language");
        for (const char* cause : {"disk_full", "folder_not_writable", "name_too_long",
                                  "picture_too_large", "hardware_encoder_failed"})
            for (const char* language : {"en", "fr"})
                QTest::addRow("%s, %s", cause, language) << cause << language;
    }
    void failed_run_names_its_cause() {
        QFETCH(QString, cause);
        QFETCH(QString, language);
        const bool gpu = cause == QLatin1String("hardware_encoder_failed");
        WindowHarness window(gpu ? Adapter::Nvidia : Adapter::None, [&](SettingsManager& stored) {
            stored.set(QStringLiteral("language"), language.toStdString());
            stored.set(QStringLiteral("use_gpu"), gpu);
        });
        QString folder = window.dir.filePath(QStringLiteral("out"));
        QVERIFY(QDir().mkpath(folder));
        ClipSpec spec;
        spec.seconds = 0.4;
        spec.size = QStringLiteral("64x48");
        QString stem = QStringLiteral("clip");
        QString format = QStringLiteral("mp4");
        // Declared outside the branch so that the small file system outlives the run and the
        // folder listing at the end. It stays null for the causes that need no mount.
        std::unique_ptr<SmallTmpfs> tmpfs;
        if (cause == QLatin1String("disk_full") || cause == QLatin1String("folder_not_writable")) {
            const bool read_only = cause == QLatin1String("folder_not_writable");
            tmpfs = std::make_unique<SmallTmpfs>(folder, 4096, read_only);
            if (!tmpfs->mounted())
                QSKIP("mounting a small file system needs root");
            // The output has to outgrow the small file system: 320x240 has 25 times the pixels of
            // 64x48, and 2 seconds is five times 0.4.
            spec.seconds = 2;
            spec.size = QStringLiteral("320x240");
        } else if (cause == QLatin1String("name_too_long")) {
            // The source's name fits, the output's does not (a partial beside a name that fits
            // is shortened to fit too).
            stem = QString(250, u'n');
        } else if (cause == QLatin1String("picture_too_large")) {
            spec.size = QStringLiteral("8200x16"); // MPEG-4 Part 2 stops at 8191 pixels
            spec.seconds = 0.2;
            spec.audio = false;
            format = QStringLiteral("avi");
        }
        const QString input = make_clip(window.dir.path(), stem + QStringLiteral(".mov"), spec);

        window->show();
        take_file(window, input);
        QVERIFY(window->video_info.has_value());
        // The reply must be queued before the click, because the folder dialog is answered while
        // the click is being handled.
        window.dialogs->path_replies.enqueue(folder);
        window->btn_select_output->click();
        window->combo_format->setCurrentText(format);
        if (format == QLatin1String("avi"))
            window->_set_combo_codec(window->combo_video_codec, QStringLiteral("mpeg4"));
        if (gpu)
            QVERIFY(window->check_use_gpu->isChecked());
        // Forgets the boxes of the set-up, so that the later check on kinds() counts those of the
        // run alone.
        window.dialogs->shown.clear();
        window->btn_convert->click();
        QTRY_VERIFY_WITH_TIMEOUT(window->btn_stop->isHidden(), 30000);
        QCoreApplication::processEvents();

        QVERIFY(!window.dialogs->shown.isEmpty());
        const ShownDialog box = window.dialogs->shown.last();
        // An information box means the conversion succeeded on real hardware, so there is no
        // failure here to examine.
        if (gpu && box.kind == QLatin1String("information"))
            QSKIP("this machine's graphics encoder works");
        QVERIFY2(window.dialogs->kinds() == QStringList{QStringLiteral("critical")},
                 qPrintable(box.kind + ": " + box.text + "\n" + box.details));
        QCOMPARE(box.title, window.text("conversion_failed"));
        // Sentences without the placeholder pass through the replacement unchanged, so one
        // expression serves the five causes.
        const QString sentence =
            window.text(qPrintable(QStringLiteral("cause_") + cause))
                .replace(QStringLiteral("{codec}"), window.text("unknown_codec"));
        QCOMPARE(box.text, sentence);
        // A name too long is known before ffmpeg starts, so no program's lines come with it.
        QCOMPARE(box.details.isEmpty(), cause == QLatin1String("name_too_long"));
        // Lines joined by breaks hold one break fewer than there are lines, so the count must stay
        // strictly below the limit. Empty details give 0 and pass too.
        QVERIFY(box.details.count(u'\n') < Outcome::LAST_LINES_KEPT);
        QCOMPARE(window->label_progress_status->text(), window.text("conversion_failed"));
        QCOMPARE(window->progress_bar->value(), 0);
        // Nothing half-written stays behind.
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList());
    }
};

QTEST_MAIN(TestUiFailureCauses)
#include "test_ui_failure_causes.moc"
