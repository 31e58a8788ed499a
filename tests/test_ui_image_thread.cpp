// Image conversions from the window, each on the image job's thread: real pictures converted
// while the interface thread stays free, the wait cursor and the Start button meanwhile, the
// boxes and log lines of each outcome, and closing or destroying the window during a run.

#include "ui/compact_card.h"
#include "ui/drop_zone.h"
#include "window_harness.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QImageReader>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <memory>

// Converts 1600x1200 pictures through the window and checks its state before, during and after the
// job. Each test gets a new harness from init(); take_picture() brings the window to the point
// where Start can be pressed, verify_converting_state() looks at it right after the click, and
// wait_for_the_outcome() runs the event loop until the job is over. Answers for the dialogs are
// queued before the step that opens them, and the boxes shown are read back from the harness.
// ReplaceChoice is declared a metatype so that a test data column can carry it.
Q_DECLARE_METATYPE(ReplaceChoice)

class TestUiImageThread : public QObject {
    Q_OBJECT

    std::unique_ptr<WindowHarness> window;
    // Lies in the harness's own directory, so it can still be asked for after the inner window is
    // destroyed, as the last test does.
    QString output_folder() const { return window->dir.filePath(QStringLiteral("out")); }
    // Uses native separators because the success box shows the path that way and its text is
    // compared whole.
    QString output_of(const QString& name) const {
        return QDir::toNativeSeparators(QDir(output_folder()).filePath(name));
    }

    // Image mode with the output folder set and `file_name` (a picture written as `format`)
    // taken in, `target` selected; the boxes of the set-up are forgotten.
    QString take_picture(const QString& file_name, const char* format,
                         const QString& target = QStringLiteral("png")) {
        (*window)->_set_mode(QStringLiteral("image"));
        (*window)->label_output_folder->setText(output_folder());
        // The size must stay the same as the one verify_written() expects, since the conversions
        // checked there keep the picture's dimensions.
        const QString path =
            write_plain_picture(window->dir.path(), file_name, format, QSize(1600, 1200));
        emit(*window)->drop_zone->file_dropped(path);
        // findData() gives -1 for a format that is not offered. The selection is then left alone
        // instead of being emptied, and image_conversion() finds the mismatch when it compares the
        // current item with the target.
        const int item = (*window)->combo_image_format->findData(target);
        if (item >= 0)
            (*window)->combo_image_format->setCurrentIndex(item);
        // Cleared last, after the mode switch and the drop, so that tests can count boxes from
        // zero.
        window->dialogs->shown.clear();
        return path;
    }

    // The outcome of the run under way reaches the window through its event loop.
    void wait_for_the_outcome() {
        // The macro keeps the event loop turning while it waits, which is what lets the queued
        // outcome arrive. On a timeout it records the failure and returns from this helper, not
        // from the test that called it.
        QTRY_VERIFY_WITH_TIMEOUT(!(*window)->_image_job.is_running(), 60000);
    }

    // What the window shows while its picture is being written.
    void verify_converting_state() {
        QVERIFY((*window)->_image_job.is_running());
        QVERIFY(window->dialogs->shown.isEmpty());
        // Checked before the shape is read: without an override cursor the pointer is null, and
        // the failed check returns before it is used.
        QVERIFY(QApplication::overrideCursor() != nullptr);
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        QVERIFY((*window)->btn_convert->isVisible());
        QVERIFY(!(*window)->btn_convert->isEnabled());
    }

    void verify_written(const QString& output, const QString& format) {
        QImageReader written(output);
        QCOMPARE(QString::fromLatin1(written.format()), format);
        QCOMPARE(written.size(), QSize(1600, 1200));
        // Format and size can come from the header alone. Decoding the whole picture is what shows
        // that its data was written to the end.
        QVERIFY(!written.read().isNull());
    }

private slots:
    void init() {
        window = std::make_unique<WindowHarness>();
        QVERIFY(QDir().mkpath(output_folder()));
        (*window)->show();
    }
    void cleanup() {
        // The override cursor belongs to the application, not to the window, so one left behind
        // would leak into the next test. The harness goes first so that its destruction is covered
        // by the check as well.
        window.reset();
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }

    void image_conversion_data() {
        QTest::addColumn<QString>("file_name");
        QTest::addColumn<QString>("written_as");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("output_name"); // empty: refused before converting
        QTest::newRow("jpeg to png") << "photo.jpg"
                                     << "JPEG"
                                     << "png"
                                     << "photo.png";
        QTest::newRow("jpeg to ico") << "photo.jpg"
                                     << "JPEG"
                                     << "ico"
                                     << "photo.ico";
        QTest::newRow("png to webp") << "logo.png"
                                     << "PNG"
                                     << "webp"
                                     << "logo.webp";
        // Offered by its content, refused by its name: an icon is never written as an icon.
        QTest::newRow("webp named ico") << "pic.ico"
                                        << "WEBP"
                                        << "ico"
                                        << "";
    }
    // Serves both converted and refused rows. An empty output_name marks a refusal, which is
    // decided within the click: no job starts, there is nothing to wait for, and the box must
    // already be there when click() returns.
    void image_conversion() {
        QFETCH(QString, file_name);
        QFETCH(QString, written_as);
        QFETCH(QString, target);
        QFETCH(QString, output_name);
        take_picture(file_name, qPrintable(written_as), target);
        QCOMPARE((*window)->combo_image_format->currentData().toString(), target);
        bool cursor_was_restored = false;
        // Samples the cursor at the moment the box opens, which cannot be told once the box is
        // closed. The flag starts false, so a callback that is not run fails the later check too.
        window->dialogs->while_open = [&](const ShownDialog&) {
            cursor_was_restored = QApplication::overrideCursor() == nullptr;
        };

        (*window)->btn_convert->click();
        if (!output_name.isEmpty()) {
            // The click returns at once; the outcome comes through the event loop.
            verify_converting_state();
            wait_for_the_outcome();
        }
        QCOMPARE(window->dialogs->shown.size(), 1);
        const ShownDialog box = window->dialogs->shown[0];
        // Holds for refused rows as well: whether or not a job ran, the cursor is back to normal
        // and Start is usable again.
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        QVERIFY((*window)->btn_convert->isEnabled());
        QVERIFY(window->error_log().isEmpty());
        if (output_name.isEmpty()) {
            QCOMPARE(box.kind, QStringLiteral("warning"));
            QCOMPARE(box.text, window->text("unsupported_image_conversion"));
            QVERIFY(QDir(output_folder()).isEmpty());
            return;
        }
        const QString output = output_of(output_name);
        QCOMPARE(box.kind, QStringLiteral("information"));
        QCOMPARE(box.title, window->text("success"));
        QCOMPARE(
            box.text,
            window->text("image_conversion_complete").replace(QStringLiteral("{path}"), output));
        QVERIFY(cursor_was_restored);
        // verify_written() is not used here because it expects 1600x1200, while the pictures of an
        // icon are far smaller. Format and readability are what the rows have in common.
        QImageReader written(output);
        QCOMPARE(QString::fromLatin1(written.format()), target);
        QVERIFY(written.canRead());
    }

    // A picture of that name exists: replaced, kept beside the new one, or left alone, as the
    // user chooses before anything is written; the busy bar and "Converting..." meanwhile.
    void existing_picture_is_replaced_kept_or_left_data() {
        QTest::addColumn<ReplaceChoice>("choice");
        QTest::addColumn<QString>("written"); // empty: nothing is written
        QTest::newRow("replace") << ReplaceChoice::Replace << "photo.png";
        QTest::newRow("keep both") << ReplaceChoice::KeepBoth << "photo (2).png";
        QTest::newRow("cancel") << ReplaceChoice::Cancel << "";
    }
    // The question is asked within the click, on the interface thread, before a job exists. That
    // is why the replace box can be checked before the event loop is run, and why a cancelled row
    // must find no job running.
    void existing_picture_is_replaced_kept_or_left() {
        QFETCH(ReplaceChoice, choice);
        QFETCH(QString, written);
        take_picture(QStringLiteral("photo.jpg"), "JPEG");
        const QByteArray earlier("an earlier picture");
        {
            // The block closes the file before Start is pressed, so its bytes are on disk and no
            // open handle stands in the way of replacing it.
            QFile file(output_of(QStringLiteral("photo.png")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(earlier);
        }
        window->dialogs->replace_replies.enqueue(choice);
        (*window)->btn_convert->click();
        // value(0) gives an empty string when no box was shown, so a missing question fails the
        // comparison instead of reading past the list.
        QCOMPARE(window->dialogs->kinds().value(0), QStringLiteral("replace"));
        if (written.isEmpty()) {
            QVERIFY(!(*window)->_image_job.is_running());
            QCOMPARE(window->dialogs->kinds(), QStringList{QStringLiteral("replace")});
            QVERIFY((*window)->btn_convert->isEnabled());
        } else {
            QVERIFY((*window)->progress_group->isVisible());
            // A progress bar whose minimum and maximum are both 0 shows movement without a
            // percentage. The maximum must be back at 100 once the outcome has arrived.
            QCOMPARE((*window)->progress_bar->maximum(), 0); // busy
            QCOMPARE((*window)->label_progress_status->text(), window->text("converting"));
            wait_for_the_outcome();
            verify_written(output_of(written), QStringLiteral("png"));
            QCOMPARE((*window)->progress_bar->maximum(), 100);
            QCOMPARE((*window)->label_progress_status->text(), window->text("conversion_complete"));
        }
        QFile kept(output_of(QStringLiteral("photo.png")));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        // One comparison covers the three rows: for Replace the contents must differ, so false is
        // compared with false; for KeepBoth and Cancel the old bytes must still be there, so true
        // is compared with true.
        QCOMPARE(kept.readAll() == earlier, choice != ReplaceChoice::Replace);
    }

    // The success box leads to the result: its folder, or the file selected in it.
    void success_box_leads_to_the_result_data() {
        // Indexes the box's extra buttons in the order checked below: 0 is "Open folder" and 1 is
        // "Show file", while -1 picks neither.
        QTest::addColumn<int>("choice");
        QTest::addColumn<QString>("desktop"); // the desktop call made; empty for none
        QTest::newRow("OK") << -1 << "";
        QTest::newRow("open folder") << 0 << "open_folder";
        QTest::newRow("show file") << 1 << "show_file";
    }
    void success_box_leads_to_the_result() {
        QFETCH(int, choice);
        QFETCH(QString, desktop);
        take_picture(QStringLiteral("photo.jpg"), "JPEG", QStringLiteral("png"));
        window->dialogs->choice_replies.enqueue(choice);
        (*window)->btn_convert->click();
        wait_for_the_outcome();
        const QList<ShownDialog>& shown = window->dialogs->shown;
        QCOMPARE(shown.first().buttons, (QStringList{"Open folder", "Show file"}));
        if (desktop.isEmpty()) {
            QCOMPARE(shown.size(), 1);
            return;
        }
        // The desktop call is recorded in the same list as the boxes, so it appears as a second
        // entry behind the success box.
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[1].kind, desktop);
        const QString output = output_of(QStringLiteral("photo.png"));
        // Both sides are brought to native separators, so the check does not depend on which form
        // the desktop call was given.
        QCOMPARE(QDir::toNativeSeparators(shown[1].text),
                 desktop == "show_file" ? output : QDir::toNativeSeparators(output_folder()));
    }

    void image_deleted_after_selection_fails_under_the_wait_cursor() {
        // The window has already taken the picture in and still holds its path, so the loss comes
        // to light in the job and not when Start is pressed.
        QVERIFY(QFile::remove(take_picture(QStringLiteral("photo.jpg"), "JPEG")));
        // Both variables start at the opposite of what is expected, so the checks also fail if the
        // callback is not run.
        Qt::CursorShape cursor_under_box = Qt::ArrowCursor;
        bool start_disabled_under_box = false;
        window->dialogs->while_open = [&](const ShownDialog&) {
            if (const QCursor* cursor = QApplication::overrideCursor())
                cursor_under_box = cursor->shape();
            start_disabled_under_box = !(*window)->btn_convert->isEnabled();
        };

        (*window)->btn_convert->click();
        verify_converting_state();
        wait_for_the_outcome();
        QCOMPARE(window->dialogs->kinds(), QStringList{QStringLiteral("critical")});
        const ShownDialog box = window->dialogs->shown[0];
        QCOMPARE(box.title, window->text("error"));
        // Takes the translated message up to its first brace, which is where a placeholder begins:
        // "Failed: {x}" would give "Failed: ". What follows it in the box is the description,
        // which must not be empty.
        const QString prefix = window->text("image_conversion_failed").section(u'{', 0, 0);
        QVERIFY2(box.text.startsWith(prefix) && box.text.size() > prefix.size(),
                 qPrintable(box.text));
        const QString description = box.text.mid(prefix.size());
        // The failure box opens while the wait cursor is still set and Start is still locked; both
        // are released after it closes. The success box differs: image_conversion() finds the
        // cursor already restored under it.
        QCOMPARE(cursor_under_box, Qt::WaitCursor);
        QVERIFY(start_disabled_under_box);
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        QVERIFY((*window)->btn_convert->isEnabled());
        const QString log = window->error_log();
        QCOMPARE(log.count(u'\n'), 1);
        // The log must end with the same description as the box, word for word. trimmed() takes
        // off the line break that the count above has just checked.
        QVERIFY2(log.trimmed().endsWith(QStringLiteral("] Image conversion error: ") + description),
                 qPrintable(log));
        QVERIFY(QDir(output_folder()).isEmpty());
    }

    // A picture dropped while one is written is not taken: the run keeps its input, its
    // controls stay locked, and Start waits for the run.
    void an_input_dropped_meanwhile_is_not_taken() {
        const QString photo = take_picture(QStringLiteral("photo.jpg"), "JPEG");
        (*window)->btn_convert->click();
        const QString other =
            write_plain_picture(window->dir.path(), QStringLiteral("other.png"), "png");
        emit(*window)->drop_zone->file_dropped(other);
        // The dropped picture is a PNG, so a label that still says JPEG shows that its details did
        // not replace those of the first one.
        QCOMPARE((*window)->label_image_format->text(), QStringLiteral("JPEG"));
        QCOMPARE((*window)->input_file, std::optional<QString>(QDir::toNativeSeparators(photo)));
        QVERIFY(!(*window)->combo_mode->isEnabled());
        QVERIFY(!(*window)->combo_image_format->isEnabled());
        verify_converting_state();

        wait_for_the_outcome();
        QCOMPARE(window->dialogs->kinds(), QStringList{QStringLiteral("information")});
        QVERIFY((*window)->btn_convert->isEnabled());
        verify_written(output_of(QStringLiteral("photo.png")), QStringLiteral("png"));
    }

    // Closing is put off until the picture is written: the first close() is turned down without a
    // question, the job runs on, its success box still appears, and then the window goes away
    // without being asked again.
    void closing_during_a_conversion_waits_for_the_file() {
        take_picture(QStringLiteral("photo.jpg"), "JPEG", QStringLiteral("ico"));
        (*window)->resize(1050, 640);
        (*window)->btn_convert->click();

        QVERIFY(!(*window)->close()); // deferred: nothing asked, the window stays
        QVERIFY((*window)->isVisible());
        verify_converting_state();
        // 1050 is the width set above, so finding it in the settings would mean they had been
        // saved on the refused close. They are to be saved when the window really goes.
        QVERIFY(window->stored("window_width") != 1050);

        QTRY_VERIFY_WITH_TIMEOUT(!(*window)->isVisible(), 60000);
        QCOMPARE(window->dialogs->kinds(), QStringList{QStringLiteral("information")});
        QVERIFY(window->stored("window_width") == 1050);
        // The icon holds five pictures, so the count shows that the job reached the last of them
        // before the window closed.
        QCOMPARE(QImageReader(output_of(QStringLiteral("photo.ico")), "ico").imageCount(), 5);
    }

    void destroying_the_window_during_a_conversion_leaves_a_whole_file() {
        take_picture(QStringLiteral("photo.jpg"), "JPEG");
        (*window)->btn_convert->click();
        verify_converting_state();
        // Destroys the window alone. The harness stays, and with it the directory whose files are
        // examined below.
        window->window.reset(); // waits for the write; the outcome is dropped with the window
        // The outcome that would have restored the cursor went with the window, so the test takes
        // the wait cursor off itself; otherwise the check in cleanup() would fail.
        QApplication::restoreOverrideCursor();
        QTest::qWait(10); // a late outcome would reach a window that is gone
        verify_written(QDir(output_folder()).filePath(QStringLiteral("photo.png")),
                       QStringLiteral("png"));
        // Hidden files are listed too, so a partial file under a hidden name would be counted
        // beside the finished picture.
        QVERIFY(QDir(output_folder()).entryList(QDir::Files | QDir::Hidden).size() == 1);
    }
};

QTEST_MAIN(TestUiImageThread)
#include "test_ui_image_thread.moc"
