// The runner of work off the interface thread: results come back on the creating thread through
// its event loop, a stopped task's result is dropped, and nothing it started outlives it.

#include "core/background_tasks.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

namespace {

// Work that runs until its stop flag is raised; `ended` tells that it saw the flag.
std::function<int(const BackgroundTasks::StopFlag&)> until_stopped(std::atomic<bool>& ended) {
    return [&ended](const BackgroundTasks::StopFlag& stop) {
        while (!stop)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ended = true;
        return 0;
    };
}

} // namespace

class TestBackgroundThread : public QObject {
    Q_OBJECT

private slots:
    void hands_the_result_back_on_the_creating_thread() {
        BackgroundTasks tasks;
        QThread* worked_on = nullptr;
        QThread* handed_on = nullptr;
        std::optional<QString> result;
        const BackgroundTasks::TaskId id = tasks.run<QString>(
            [&worked_on](const BackgroundTasks::StopFlag&) {
                worked_on = QThread::currentThread();
                return QStringLiteral("probed");
            },
            [&](QString text) {
                handed_on = QThread::currentThread();
                result = text;
            });
        QVERIFY(tasks.is_running(id));
        QTRY_VERIFY(result.has_value()); // delivered by the event loop, not before it runs
        QCOMPARE(*result, QStringLiteral("probed"));
        QCOMPARE(handed_on, QThread::currentThread());
        QVERIFY(worked_on != QThread::currentThread());
        QVERIFY(!tasks.is_running(id));
    }

    void finish_hands_the_result_over_at_once_and_only_once() {
        BackgroundTasks tasks;
        int handed = 0;
        const BackgroundTasks::TaskId id = tasks.run<int>(
            [](const BackgroundTasks::StopFlag&) { return 7; }, [&handed](int) { ++handed; });
        tasks.finish(id);
        QCOMPARE(handed, 1);
        QVERIFY(!tasks.is_running(id));
        // The copy the thread posted meanwhile finds nothing left to hand over.
        QCoreApplication::processEvents();
        QCOMPARE(handed, 1);
    }

    void a_stopped_task_ends_and_hands_nothing_over() {
        BackgroundTasks tasks;
        std::atomic<bool> ended{false};
        bool handed = false;
        const BackgroundTasks::TaskId id =
            tasks.run<int>(until_stopped(ended), [&handed](int) { handed = true; });
        tasks.stop(id);
        QTRY_VERIFY(!tasks.is_running(id));
        QVERIFY(ended);
        QVERIFY(!handed);
    }

    void destruction_stops_and_joins_every_thread() {
        std::atomic<bool> first{false};
        std::atomic<bool> second{false};
        bool handed = false;
        {
            BackgroundTasks tasks;
            tasks.run<int>(until_stopped(first), [&handed](int) { handed = true; });
            tasks.run<int>(until_stopped(second), [&handed](int) { handed = true; });
        }
        // Both threads have ended by the time the runner is gone; their results never arrive.
        QVERIFY(first && second);
        QCoreApplication::processEvents();
        QVERIFY(!handed);
    }
};

QTEST_GUILESS_MAIN(TestBackgroundThread)
#include "test_background_thread.moc"
