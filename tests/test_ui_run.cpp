// Run control without a worker thread: the output folder, the checks before a start, and
// closing an idle window.

#include "ui/drop_zone.h"
#include "window_harness.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <memory>

// `window` holds the harness and the harness gives access to the main window: `window->` reaches
// the scripted dialogs and settings, `(*window)->` the widgets, and `**window` is the main window
// itself.
class TestUiRun : public QObject {
    Q_OBJECT

    std::unique_ptr<WindowHarness> window;
    // Lies in the harness's own directory, so it can be called only while `window` is set.
    QString output_folder() const { return window->dir.filePath(QStringLiteral("out")); }

private slots:
    // The harness comes first because output_folder() reads its directory.
    void init() {
        window = std::make_unique<WindowHarness>();
        QVERIFY(QDir().mkpath(output_folder()));
        (*window)->show();
    }
    // Qt Test runs this after a failed test too, so no window or queued reply passes to the next
    // one.
    void cleanup() { window.reset(); }

    void output_folder_dialog_starts_at_the_last_folder() {
        window->settings().set(QStringLiteral("last_output_folder"), "/srv/media");
        // One reply for two clicks: the first takes it, the second finds the queue empty and
        // counts as cancelled.
        window->dialogs->path_replies.enqueue(output_folder());
        (*window)->btn_select_output->click();
        const ShownDialog dialog = window->dialogs->shown.last();
        QCOMPARE(dialog.kind, QStringLiteral("directory"));
        QCOMPARE(dialog.title, window->text("output_folder"));
        // For a folder dialog, `text` records the folder it starts in.
        QCOMPARE(dialog.text, QStringLiteral("/srv/media"));
        // The dialog answers with Qt's separators; the user reads and finds the system's.
        const QString shown = QDir::toNativeSeparators(output_folder());
        QCOMPARE((*window)->label_output_folder->text(), shown);
        // The label and the setting hold the same native form: on Windows, C:/x/out is shown and
        // stored as C:\x\out.
        QVERIFY(window->stored("last_output_folder") == shown.toStdString());

        (*window)->btn_select_output->click(); // cancelled: nothing changes
        QCOMPARE((*window)->label_output_folder->text(), shown);
        QVERIFY(window->stored("last_output_folder") == shown.toStdString());
    }

    // Ctrl+O and Ctrl+Return press Browse and Start, and nothing while the button is unusable.
    void keyboard_shortcuts_press_their_buttons() {
        (*window)->activateWindow();
        // Shortcuts fire only in an active window, and activation arrives later through the event
        // loop.
        QVERIFY(QTest::qWaitForWindowActive(&**window));
        QTest::keyClick(&**window, Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(window->dialogs->kinds(), QStringList{"open_file"});
        QVERIFY(!(*window)->btn_convert->isEnabled()); // no input yet
        QTest::keyClick(&**window, Qt::Key_Return, Qt::ControlModifier);
        // An unchanged list is the proof that the key did nothing while Start was disabled.
        QCOMPARE(window->dialogs->kinds(), QStringList{"open_file"});
        (*window)->btn_convert->setEnabled(true);
        // With the button forced on, the key reaches Start, whose own check refuses the missing
        // input. The warning shows that the shortcut works without running a conversion.
        QTest::keyClick(&**window, Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(window->dialogs->kinds(), (QStringList{"open_file", "warning"}));
    }

    // Exactly one thing is missing in each row: `with_input` also empties the folder label when
    // true and fills it when false. The input warning differs by mode, the folder warning does
    // not.
    void start_refused_without_input_or_folder_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("with_input");
        QTest::addColumn<QString>("warning");
        QTest::newRow("video, no input") << "video" << false << "select_input_file";
        QTest::newRow("image, no input") << "image" << false << "select_image_input_file";
        QTest::newRow("video, no folder") << "video" << true << "select_output_folder";
        QTest::newRow("image, no folder") << "image" << true << "select_output_folder";
    }
    void start_refused_without_input_or_folder() {
        QFETCH(QString, mode);
        QFETCH(bool, with_input);
        QFETCH(QString, warning);
        (*window)->_set_mode(mode);
        (*window)->label_output_folder->setText(with_input ? QString() : output_folder());
        // Only the video row with an input needs a real clip; the other rows also run where ffmpeg
        // is absent.
        if (with_input && mode == QLatin1String("video"))
            VTQ_REQUIRE_FFMPEG();
        if (with_input) {
            const QString input =
                mode == QLatin1String("image")
                    ? write_plain_picture(window->dir.path(), QStringLiteral("photo.jpg"), "JPEG")
                    : make_clip(window->dir.path(), QStringLiteral("clip.mov"));
            // The drop takes the same way in as a user's file, and the probe is completed before
            // the input is checked.
            emit(*window)->drop_zone->file_dropped(input);
            (*window)->_finish_probe();
            // Without this, a refused input could pass for the refusal over the folder.
            QVERIFY((*window)->input_file.has_value());
        }
        // Boxes from the set-up are forgotten, so the next check counts those of the start alone.
        window->dialogs->shown.clear();
        (*window)->_start_conversion();
        QCOMPARE(window->dialogs->kinds(), QStringList{QStringLiteral("warning")});
        QCOMPARE(window->dialogs->shown[0].title, window->text("error"));
        QCOMPARE(window->dialogs->shown[0].text, (*window)->tr(warning));
        // A refusal leaves nothing behind: no running conversion, no worker and no line in the
        // error log.
        QVERIFY(!(*window)->converter.is_converting());
        QVERIFY((*window)->current_worker.isNull());
        QVERIFY(window->error_log().isEmpty());
    }

    void close_while_idle_asks_nothing_and_stores_the_size() {
        (*window)->resize(1050, 640);
        // Wine's fonts make the window's minimum width larger than this one.
        if ((*window)->width() != 1050)
            QSKIP("the window cannot be made 1050 pixels wide with these fonts");
        // close() returns false when the window refuses the close event, so true means it went
        // through without an answer from anyone.
        QVERIFY((*window)->close());
        QVERIFY(window->dialogs->shown.isEmpty());
        QVERIFY(window->stored("window_width") == 1050);
        QVERIFY(window->stored("window_height") == 640);
    }
};

QTEST_MAIN(TestUiRun)
#include "test_ui_run.moc"
