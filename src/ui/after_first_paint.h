#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

class QWidget;

// Runs a task once, after `widget` has painted for the first time (from the event loop, once
// that paint is done), or after `fallback_ms` if it has not painted by then: a window that is
// never shown. For work that may wait until the window is on the screen.
class AfterFirstPaint : public QObject {
public:
    AfterFirstPaint(QWidget* widget, int fallback_ms, std::function<void()> task);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _run();

    std::function<void()> _task;
    QTimer _fallback;
};
