#include "core/background_tasks.h"

#include <QCoreApplication>
#include <QEvent>

#include <algorithm>

BackgroundTasks::BackgroundTasks() : context_(std::make_unique<QObject>()) {}

BackgroundTasks::~BackgroundTasks() {
    for (Task& task : tasks_)
        *task.stop = true;
    for (Task& task : tasks_)
        if (task.thread.joinable())
            task.thread.join();
}

std::list<BackgroundTasks::Task>::iterator BackgroundTasks::_position(TaskId id) {
    return std::find_if(tasks_.begin(), tasks_.end(),
                        [id](const Task& task) { return task.id == id; });
}

BackgroundTasks::Task* BackgroundTasks::_find(TaskId id) {
    const auto found = _position(id);
    return found == tasks_.end() ? nullptr : &*found;
}

const BackgroundTasks::Task* BackgroundTasks::_find(TaskId id) const {
    return const_cast<BackgroundTasks*>(this)->_find(id);
}

void BackgroundTasks::stop(TaskId id) {
    if (Task* task = _find(id))
        *task->stop = true;
}

bool BackgroundTasks::is_running(TaskId id) const {
    return _find(id) != nullptr;
}

void BackgroundTasks::finish(TaskId id) {
    if (Task* task = _find(id); task && task->thread.joinable())
        task->thread.join();
    QCoreApplication::sendPostedEvents(context_.get(), QEvent::MetaCall);
}

void BackgroundTasks::_reap(TaskId id) {
    // The thread has posted its result as its last act: joining it takes no time.
    const auto found = _position(id);
    if (found == tasks_.end())
        return;
    if (found->thread.joinable())
        found->thread.join();
    tasks_.erase(found);
}
