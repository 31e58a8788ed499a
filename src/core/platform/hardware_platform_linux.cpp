#include "core/platform/hardware_platform.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdarg>
#include <cstdio>
#include <set>
#include <utility>

#include <sched.h>
#include <sys/utsname.h>
#include <unistd.h>

extern "C" {
#include <pci/pci.h>
}

namespace platform {

namespace {

const QString kPciDevices = QStringLiteral("/sys/bus/pci/devices");
constexpr unsigned kDisplayClass = 0x03; // PCI base class "display controller"

// libpci reports a fatal error through a callback that must not return; it jumps back to the
// enumeration, which then reports the failure instead of letting the library end the program.
std::jmp_buf pci_failure_point;
char pci_failure_message[256];

__attribute__((noreturn)) void on_pci_error(char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(pci_failure_message, sizeof pci_failure_message, format, arguments);
    va_end(arguments);
    std::longjmp(pci_failure_point, 1);
}

void on_pci_warning(char*, ...) {}

QString read_sysfs_text(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(file.readAll()).trimmed();
}

// The firmware's boot display adapter: the one driving the primary display.
bool is_boot_display(const pci_dev* device) {
    const QString address = QString::asprintf("%04x:%02x:%02x.%d", device->domain, device->bus,
                                              device->dev, device->func);
    return read_sysfs_text(kPciDevices + u'/' + address + QStringLiteral("/boot_vga")) ==
           QLatin1String("1");
}

// Fills `names` with the display adapters, the boot display first. Returns false with
// pci_failure_message set when libpci gives up. Holds no object with a destructor across the
// jump: only `access` and the caller's list, which lives outside.
bool scan_display_devices(QStringList& names) {
    pci_access* access = pci_alloc();
    access->error = on_pci_error;
    access->warning = on_pci_warning;
    access->debug = on_pci_warning;
    if (setjmp(pci_failure_point) != 0) {
        pci_cleanup(access);
        return false;
    }
    pci_init(access);
    pci_scan_bus(access);
    for (pci_dev* device = access->devices; device != nullptr; device = device->next) {
        pci_fill_info(device, PCI_FILL_IDENT | PCI_FILL_CLASS);
        if ((device->device_class >> 8) != kDisplayClass)
            continue;
        char name[512];
        pci_lookup_name(access, name, sizeof name, PCI_LOOKUP_VENDOR | PCI_LOOKUP_DEVICE,
                        device->vendor_id, device->device_id);
        const QString text = QString::fromUtf8(name);
        if (is_boot_display(device))
            names.prepend(text);
        else
            names.append(text);
    }
    pci_cleanup(access);
    return true;
}

std::optional<int> count_physical_cores() {
    // A core is one (package, core) pair in the topology of the CPUs the kernel knows.
    static const QRegularExpression cpu_directory(QStringLiteral("^cpu[0-9]+$"));
    const QDir cpus(QStringLiteral("/sys/devices/system/cpu"));
    std::set<std::pair<QString, QString>> cores;
    for (const QString& cpu : cpus.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (!cpu_directory.match(cpu).hasMatch())
            continue;
        const QString topology = cpus.filePath(cpu) + QStringLiteral("/topology/");
        const QString core = read_sysfs_text(topology + QStringLiteral("core_id"));
        if (!core.isEmpty())
            cores.emplace(read_sysfs_text(topology + QStringLiteral("physical_package_id")), core);
    }
    if (cores.empty())
        return std::nullopt;
    return static_cast<int>(cores.size());
}

} // namespace

AdapterListing list_display_adapters() {
    AdapterListing listing;
    if (!QDir(kPciDevices).exists()) {
        listing.status = AdapterListing::Status::Absent;
        return listing;
    }
    if (!scan_display_devices(listing.names)) {
        listing.status = AdapterListing::Status::Failed;
        listing.names.clear();
        listing.error_description = QString::fromLocal8Bit(pci_failure_message);
    }
    return listing;
}

ProcessorCounts count_processors() {
    ProcessorCounts counts;
    counts.physical_cores = count_physical_cores();
    const int logical = logical_processor_count();
    if (logical > 0)
        counts.logical_processors = logical;
    return counts;
}

int logical_processor_count() {
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<int>(online) : 0;
}

std::optional<int> processors_for_cpu_max(const QString& cpu_max) {
    const QStringList fields = cpu_max.simplified().split(u' ');
    bool quota_ok = false;
    bool period_ok = false;
    const double quota = fields.value(0).toDouble(&quota_ok);
    const double period = fields.size() > 1 ? fields.at(1).toDouble(&period_ok) : 100000;
    if (!quota_ok || (fields.size() > 1 && !period_ok) || quota <= 0 || period <= 0)
        return std::nullopt;
    return std::max(1, static_cast<int>(std::ceil(quota / period)));
}

namespace {

// The processors the affinity mask of the calling thread allows; 0 when it cannot be read.
int affinity_processor_count() {
    // Sized for the largest machines: a fixed cpu_set_t holds 1024 processors only.
    constexpr int most = 8192;
    cpu_set_t* set = CPU_ALLOC(most);
    if (set == nullptr)
        return 0;
    const size_t size = CPU_ALLOC_SIZE(most);
    CPU_ZERO_S(size, set);
    const int usable = sched_getaffinity(0, size, set) == 0 ? CPU_COUNT_S(size, set) : 0;
    CPU_FREE(set);
    return usable;
}

// The CPU quota of this process's cgroup, v2 (cpu.max) or v1 (cfs_quota_us over cfs_period_us).
// A container sees its own cgroup at the mount's root, so the root is read when the path the
// process names is not there.
std::optional<int> cgroup_quota_processors() {
    QFile membership(QStringLiteral("/proc/self/cgroup"));
    if (!membership.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    const QString root = QStringLiteral("/sys/fs/cgroup");
    for (const QString& line : QString::fromUtf8(membership.readAll()).split(u'\n')) {
        // "0::/user.slice" (v2) or "4:cpu,cpuacct:/docker/…" (v1)
        const QStringList parts = line.split(u':');
        if (parts.size() < 3)
            continue;
        const QString path = parts.mid(2).join(u':');
        if (parts.at(0) == QLatin1String("0") && parts.at(1).isEmpty()) {
            for (const QString& dir : {root + path, root}) {
                const QString cpu_max = read_sysfs_text(dir + QStringLiteral("/cpu.max"));
                if (!cpu_max.isEmpty())
                    return processors_for_cpu_max(cpu_max);
            }
        } else if (parts.at(1).split(u',').contains(QStringLiteral("cpu"))) {
            for (const QString& dir : {root + QStringLiteral("/") + parts.at(1) + path,
                                       root + QStringLiteral("/") + parts.at(1)}) {
                const QString quota = read_sysfs_text(dir + QStringLiteral("/cpu.cfs_quota_us"));
                const QString period = read_sysfs_text(dir + QStringLiteral("/cpu.cfs_period_us"));
                if (!quota.isEmpty() && !period.isEmpty())
                    return processors_for_cpu_max(quota + u' ' + period); // -1: no quota
            }
        }
    }
    return std::nullopt;
}

} // namespace

int usable_processor_count() {
    const int affinity = affinity_processor_count();
    const std::optional<int> quota = cgroup_quota_processors();
    if (quota && affinity > 0)
        return std::min(affinity, *quota);
    return quota.value_or(affinity);
}

std::optional<QString> processor_description() {
    QFile cpuinfo(QStringLiteral("/proc/cpuinfo"));
    if (!cpuinfo.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    // "model name\t: AMD Ryzen 7 5800X 8-Core Processor"
    while (!cpuinfo.atEnd()) {
        const QString line = QString::fromUtf8(cpuinfo.readLine());
        const qsizetype colon = line.indexOf(u':');
        if (colon > 0 && line.left(colon).trimmed() == QLatin1String("model name"))
            return line.mid(colon + 1).trimmed();
    }
    // Some architectures name no model: the description is then empty, as the system has none.
    return QString();
}

QString system_name() {
    utsname names{};
    if (uname(&names) != 0)
        return QStringLiteral("Linux");
    return QString::fromLocal8Bit(names.sysname);
}

} // namespace platform
