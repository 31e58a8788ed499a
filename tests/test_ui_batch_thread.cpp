// Many files at once through the real window and the real ffmpeg: the list a drop or the open
// dialog makes, the run of every file one after another, a failure in the middle, the question
// about existing outputs, stopping one file or all, and the summary.

#include "core/conversion_queue.h"
#include "ui/drop_zone.h"
#include "ui/queue_widget.h"
#include "window_harness.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTest>

#include <memory>

namespace {

// The states of the rows as letters: W waiting, C converting, D done, F failed, S skipped,
// X stopped.
QString states(const ConversionQueue& queue) {
    QString letters;
    for (const QueueItem& item : queue.items())
        letters += QLatin1Char("WCDFSX"[int(item.state)]);
    return letters;
}

QString cell(const ConversionQueue& queue, int row, int column) {
    return queue.data(queue.index(row, column)).toString();
}

} // namespace

class TestUiBatchThread : public QObject {
    Q_OBJECT

    QTemporaryDir media_;
    QString clip_a_, clip_b_, long_clip_, broken_, photo_;
    std::unique_ptr<WindowHarness> window;

    QString output_folder() const { return window->dir.filePath(QStringLiteral("out")); }
    QString output(const QString& name) const { return QDir(output_folder()).filePath(name); }
    ConversionQueue& queue() const { return *(*window)->queue; }

    void wait_for_the_batch() { QTRY_VERIFY_WITH_TIMEOUT(!(*window)->_is_batch_running(), 60000); }

private slots:
    void initTestCase() {
        VTQ_REQUIRE_FFMPEG();
        ClipSpec tiny;
        tiny.seconds = 0.4;
        tiny.size = QStringLiteral("64x48");
        clip_a_ = make_clip(media_.path(), QStringLiteral("a.mp4"), tiny);
        clip_b_ = make_clip(media_.path(), QStringLiteral("b.mov"), tiny);
        ClipSpec longer;
        longer.seconds = 10; // long enough to be stopped halfway on a fast machine
        longer.size = QStringLiteral("320x240");
        long_clip_ = make_clip(media_.path(), QStringLiteral("long.mkv"), longer);
        broken_ = media_.filePath(QStringLiteral("broken.mp4"));
        QFile broken(broken_);
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("no video in here\n");
        broken.close();
        photo_ = write_plain_picture(media_.path(), QStringLiteral("photo.jpg"), "jpeg");
    }
    void init() {
        window = std::make_unique<WindowHarness>();
        QVERIFY(QDir().mkpath(output_folder()));
        (*window)->label_output_folder->setText(output_folder());
        (*window)->show();
    }
    void cleanup() { window.reset(); }

    // Every file runs, a failure moves on to the next, the summary counts and leads to the
    // output folder; the picture of a video drop is listed as skipped, with the reason.
    void runs_every_file_and_sums_up() {
        emit(*window)->drop_zone->files_dropped({clip_a_, broken_, clip_b_, photo_});
        QVERIFY(!(*window)->queue_widget->isHidden());
        QVERIFY(!(*window)->input_file);
        QCOMPARE((*window)->label_selected_file->text(), QStringLiteral("4 files"));
        QCOMPARE(states(queue()), QStringLiteral("WWWS"));
        QCOMPARE(cell(queue(), 3, ConversionQueue::StateColumn),
                 QStringLiteral("Skipped: not a video"));
        QCOMPARE(cell(queue(), 0, ConversionQueue::NameColumn), QStringLiteral("a.mp4"));
        QVERIFY((*window)->btn_convert->isEnabled());

        window->dialogs->choice_replies.enqueue(0); // the summary's Open folder
        (*window)->btn_convert->click();
        QVERIFY((*window)->_is_batch_running());
        QVERIFY(!(*window)->btn_stop->isHidden());
        QCOMPARE((*window)->focusWidget(), (*window)->btn_stop); // where Start was
        wait_for_the_batch();

        QCOMPARE(states(queue()), QStringLiteral("DFDS"));
        QVERIFY(QFileInfo::exists(output(QStringLiteral("a_converted.mp4"))));
        QVERIFY(QFileInfo::exists(output(QStringLiteral("b_converted.mp4"))));
        QVERIFY(cell(queue(), 0, ConversionQueue::StateColumn).startsWith("Done, "));
        QVERIFY(cell(queue(), 1, ConversionQueue::StateColumn).startsWith("Failed: "));
        QCOMPARE(window->dialogs->kinds(), (QStringList{"information", "open_folder"}));
        const ShownDialog summary = window->dialogs->shown[0];
        QCOMPARE(summary.title, QStringLiteral("Batch finished"));
        QVERIFY2(summary.text.startsWith("2 converted, 1 failed, 1 skipped.\nTotal size: "),
                 qPrintable(summary.text));
        QVERIFY(summary.text.contains(QStringLiteral("Failed:\n- broken.mp4: ")));
        QCOMPARE(summary.buttons, QStringList{"Open folder"});
        QCOMPARE(window->dialogs->shown[1].text, QDir::toNativeSeparators(output_folder()));
        // The one failure (its probe's), with ffprobe's own lines
        QCOMPARE(
            window->error_log().count(QRegularExpression(
                QStringLiteral("^\\[\\d{4}-\\d\\d-\\d\\d "), QRegularExpression::MultilineOption)),
            1);
        QVERIFY(!(*window)->btn_convert->isEnabled()); // nothing left waiting
        QVERIFY((*window)->btn_stop->isHidden());
    }

    // Outputs that exist are asked about once for the whole batch.
    void asks_once_about_existing_outputs_data() {
        QTest::addColumn<int>("answer"); // -1: the box closed without a choice
        QTest::addColumn<QString>("states");
        QTest::addColumn<QStringList>("written");
        QTest::newRow("replace all") << 0 << "DD" << QStringList{"a_converted.mp4"};
        QTest::newRow("keep both")
            << 1 << "DD" << QStringList{"a_converted.mp4", "a_converted (2).mp4"};
        QTest::newRow("skip existing") << 2 << "SD" << QStringList{"a_converted.mp4"};
        QTest::newRow("closed: nothing starts") << -1 << "WW" << QStringList{"a_converted.mp4"};
    }
    void asks_once_about_existing_outputs() {
        QFETCH(int, answer);
        QFETCH(QString, states);
        QFETCH(QStringList, written);
        QFile existing(output(QStringLiteral("a_converted.mp4")));
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write("the user's own file");
        existing.close();
        emit(*window)->drop_zone->files_dropped({clip_a_, clip_b_});
        if (answer >= 0)
            window->dialogs->choice_replies.enqueue(answer);
        (*window)->btn_convert->click();
        wait_for_the_batch();

        QCOMPARE(window->dialogs->shown[0].kind, QStringLiteral("choice"));
        QCOMPARE(window->dialogs->shown[0].text,
                 QStringLiteral("1 output files already exist in the output folder."));
        QCOMPARE(window->dialogs->shown[0].buttons,
                 (QStringList{"Replace all", "Keep both", "Skip existing"}));
        // A file that failed shows why: the error log holds ffmpeg's last lines.
        QVERIFY2(::states(queue()) == states,
                 qPrintable(::states(queue()) + QStringLiteral(" instead of ") + states +
                            QStringLiteral("\n") + window->error_log()));
        for (const QString& name : written)
            QVERIFY2(QFileInfo::exists(output(name)), qPrintable(name));
        QFile kept(output(QStringLiteral("a_converted.mp4")));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll() == "the user's own file", answer != 0);
    }

    // Stop asks: this file (the batch goes on), all (the rest is skipped), or continue.
    void stop_asks_about_this_file_or_all_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("states");
        QTest::newRow("stop this file") << 0 << "XD";
        QTest::newRow("stop all") << 1 << "XS";
        QTest::newRow("continue") << 2 << "DD";
    }
    void stop_asks_about_this_file_or_all() {
        QFETCH(int, answer);
        QFETCH(QString, states);
        emit(*window)->drop_zone->files_dropped({long_clip_, clip_b_});
        (*window)->btn_convert->click();
        QTRY_VERIFY_WITH_TIMEOUT(queue().at(0).state == QueueState::Converting, 30000);
        window->dialogs->choice_replies.enqueue(answer);
        (*window)->btn_stop->click();
        const ShownDialog question = window->dialogs->shown.last();
        QCOMPARE(question.text, QStringLiteral("Stop the conversion of long.mkv?"));
        QCOMPARE(question.buttons, (QStringList{"Stop this file", "Stop all", "Continue"}));
        wait_for_the_batch();
        // A file that failed shows why: the error log holds ffmpeg's last lines.
        QVERIFY2(::states(queue()) == states,
                 qPrintable(::states(queue()) + QStringLiteral(" instead of ") + states +
                            QStringLiteral("\n") + window->error_log()));
    }

    // Pictures from a folder, its subfolders left alone; the one whose format cannot become the
    // chosen one is skipped with the reason when its turn comes.
    void converts_the_pictures_of_a_folder() {
        (*window)->_set_mode(QStringLiteral("image"));
        const QString folder = window->dir.filePath(QStringLiteral("pictures"));
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/inner")));
        write_plain_picture(folder, QStringLiteral("one.png"), "png");
        write_plain_picture(folder, QStringLiteral("two.jpg"), "jpeg");
        write_plain_picture(folder, QStringLiteral("three.webp"), "webp");
        write_plain_picture(folder + QStringLiteral("/inner"), QStringLiteral("deep.png"), "png");
        QFile notes(folder + QStringLiteral("/notes.txt"));
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.close();

        emit(*window)->drop_zone->file_dropped(folder);
        QCOMPARE(states(queue()), QStringLiteral("WWW"));
        (*window)->combo_image_format->setCurrentIndex(
            (*window)->combo_image_format->findData(QStringLiteral("webp")));
        (*window)->btn_convert->click();
        wait_for_the_batch();

        QCOMPARE(states(queue()), QStringLiteral("DSD")); // by name: one, three, two
        QCOMPARE(cell(queue(), 1, ConversionQueue::StateColumn),
                 QStringLiteral("Skipped: cannot become WEBP"));
        QVERIFY(QFileInfo::exists(output(QStringLiteral("one.webp"))));
        QVERIFY(QFileInfo::exists(output(QStringLiteral("two.webp"))));
        QVERIFY(!QFileInfo::exists(output(QStringLiteral("deep.webp"))));
    }

    // The list is built when a batch first shows: under Browse in the file card, and after it
    // for the keyboard, as if it had always been there.
    void the_list_appears_under_browse() {
        QVERIFY(!(*window)->queue_widget);
        emit(*window)->drop_zone->files_dropped({clip_a_, clip_b_});
        QVERIFY((*window)->queue_widget);
        QueueWidget& list = *(*window)->queue_widget;
        QPushButton* browse = (*window)->btn_select_file;
        QLayout* card = browse->parentWidget()->layout();
        QCOMPARE(card->indexOf(&list), card->indexOf(browse) + 1);
        QVERIFY(!list.isHidden());
        // The widgets Tab reaches after Browse, in order.
        QList<QWidget*> after_browse;
        for (QWidget* next = browse->nextInFocusChain(); after_browse.size() < 4;
             next = next->nextInFocusChain()) {
            if (next->focusPolicy() & Qt::TabFocus)
                after_browse << next;
        }
        QCOMPARE(after_browse.mid(0, 3),
                 (QList<QWidget*>{list.view, list.btn_remove, list.btn_clear}));
        QVERIFY(!list.isAncestorOf(after_browse[3]));
        // A switch of mode clears the list and hides it.
        (*window)->combo_mode->setCurrentIndex(1);
        QVERIFY(list.isHidden());
    }

    // The list before a run: rows removed, the list cleared, the window back to one file.
    void the_list_is_edited_before_the_run() {
        window->dialogs->paths_replies.enqueue({clip_a_, clip_b_, broken_});
        (*window)->btn_select_file->click();
        QCOMPARE(states(queue()), QStringLiteral("WWW"));
        QueueWidget& list = *(*window)->queue_widget;
        list.view->selectionModel()->select(queue().index(1, 0), QItemSelectionModel::Select |
                                                                     QItemSelectionModel::Rows);
        list.btn_remove->click();
        QCOMPARE(cell(queue(), 1, ConversionQueue::NameColumn), QStringLiteral("broken.mp4"));
        QCOMPARE((*window)->label_selected_file->text(), QStringLiteral("2 files"));
        list.btn_clear->click();
        QVERIFY(queue().is_empty());
        QVERIFY(list.isHidden());
        QVERIFY(!(*window)->btn_convert->isEnabled());

        // One file of the mode takes the single file's way, as before there were lists.
        (*window)->_take_files({clip_a_});
        (*window)->_finish_probe();
        QVERIFY(queue().is_empty());
        QCOMPARE((*window)->input_file, std::optional<QString>(QDir::toNativeSeparators(clip_a_)));
        QVERIFY((*window)->btn_convert->isEnabled());
    }
};

QTEST_MAIN(TestUiBatchThread)
#include "test_ui_batch_thread.moc"
