#include "core/platform/process_platform.h"

#include <QProcess>

#include <windows.h>

namespace platform {

void prepare_child(QProcess& process, bool hide_console) {
    if (!hide_console)
        return;
    process.setCreateProcessArgumentsModifier(
        [](QProcess::CreateProcessArguments* args) { args->flags |= CREATE_NO_WINDOW; });
}

void terminate_child(qint64 pid) {
    HANDLE handle = OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(pid));
    if (!handle)
        return;
    TerminateProcess(handle, 1);
    CloseHandle(handle);
}

} // namespace platform
