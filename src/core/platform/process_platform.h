#pragma once

#include <QtGlobal>

class QProcess;

namespace platform {

// Prepares a child before it starts: on Linux it is tied to the parent so that it dies with the
// program (even a killed one); on Windows it gets no console window when hide_console is set.
void prepare_child(QProcess& process, bool hide_console);

// Asks a running child to end: SIGTERM on Linux, an immediate end on Windows. Errors (a child
// that has already gone) are ignored.
void terminate_child(qint64 pid);

} // namespace platform
