#include "core/platform/process_platform.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QPointer>
#include <QProcess>
#include <QSocketNotifier>

#include <cerrno>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

// A child is named by a pidfd, which the kernel ties to that one process: once the child has
// ended, signalling through it fails with ESRCH instead of reaching whoever got the pid next.
//
// Kernels before 5.3 have no pidfd_open (ENOSYS). There the pid itself names the child, and it
// is signalled only while it is still an unreaped child of ours: waitid with WNOWAIT tells
// without reaping it. QProcess reaps through a pidfd of its own on kernels from 5.4, and only
// when it is waited on; before 5.4 it reaps from its SIGCHLD handler, at any moment. So there a
// child can end and be reaped between the check and the kill (or, on 5.3, before the pidfd is
// opened); its pid would then have to go to a new process in that instant, which the kernel's
// cyclic pid allocator does only after it has gone through every other free pid.

namespace platform {
namespace {

// A running child, neither ended nor reaped. ECHILD: QProcess has reaped it, the pid is free.
bool is_running_child(pid_t pid) {
    siginfo_t info{};
    if (waitid(P_PID, pid, &info, WEXITED | WNOHANG | WNOWAIT) != 0)
        return false;
    return info.si_pid == 0; // otherwise an ended child waiting to be reaped
}

// The file name of the executable behind /proc/<pid>/exe ("self" for this process); empty with
// errno set when it cannot be read. A replaced or removed executable reads as "name (deleted)".
QByteArray executable_name(const QByteArray& pid) {
    QByteArray target(PATH_MAX, '\0');
    const ssize_t size =
        readlink(("/proc/" + pid + "/exe").constData(), target.data(), target.size());
    if (size <= 0)
        return {};
    target.truncate(size);
    if (target.endsWith(" (deleted)"))
        target.chop(10);
    return target.mid(target.lastIndexOf('/') + 1);
}

} // namespace

void mark_program_running() {}

bool is_running_process(qint64 pid) {
    if (pid <= 0 || pid > INT_MAX)
        return false;
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
}

std::optional<double> child_cpu_seconds(qint64 pid) {
    if (pid <= 0 || pid > INT_MAX)
        return std::nullopt;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The command in parentheses may hold spaces; utime and stime are the 12th and 13th fields
    // after it, in clock ticks.
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    bool user_read = false;
    bool system_read = false;
    const qulonglong user = fields.value(11).toULongLong(&user_read);
    const qulonglong system = fields.value(12).toULongLong(&system_read);
    const long ticks = sysconf(_SC_CLK_TCK);
    if (!user_read || !system_read || ticks <= 0)
        return std::nullopt;
    return double(user + system) / double(ticks);
}

bool is_running_instance(qint64 pid) {
    if (!is_running_process(pid))
        return false;
    if (pid == getpid())
        return true;
    const QByteArray name = executable_name(QByteArray::number(pid));
    if (name.isEmpty())
        return errno == EACCES; // another user's process; ENOENT: it has just ended
    return name == executable_name("self");
}

void prepare_child(QProcess& process, ChildPriority priority) {
    const pid_t parent = getpid();
    const bool lowest = priority == ChildPriority::Lowest;
    process.setChildProcessModifier([parent, lowest] {
        // Runs in the child between fork and exec: only async-signal-safe calls here.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent)
            _exit(127); // the parent died before the tie was made
        if (lowest)
            setpriority(PRIO_PROCESS, 0, 19);
    });
}

ChildHandle adopt_child(QProcess& process) {
    const auto pid = static_cast<pid_t>(process.processId());
    // Nothing has waited on the child since it started, so the pid is still its own (see above
    // for the kernels where QProcess reaps by itself); a pidfd opened now keeps naming it after
    // it ends. -1 (no pidfd support, no descriptor left): the pid alone, checked before each
    // signal.
    const auto pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    return ChildHandle(pidfd, pid);
}

void ChildHandle::terminate() const {
    if (pid_ == 0)
        return;
    if (native_ >= 0)
        syscall(SYS_pidfd_send_signal, static_cast<int>(native_), SIGTERM, nullptr, 0);
    else if (is_running_child(static_cast<pid_t>(pid_)))
        ::kill(static_cast<pid_t>(pid_), SIGTERM);
}

void ChildHandle::close() {
    if (native_ >= 0)
        ::close(static_cast<int>(native_));
    native_ = -1;
    pid_ = 0;
}

namespace {

// The signal handler may only write to a pipe; the event loop reads it and runs the handler.
int termination_pipe[2] = {-1, -1};

void on_termination_signal(int) {
    const char byte = 1;
    const int saved = errno;
    [[maybe_unused]] const ssize_t written = ::write(termination_pipe[1], &byte, 1);
    errno = saved;
}

} // namespace

void watch_termination_requests(QObject* context, std::function<void()> handler) {
    static QPointer<QSocketNotifier> notifier;
    if (termination_pipe[0] < 0) {
        if (::pipe2(termination_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
            return;
        struct sigaction action {};
        action.sa_handler = on_termination_signal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (const int signal_number : {SIGTERM, SIGINT, SIGHUP})
            sigaction(signal_number, &action, nullptr);
    }
    delete notifier;
    notifier = new QSocketNotifier(termination_pipe[0], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context,
                     [handler = std::move(handler)] {
                         char bytes[64];
                         while (::read(termination_pipe[0], bytes, sizeof bytes) > 0) {
                         }
                         handler();
                     });
}

} // namespace platform
