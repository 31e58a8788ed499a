#include "core/platform/hardware_platform.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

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

int usable_processor_count() {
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
