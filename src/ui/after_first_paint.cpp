/*
 * Holds a task back until a widget's first paint event or a timeout, whichever comes first; both
 * paths meet in _run(), which empties _task so that it cannot run twice.
 */
#include "ui/after_first_paint.h"

#include <QEvent>
#include <QWidget>

#include <utility>

AfterFirstPaint::AfterFirstPaint(QWidget* widget, int fallback_ms, std::function<void()> task)
    : QObject(widget), _task(std::move(task)) {
    widget->installEventFilter(this);
    _fallback.setSingleShot(true);
    connect(&_fallback, &QTimer::timeout, this, &AfterFirstPaint::_run);
    _fallback.start(fallback_ms);
}

bool AfterFirstPaint::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Paint && _task) {
        watched->removeEventFilter(this);
        _fallback.stop();
        // Queued, because the filter sees the event before the widget handles it.
        QMetaObject::invokeMethod(this, &AfterFirstPaint::_run, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

void AfterFirstPaint::_run() {
    if (const std::function<void()> task = std::exchange(_task, nullptr))
        task();
}
