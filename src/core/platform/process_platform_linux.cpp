#include "core/platform/process_platform.h"

#include <QProcess>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace platform {

void prepare_child(QProcess& process, bool /*hide_console*/) {
    const pid_t parent = getpid();
    process.setChildProcessModifier([parent] {
        // Runs in the child between fork and exec: only async-signal-safe calls here.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent)
            _exit(127); // the parent died before the tie was made
    });
}

void terminate_child(qint64 pid) {
    if (pid > 0)
        ::kill(static_cast<pid_t>(pid), SIGTERM);
}

} // namespace platform
