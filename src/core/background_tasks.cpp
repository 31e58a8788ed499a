/*
 * Keeps one list entry per task, from its start until its result is handed over or dropped. The
 * worker thread stores its result in the entry and posts a call to _hand_over, which removes the
 * entry, joins the thread and runs the callback. finish takes the same path without waiting for
 * the event loop. The mutex guards the list and is released before each join and callback.
 */
#include "core/background_tasks.h"

#include <algorithm>
#include <vector>

BackgroundTasks::BackgroundTasks() : context_(std::make_unique<QObject>()) {}

BackgroundTasks::~BackgroundTasks() {
    // Threads are joined after the lock is released: a worker still needs the mutex in
    // _set_hand_over, so joining under it would deadlock.
    std::vector<std::thread> threads;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        for (Task& task : tasks_) {
            *task.stop = true;
            if (task.thread.joinable())
                threads.push_back(std::move(task.thread));
        }
    }
    for (std::thread& thread : threads)
        thread.join();
}

std::list<BackgroundTasks::Task>::iterator BackgroundTasks::_position(TaskId id) {
    return std::find_if(tasks_.begin(), tasks_.end(),
                        [id](const Task& task) { return task.id == id; });
}

void BackgroundTasks::stop(TaskId id) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (const auto task = _position(id); task != tasks_.end())
        *task->stop = true;
}

bool BackgroundTasks::is_running(TaskId id) const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return std::any_of(tasks_.begin(), tasks_.end(),
                       [id](const Task& task) { return task.id == id; });
}

void BackgroundTasks::finish(TaskId id) {
    std::thread thread;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (const auto task = _position(id); task != tasks_.end())
            thread = std::move(task->thread);
    }
    // An unknown id, or a task already handed over, leaves this thread empty and the call has no
    // effect.
    if (thread.joinable())
        thread.join();
    // The result posted meanwhile then finds the task gone.
    _hand_over(id);
}

void BackgroundTasks::_set_hand_over(TaskId id, std::function<void()> hand_over) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (const auto task = _position(id); task != tasks_.end())
        task->hand_over = std::move(hand_over);
}

void BackgroundTasks::_hand_over(TaskId id) {
    std::function<void()> hand_over;
    std::thread thread;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        const auto task = _position(id);
        // After finish, the queued call ends here because the entry is gone, so the callback
        // cannot run twice.
        if (task == tasks_.end() || !task->hand_over)
            return;
        if (!*task->stop)
            hand_over = std::move(task->hand_over);
        thread = std::move(task->thread);
        tasks_.erase(task);
    }
    // The thread has left its result as its last act: joining it takes no time.
    if (thread.joinable())
        thread.join();
    // Runs unlocked, so the callback may itself call run or stop on this runner.
    if (hand_over)
        hand_over();
}
