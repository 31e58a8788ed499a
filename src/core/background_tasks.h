#pragma once

#include <QMetaObject>
#include <QObject>
#include <QtGlobal>

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

// Runs work on threads of its own and hands each result back to the thread that created the
// runner (the interface thread), through that thread's event loop. Each task has a stop flag that
// its work may watch (a child process it then kills). Destroying the runner raises every flag and
// joins every thread, so nothing it started outlives it: no thread is left running at exit.
class BackgroundTasks {
public:
    using StopFlag = std::atomic<bool>;
    using TaskId = quint64;

    BackgroundTasks();
    ~BackgroundTasks();
    BackgroundTasks(const BackgroundTasks&) = delete;
    BackgroundTasks& operator=(const BackgroundTasks&) = delete;

    // Runs `work` on a new thread. Unless the task is stopped first, `done` then gets the result
    // on the creating thread.
    template <typename Result>
    TaskId run(std::function<Result(const StopFlag&)> work, std::function<void(Result)> done);

    // Raises the task's stop flag; its `done` is never called. Returns at once.
    void stop(TaskId id);
    // Whether the task's result has yet to be handed over (or, once stopped, dropped).
    bool is_running(TaskId id) const;
    // Waits for the task's thread and hands its result over now, without the event loop (tests
    // and benchmarks that need the result at a known point).
    void finish(TaskId id);

private:
    struct Task {
        TaskId id = 0;
        std::shared_ptr<StopFlag> stop;
        std::thread thread;
        std::function<void()> hand_over; // set by the thread once its work is done
    };

    std::list<Task>::iterator _position(TaskId id);
    void _set_hand_over(TaskId id, std::function<void()> hand_over);
    // Calls the task's `done`, unless it was stopped, and forgets the task.
    void _hand_over(TaskId id);

    // The results are posted to it: destroying it discards any that are still on their way.
    const std::unique_ptr<QObject> context_;
    // Guards the list, which the threads reach to leave their results.
    mutable std::mutex mutex_;
    std::list<Task> tasks_;
    TaskId next_id_ = 1;
};

template <typename Result>
BackgroundTasks::TaskId BackgroundTasks::run(std::function<Result(const StopFlag&)> work,
                                             std::function<void(Result)> done) {
    const std::lock_guard<std::mutex> lock(mutex_);
    Task& task = tasks_.emplace_back();
    task.id = next_id_++;
    task.stop = std::make_shared<StopFlag>(false);
    task.thread = std::thread(
        [this, id = task.id, stop = task.stop, work = std::move(work), done = std::move(done)] {
            auto result = std::make_shared<Result>(work(*stop));
            _set_hand_over(id, [done, result] { done(std::move(*result)); });
            QMetaObject::invokeMethod(
                context_.get(), [this, id] { _hand_over(id); }, Qt::QueuedConnection);
        });
    return task.id;
}
