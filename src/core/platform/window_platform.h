#pragma once

#include <QtGlobal>

// What the system's shell shows of the window beyond its contents: the title bar's colours and the
// progress on the taskbar button. Windows draws both itself; elsewhere the window manager decides
// and these do nothing. A window is named by its native handle (QWidget::winId()).

namespace platform {

// Draws the window's title bar dark or light, as Windows 10 and 11 do for programs in dark mode.
void set_dark_title_bar(quintptr window, bool dark);

// The progress of a run on the window's taskbar button.
class TaskbarProgress {
public:
    TaskbarProgress();
    ~TaskbarProgress();
    TaskbarProgress(const TaskbarProgress&) = delete;
    TaskbarProgress& operator=(const TaskbarProgress&) = delete;

    // Shows percent (0 to 100) on the button.
    void show(quintptr window, int percent);
    // Takes the progress off the button.
    void clear(quintptr window);

private:
    void* taskbar_ = nullptr; // the shell's taskbar interface, made at the first use
};

} // namespace platform
