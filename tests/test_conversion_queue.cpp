// The queue's states and transitions: listing, removing, running one file at a time, stopping
// one or all, a failure in the middle, skipping, and what the summary and the time left count.

#include "core/conversion_queue.h"

#include <QSignalSpy>
#include <QTest>

#include <functional>

namespace {

using Step = std::function<void(ConversionQueue&)>;

// The states of every row as letters: W waiting, C converting, D done, F failed, S skipped,
// X stopped.
QString states(const ConversionQueue& queue) {
    // The number of the state is the index into the letters, so their order must follow the
    // numbering in the enum; a new state needs its letter at the same place.
    QString letters;
    for (const QueueItem& item : queue.items()) {
        static const char kLetters[] = "WCDFSX";
        letters += QLatin1Char(kLetters[int(item.state)]);
    }
    return letters;
}

// Three videos of 10, 20 and 30 s, 1, 2 and 3 kB.
void list_three(ConversionQueue& queue) {
    // Expects an empty queue, because the durations go to rows 0 to 2 by index. Later tests count
    // on the total of 60 s and on the 1000 bytes of the first clip.
    for (int i = 1; i <= 3; ++i) {
        queue.add(QStringLiteral("/clips/clip%1.mp4").arg(i), i * 1000);
        queue.set_duration(i - 1, i * 10.0);
    }
}

// Runs the next waiting file to its end: `how` is "done", "failed" or "stopped".
Step run_next(const QString& how) {
    // Captured by value, because the step runs after the argument is gone. A QVERIFY that fails
    // here returns only from this lambda, so the loop in transitions() goes on with the next step.
    return [how](ConversionQueue& queue) {
        const std::optional<int> row = queue.next_waiting();
        QVERIFY(row);
        queue.start(*row);
        queue.set_progress(*row, 40);
        if (how == "done")
            queue.finish(*row, QStringLiteral("/out/%1.mkv").arg(*row), 500);
        else if (how == "failed")
            queue.fail(*row, QStringLiteral("The disk is full."));
        else
            queue.stop(*row);
    };
}

} // namespace

// Lets the steps travel as test data through Qt's meta-type system. The macro specialises a global
// template, so it stands outside the anonymous namespace.
Q_DECLARE_METATYPE(Step)
Q_DECLARE_METATYPE(QList<Step>)

class TestConversionQueue : public QObject {
    Q_OBJECT

private slots:
    // In these rows `ended` counts the files done, failed or stopped, and `run` the files not
    // skipped. "XDW" thus gives 2 ended of 3, and "XSS" 1 of 1.
    void transitions_data() {
        QTest::addColumn<QList<Step>>("steps");
        QTest::addColumn<QString>("states");
        QTest::addColumn<int>("ended");
        QTest::addColumn<int>("run");

        const Step start_first = [](ConversionQueue& q) {
            q.start(0);
        };
        QTest::newRow("listed") << QList<Step>{} << "WWW" << 0 << 3;
        // Row 0 is still converting, so start(1) leaves row 1 waiting.
        QTest::newRow("one at a time: a second start waits") << QList<Step>{start_first,
                                                                            [](ConversionQueue& q) {
                                                                                q.start(1);
                                                                            }}
                                                             << "CWW" << 0 << 3;
        QTest::newRow("all done") << QList<Step>{run_next("done"), run_next("done"),
                                                 run_next("done")}
                                  << "DDD" << 3 << 3;
        QTest::newRow("a failure in the middle moves on")
            << QList<Step>{run_next("done"), run_next("failed"), run_next("done")} << "DFD" << 3
            << 3;
        QTest::newRow("stop this file, then go on")
            << QList<Step>{run_next("stopped"), run_next("done")} << "XDW" << 2 << 3;
        // The waiting rows are skipped before row 0 is stopped, so nothing is left for
        // next_waiting() to hand out. Skipped rows leave the count: run falls from 3 to 1.
        QTest::newRow("stop all: the waiting ones are skipped")
            << QList<Step>{start_first,
                           [](ConversionQueue& q) {
                               q.skip_waiting();
                               q.stop(0);
                           }}
            << "XSS" << 1 << 1;
        QTest::newRow("skip existing")
            << QList<Step>{[](ConversionQueue& q) { q.skip(1, SkipReason::OutputExists); },
                           run_next("done"), run_next("done")}
            << "DSD" << 2 << 2;
        QTest::newRow("an ended file does not start again") << QList<Step>{run_next("done"),
                                                                           [](ConversionQueue& q) {
                                                                               q.start(0);
                                                                           }}
                                                            << "DWW" << 1 << 3;
        // An ended state is final: progress, finish and fail on row 0 after the stop leave it at
        // X, and ended stays 1.
        QTest::newRow("late reports of an ended file change nothing")
            << QList<Step>{run_next("stopped"),
                           [](ConversionQueue& q) {
                               q.set_progress(0, 90);
                               q.finish(0, QStringLiteral("/out/late.mkv"), 1);
                               q.fail(0, QStringLiteral("late"));
                           }}
            << "XWW" << 1 << 3;
        // Both rows are named for removal, but row 0 is converting and stays; only row 2 goes,
        // which leaves two files to run.
        QTest::newRow("a waiting file is removed, a started one stays")
            << QList<Step>{start_first,
                           [](ConversionQueue& q) {
                               q.remove_rows({0, 2});
                           }}
            << "CW" << 0 << 2;
        QTest::newRow("clearing waits for the file under way")
            << QList<Step>{start_first,
                           [](ConversionQueue& q) {
                               QVERIFY(!q.clear());
                           }}
            << "CWW" << 0 << 3;
        QTest::newRow("cleared when nothing runs") << QList<Step>{run_next("done"),
                                                                  [](ConversionQueue& q) {
                                                                      QVERIFY(q.clear());
                                                                  }}
                                                   << "" << 0 << 0;
    }
    void transitions() {
        QFETCH(QList<Step>, steps);
        QFETCH(QString, states);
        QFETCH(int, ended);
        QFETCH(int, run);
        ConversionQueue queue;
        list_three(queue);
        for (const Step& step : steps)
            step(queue);
        // The fetched text hides the function of the same name, hence the leading colons.
        QCOMPARE(::states(queue), states);
        QCOMPARE(queue.ended_count(), ended);
        QCOMPARE(queue.run_count(), run);
        // A converting row must not be counted as waiting too: with three rows listed, one
        // converting leaves at most two waiting.
        QVERIFY(queue.items().size() < 3 || !queue.converting_row() || queue.waiting_count() < 3);
    }

    // The compared value is the one after the third report: 140 is held at 100.
    void progress_never_goes_back() {
        ConversionQueue queue;
        list_three(queue);
        queue.start(0);
        queue.set_progress(0, 60);
        queue.set_progress(0, 30);
        queue.set_progress(0, 140);
        QCOMPARE(queue.at(0).percent, 100);
    }

    // The summary counts converted, failed and skipped files and the sizes of the converted.
    void summary_of_a_batch() {
        ConversionQueue queue;
        list_three(queue);
        // This row is skipped from the start, so next_waiting() passes over it and the three runs
        // below take clips 1, 2 and 3.
        queue.add_skipped(QStringLiteral("/clips/photo.jpg"), 9000, SkipReason::OtherMode);
        run_next("done")(queue);
        run_next("failed")(queue);
        run_next("stopped")(queue);
        const QueueSummary summary = queue.summary();
        QCOMPARE(summary.converted, 1);
        QCOMPARE(summary.failed, 1);
        QCOMPARE(summary.skipped, 2); // the picture and the stopped clip
        // Only clip1 was converted: its 1000 bytes count, not the 2000 and 3000 of the failed and
        // the stopped clip, nor the picture's 9000.
        QCOMPARE(summary.bytes_before, qint64(1000));
        QCOMPARE(summary.bytes_after, qint64(500));
        QCOMPARE(summary.failures, QStringList{"clip2.mp4: The disk is full."});
    }

    // What is left of the converting file and the waiting ones; unknown while a duration is.
    void remaining_seconds() {
        ConversionQueue queue;
        list_three(queue);
        QCOMPARE(queue.remaining_seconds(), std::optional<double>(60.0));
        queue.start(0);
        queue.set_progress(0, 50);
        // Half of the 10 s clip is left: 5 + 20 + 30.
        QCOMPARE(queue.remaining_seconds(), std::optional<double>(55.0));
        // No duration is set for this one, so the sum becomes unknown rather than too low.
        queue.add(QStringLiteral("/clips/unprobed.mp4"), 1);
        QCOMPARE(queue.remaining_seconds(), std::nullopt);
        // A skipped row no longer counts, so its unknown duration stops hiding the sum.
        queue.skip(3, SkipReason::Unreadable);
        QCOMPARE(queue.remaining_seconds(), std::optional<double>(55.0));
    }

    // A view sees every change: rows inserted and removed, the changed row's cells.
    void tells_the_view() {
        ConversionQueue queue;
        // The queue takes its header texts and the state cell from this function. A null item asks
        // for a header; otherwise the answer shows the state's number and the column.
        queue.set_wording([](const QueueItem* item, int column) {
            return item ? QStringLiteral("%1:%2").arg(int(item->state)).arg(column)
                        : QStringLiteral("header %1").arg(column);
        });
        QSignalSpy inserted(&queue, &QAbstractItemModel::rowsInserted);
        QSignalSpy changed(&queue, &QAbstractItemModel::dataChanged);
        QSignalSpy removed(&queue, &QAbstractItemModel::rowsRemoved);
        list_three(queue);
        QCOMPARE(inserted.count(), 3);
        queue.start(1);
        QCOMPARE(changed.last().at(0).toModelIndex().row(), 1);
        // The name cell bypasses the wording function and shows the file name without its folder.
        QCOMPARE(queue.data(queue.index(1, ConversionQueue::NameColumn)).toString(),
                 QStringLiteral("clip2.mp4"));
        QCOMPARE(queue.data(queue.index(1, ConversionQueue::StateColumn)).toString(),
                 QStringLiteral("1:2"));
        QCOMPARE(queue.data(queue.index(1, 0), Qt::ToolTipRole).toString(),
                 QStringLiteral("/clips/clip2.mp4"));
        QCOMPARE(queue.headerData(2, Qt::Horizontal).toString(), QStringLiteral("header 2"));
        QVERIFY(queue.remove_rows({0}));
        QCOMPARE(removed.count(), 1);
        QCOMPARE(queue.rowCount(), 2);
        QCOMPARE(queue.columnCount(), 3);
    }
};

// The .moc include below is needed because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestConversionQueue)
#include "test_conversion_queue.moc"
