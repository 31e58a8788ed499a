#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// What the operating system tells about the machine's graphics adapters and processor. The
// hardware detector reads these through injectable functions, so tests can present any machine.

namespace platform {

// The outcome of one adapter enumeration. `names` lists the display adapters, the one driving the
// primary display first; on failure `error_description` says why.
struct AdapterListing {
    enum class Status {
        Listed,
        Absent, // the system offers no enumeration facility at all
        Failed,
    };
    Status status = Status::Listed;
    QStringList names;
    QString error_description;
};

// Processor counts as the system gives them; a count it cannot give is empty or 0.
struct ProcessorCounts {
    std::optional<int> physical_cores;
    std::optional<int> logical_processors;
};

// The display adapters (Linux: PCI devices of the display class, named from the PCI ID database;
// Windows: the DXGI adapters, the software renderers left out).
AdapterListing list_display_adapters();

// Physical cores and logical processors.
ProcessorCounts count_processors();

// The number of logical processors, 0 when the system cannot tell.
int logical_processor_count();

// The number of logical processors this process may run on (Linux: its affinity mask, and a
// container's CPU quota; Windows: the process affinity), 0 when the system cannot tell. Below
// logical_processor_count() when the program was started under taskset, start /affinity or in a
// container limited to fewer processors.
int usable_processor_count();

// Linux: the processors a cgroup CPU quota allows, from the text of cgroup v2's cpu.max
// ("150000 100000" gives 2: the quota over the period, rounded up); empty for "max" (no quota)
// or a text that is not a quota.
std::optional<int> processors_for_cpu_max(const QString& cpu_max);

// The processor's description ("Intel(R) Core(TM) i7-9700 CPU @ 3.00GHz"); empty when the
// query fails. The description itself may be empty text.
std::optional<QString> processor_description();

// "Windows", "Linux", "Darwin" and so on.
QString system_name();

} // namespace platform
