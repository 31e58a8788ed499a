#include "core/platform/process_platform.h"

#include <QFileInfo>
#include <QProcess>
#include <QString>

#include <memory>

#include <windows.h>

// Qt matches regular expressions with PCRE2's JIT, whose stack it keeps in a thread_local. With
// mingw that thread_local goes wrong in every thread but the first: winpthreads frees the thread's
// emulated TLS block before libstdc++ runs its thread_local destructors, so the stack's destructor
// reads freed memory when the thread ends. A std::thread then crashes; a QThread's crash is
// swallowed by the loader, but leaves winpthreads' key lock held, and the process later hangs
// for good in ExitProcess, when libstdc++'s DLL deletes its key. Without the JIT the thread_local
// is never touched. Set before main, so before the first match reads it.
[[maybe_unused]] static const bool regular_expression_jit_off =
    qputenv("QT_ENABLE_REGEXP_JIT", "0");

namespace platform {
namespace {

// One job for the whole program, never closed by it: when the program ends, however it ends,
// the system closes the job's last handle and KILL_ON_JOB_CLOSE ends every process in it.
HANDLE program_job() {
    static const HANDLE job = [] {
        HANDLE created = CreateJobObjectW(nullptr, nullptr);
        if (created) {
            JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
            limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
            SetInformationJobObject(created, JobObjectExtendedLimitInformation, &limits,
                                    sizeof limits);
        }
        return created;
    }();
    return job;
}

// The creation flags of every child, and where CreateProcess writes the child's handles:
// QProcess hands its own record to the modifier and keeps it until it has reaped the child.
// A suspended child cannot start a process of its own before it is in the job; assigning a
// running child instead would let whatever it starts first escape the job.
struct SuspendedStart {
    std::shared_ptr<PROCESS_INFORMATION*> created = std::make_shared<PROCESS_INFORMATION*>(nullptr);
    DWORD priority_class = 0; // the parent's class when 0

    void operator()(QProcess::CreateProcessArguments* args) const {
        args->flags |= CREATE_NO_WINDOW | CREATE_SUSPENDED | priority_class;
        *created = args->processInformation;
    }
};

// The file name of a process's executable; empty when it cannot be read.
QString executable_name(HANDLE process) {
    wchar_t path[32768];
    DWORD size = sizeof path / sizeof *path;
    if (!QueryFullProcessImageNameW(process, 0, path, &size))
        return {};
    return QFileInfo(QString::fromWCharArray(path, static_cast<qsizetype>(size))).fileName();
}

} // namespace

void mark_program_running() {
    // Never closed: the mark goes with the process.
    static const HANDLE mark = CreateMutexW(nullptr, FALSE, L"" VTQ_RUNNING_MUTEX);
    Q_UNUSED(mark);
}

bool is_running_process(qint64 pid) {
    if (pid <= 0 || pid > 0xffffffffLL)
        return false;
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    if (!process)
        return GetLastError() == ERROR_ACCESS_DENIED; // a protected process: cannot tell
    DWORD exit_code = 0;
    const bool running = GetExitCodeProcess(process, &exit_code) && exit_code == STILL_ACTIVE;
    CloseHandle(process);
    return running;
}

std::optional<double> child_cpu_seconds(qint64 pid) {
    if (pid <= 0 || pid > 0xffffffffLL)
        return std::nullopt;
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    if (!process)
        return std::nullopt;
    FILETIME created{}, exited{}, kernel{}, user{};
    const bool read = GetProcessTimes(process, &created, &exited, &kernel, &user);
    CloseHandle(process);
    if (!read)
        return std::nullopt;
    // In units of 100 ns.
    const auto seconds = [](const FILETIME& time) {
        return double((quint64(time.dwHighDateTime) << 32) | time.dwLowDateTime) / 1e7;
    };
    return seconds(kernel) + seconds(user);
}

bool is_running_instance(qint64 pid) {
    if (pid <= 0 || pid > 0xffffffffLL)
        return false;
    const auto id = static_cast<DWORD>(pid);
    if (id == GetCurrentProcessId())
        return true;
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
    if (!process)
        return GetLastError() == ERROR_ACCESS_DENIED; // a protected process: cannot tell
    DWORD exit_code = 0;
    const bool running = GetExitCodeProcess(process, &exit_code) && exit_code == STILL_ACTIVE;
    const QString name = running ? executable_name(process) : QString();
    CloseHandle(process);
    if (!running)
        return false;
    if (name.isEmpty())
        return true;
    return name.compare(executable_name(GetCurrentProcess()), Qt::CaseInsensitive) == 0;
}

void prepare_child(QProcess& process, ChildPriority priority) {
    SuspendedStart start;
    if (priority == ChildPriority::Lowest)
        start.priority_class = BELOW_NORMAL_PRIORITY_CLASS;
    process.setCreateProcessArgumentsModifier(start);
}

ChildHandle adopt_child(QProcess& process) {
    const QProcess::CreateProcessArgumentModifier modifier =
        process.createProcessArgumentsModifier();
    const auto* start = modifier.target<SuspendedStart>();
    const PROCESS_INFORMATION* created = start ? *start->created : nullptr;
    if (!created)
        return {};
    HANDLE own = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), created->hProcess, GetCurrentProcess(), &own,
                         PROCESS_TERMINATE | SYNCHRONIZE, FALSE, 0))
        own = nullptr;
    // Without a job (a system that refuses it) the child still runs; it only loses the tie.
    if (HANDLE job = program_job())
        AssignProcessToJobObject(job, created->hProcess);
    if (ResumeThread(created->hThread) == static_cast<DWORD>(-1))
        TerminateProcess(created->hProcess, 1); // never leave a child asleep for good
    return ChildHandle(own ? reinterpret_cast<qintptr>(own) : -1, created->dwProcessId);
}

void ChildHandle::terminate() const {
    if (native_ != -1)
        TerminateProcess(reinterpret_cast<HANDLE>(native_), 1);
}

void ChildHandle::close() {
    if (native_ != -1)
        CloseHandle(reinterpret_cast<HANDLE>(native_));
    native_ = -1;
    pid_ = 0;
}

void watch_termination_requests(QObject*, std::function<void()>) {}

} // namespace platform
