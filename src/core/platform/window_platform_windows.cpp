/*
 * Colours the title bar through the desktop window manager and shows progress through the shell's
 * COM taskbar object. That object is created by the first show() that succeeds in making it, kept
 * in taskbar_, shared by later show() and clear() calls, and released by the destructor. Failures
 * are silent: the window merely lacks the dark bar or the progress.
 */
#include "core/platform/window_platform.h"

#include <algorithm>

#include <windows.h>

#include <dwmapi.h>
#include <shobjidl.h>

namespace platform {
namespace {

// The attribute's number since Windows 10 20H1, and before it (1809 to 1909).
constexpr DWORD USE_IMMERSIVE_DARK_MODE = 20;
constexpr DWORD USE_IMMERSIVE_DARK_MODE_BEFORE_20H1 = 19;

HWND handle(quintptr window) {
    return reinterpret_cast<HWND>(window);
}

ITaskbarList3* taskbar_list(void*& taskbar) {
    // A failed creation leaves the slot null, so the next show() tries again.
    if (!taskbar) {
        ITaskbarList3* created = nullptr;
        // Qt has initialised COM on the interface thread.
        if (SUCCEEDED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER,
                                       IID_ITaskbarList3, reinterpret_cast<void**>(&created))) &&
            FAILED(created->HrInit())) {
            // An object whose HrInit() failed is unusable, so its reference is dropped here and
            // null is stored.
            created->Release();
            created = nullptr;
        }
        taskbar = created;
    }
    return static_cast<ITaskbarList3*>(taskbar);
}

} // namespace

void set_dark_title_bar(quintptr window, bool dark) {
    // The attribute is read as a four-byte BOOL; a one-byte bool would give the wrong size.
    const BOOL value = dark ? TRUE : FALSE;
    if (FAILED(
            DwmSetWindowAttribute(handle(window), USE_IMMERSIVE_DARK_MODE, &value, sizeof value)) &&
        FAILED(DwmSetWindowAttribute(handle(window), USE_IMMERSIVE_DARK_MODE_BEFORE_20H1, &value,
                                     sizeof value)))
        return; // older than Windows 10 1809: the system's title bar stays
    // A shown window repaints its frame only when told that it changed.
    SetWindowPos(handle(window), nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

TaskbarProgress::TaskbarProgress() = default;

TaskbarProgress::~TaskbarProgress() {
    if (taskbar_)
        static_cast<ITaskbarList3*>(taskbar_)->Release();
}

void TaskbarProgress::show(quintptr window, int percent) {
    if (ITaskbarList3* taskbar = taskbar_list(taskbar_)) {
        taskbar->SetProgressState(handle(window), TBPF_NORMAL);
        // Out-of-range percentages are clamped: 130 shows as 100, -5 as 0.
        taskbar->SetProgressValue(handle(window),
                                  static_cast<ULONGLONG>(std::clamp(percent, 0, 100)), 100);
    }
}

void TaskbarProgress::clear(quintptr window) {
    // Without the interface no progress was ever shown, so none is created just to clear it.
    if (taskbar_)
        static_cast<ITaskbarList3*>(taskbar_)->SetProgressState(handle(window), TBPF_NOPROGRESS);
}

} // namespace platform
