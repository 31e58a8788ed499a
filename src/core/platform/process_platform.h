#pragma once

#include <QtGlobal>

#include <functional>
#include <optional>
#include <utility>

class QObject;
class QProcess;

namespace platform {

// Ties children to the program: set on a QProcess before it starts, and adopted once it has.
// Linux: the child is killed when the program dies (even a killed one). Windows: the child
// opens no console window, and it starts suspended so that it joins the program's job object
// before it runs a single instruction; the job ends every child, grandchildren included, when the
// program's last handle on it closes, which the system does for a program that dies.
// A child at the lowest priority (nice 19 on Linux, below-normal class on Windows) gets the
// processors only when the program's other work leaves them idle.
enum class ChildPriority { Normal, Lowest };
void prepare_child(QProcess& process, ChildPriority priority = ChildPriority::Normal);

// A running child, named by something the system never hands to another process while it is
// held: a pidfd on Linux (or the pid where the kernel has no pidfd, see the Linux file), the
// process handle on Windows. Taken right after the start, before anything reaps the child, so it
// names the right process; terminating through it after the child has ended does nothing.
class ChildHandle {
public:
    ChildHandle() = default;
    ~ChildHandle() { close(); }
    ChildHandle(ChildHandle&& other) noexcept
        : native_(std::exchange(other.native_, -1)), pid_(std::exchange(other.pid_, 0)) {}
    ChildHandle& operator=(ChildHandle&& other) noexcept {
        if (this != &other) {
            close();
            native_ = std::exchange(other.native_, -1);
            pid_ = std::exchange(other.pid_, 0);
        }
        return *this;
    }

    // Asks the child to end: SIGTERM on Linux, an immediate end on Windows. Nothing when the
    // handle is empty or the child has gone.
    void terminate() const;
    bool is_empty() const { return pid_ == 0; }

private:
    friend ChildHandle adopt_child(QProcess& process);
    ChildHandle(qintptr native, qint64 pid) : native_(native), pid_(pid) {}
    void close();

    qintptr native_ = -1; // the pidfd or the process HANDLE; -1 for none
    qint64 pid_ = 0;      // 0: empty
};

// Calls `handler` on `context`'s thread, from its event loop, when the system asks the program to
// end: SIGTERM (a log-out, a shutdown), SIGINT or SIGHUP on Linux, which would otherwise kill it
// on the spot. Installed once; later calls replace the handler. Nothing on Windows, where a
// closing session reaches the window through Qt.
void watch_termination_requests(QObject* context, std::function<void()> handler);

// Marks this process as a running instance of the program until it has ended, for the installer
// and the uninstaller, which wait for the mark to go (Windows: a named mutex, which the system
// drops only once the process is gone). Nothing on Linux.
void mark_program_running();

// Whether a process `pid` is running, whatever it runs (a tool or a test that samples sizes as
// the program does). A process that cannot be looked at counts as running.
bool is_running_process(qint64 pid);

// Whether the process `pid` is running this program (a copy of the same executable, wherever it
// lies), this process included. A process that cannot be looked at counts as one, so that
// nothing of a running instance is ever taken for left over.
bool is_running_instance(qint64 pid);

// The processor time, user and system, of all threads of the running child `pid` so far; none
// when it cannot be read (the child has ended). Linux: /proc/<pid>/stat; Windows:
// GetProcessTimes. The pid names the child only while it runs: ask only about a running child.
std::optional<double> child_cpu_seconds(qint64 pid);

// Called once right after a successful start of a process that went through prepare_child:
// Windows puts the child in the job and lets it run. Returns the child's handle.
ChildHandle adopt_child(QProcess& process);

} // namespace platform
