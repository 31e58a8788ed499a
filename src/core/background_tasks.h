#pragma once

#include <QMetaObject>
#include <QObject>
#include <QtGlobal>

#include <atomic>
#include <functional>
#include <list>
#include <memory>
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
    // Whether the task has not yet handed its result over (or been reaped after a stop).
    bool is_running(TaskId id) const;
    // Waits for the task's thread to end and hands its result over now, without the event loop
    // (tests and benchmarks that need the result at a known point).
    void finish(TaskId id);

private:
    struct Task {
        TaskId id = 0;
        std::shared_ptr<StopFlag> stop;
        std::thread thread;
    };

    std::list<Task>::iterator _position(TaskId id);
    Task* _find(TaskId id);
    const Task* _find(TaskId id) const;
    void _reap(TaskId id);

    // The results are posted to it: destroying it discards any that are still on their way.
    const std::unique_ptr<QObject> context_;
    std::list<Task> tasks_;
    TaskId next_id_ = 1;
};

template <typename Result>
BackgroundTasks::TaskId BackgroundTasks::run(std::function<Result(const StopFlag&)> work,
                                             std::function<void(Result)> done) {
    Task& task = tasks_.emplace_back();
    task.id = next_id_++;
    task.stop = std::make_shared<StopFlag>(false);
    QObject* const context = context_.get();
    task.thread = std::thread([this, context, id = task.id, stop = task.stop,
                               work = std::move(work), done = std::move(done)] {
        auto result = std::make_shared<Result>(work(*stop));
        QMetaObject::invokeMethod(
            context,
            [this, id, stop, done, result] {
                _reap(id);
                if (!*stop)
                    done(std::move(*result));
            },
            Qt::QueuedConnection);
    });
    return task.id;
}
