/*
 * Asks Windows for the display adapters, the processor counts, the processor's name and the
 * system's name. Each query goes to the system afresh and keeps nothing between calls, so callers
 * may use them in any order. Failed system calls show in the result: a status with an error text,
 * a count left at its default, a zero or an empty optional.
 */
#include "core/platform/hardware_platform.h"

#include <QSettings>

#ifndef _WIN32_WINNT
#define _WIN32_WINNT 0x0A00 // processor groups and DXGI 1.1 need no less than this
#endif
#include <windows.h>

#include <dxgi.h>

#include <vector>

namespace platform {

namespace {

using CreateFactory = HRESULT(WINAPI*)(REFIID, void**);

// The cast to unsigned keeps a failure code, which is negative as an HRESULT, at its eight hex
// digits: 0x887a0004 gives "CreateDXGIFactory1: 0x887a0004".
QString hresult_text(const char* call, HRESULT result) {
    return QStringLiteral("%1: 0x%2")
        .arg(QLatin1String(call))
        .arg(static_cast<quint32>(result), 8, 16, QLatin1Char('0'));
}

// The hardware adapters of a DXGI factory, in its order (the primary display's adapter first).
QStringList hardware_adapter_names(IDXGIFactory1* factory) {
    QStringList names;
    IDXGIAdapter1* adapter = nullptr;
    for (UINT index = 0; factory->EnumAdapters1(index, &adapter) == S_OK; ++index) {
        DXGI_ADAPTER_DESC1 description{};
        if (SUCCEEDED(adapter->GetDesc1(&description)) &&
            (description.Flags & DXGI_ADAPTER_FLAG_SOFTWARE) == 0)
            names.append(QString::fromWCharArray(description.Description));
        // Each successful EnumAdapters1 hands over a reference, so it is released here for skipped
        // adapters too.
        adapter->Release();
    }
    return names;
}

} // namespace

AdapterListing list_display_adapters() {
    AdapterListing listing;
    // Loaded at run time: a system without DXGI simply has no enumeration facility.
    HMODULE dxgi = LoadLibraryW(L"dxgi.dll");
    const auto create = dxgi ? reinterpret_cast<CreateFactory>(reinterpret_cast<void*>(
                                   GetProcAddress(dxgi, "CreateDXGIFactory1")))
                             : nullptr;
    if (create == nullptr) {
        listing.status = AdapterListing::Status::Absent;
    } else {
        IDXGIFactory1* factory = nullptr;
        const HRESULT result = create(__uuidof(IDXGIFactory1), reinterpret_cast<void**>(&factory));
        if (SUCCEEDED(result)) {
            listing.names = hardware_adapter_names(factory);
            factory->Release();
        } else {
            listing.status = AdapterListing::Status::Failed;
            listing.error_description = hresult_text("CreateDXGIFactory1", result);
        }
    }
    // Unloading comes last because the code of the factory and its adapters lives in the DLL;
    // their references are gone by now.
    if (dxgi)
        FreeLibrary(dxgi);
    return listing;
}

ProcessorCounts count_processors() {
    ProcessorCounts counts;
    DWORD length = 0;
    // With no buffer this call fails on purpose and only writes the needed byte count to length;
    // if length stays 0, the core count keeps its default.
    GetLogicalProcessorInformationEx(RelationProcessorCore, nullptr, &length);
    std::vector<char> buffer(length);
    auto* first = reinterpret_cast<SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX*>(buffer.data());
    if (length > 0 && GetLogicalProcessorInformationEx(RelationProcessorCore, first, &length)) {
        // One variable-sized record per physical core.
        int cores = 0;
        DWORD offset = 0;
        while (offset < length) {
            const auto* record =
                reinterpret_cast<SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX*>(buffer.data() + offset);
            // Records are stepped by their own Size, not by sizeof: two records of 48 bytes make
            // length 96, so offset goes 0, 48, 96 and cores ends at 2.
            offset += record->Size;
            ++cores;
        }
        counts.physical_cores = cores;
    }
    const int logical = logical_processor_count();
    if (logical > 0)
        counts.logical_processors = logical;
    return counts;
}

int logical_processor_count() {
    return static_cast<int>(GetActiveProcessorCount(ALL_PROCESSOR_GROUPS));
}

int usable_processor_count() {
    // The mask covers the process's processor group, which is all a process starts with.
    DWORD_PTR process_mask = 0;
    DWORD_PTR system_mask = 0;
    if (!GetProcessAffinityMask(GetCurrentProcess(), &process_mask, &system_mask))
        return 0;
    int usable = 0;
    // Each pass clears the lowest set bit, so binary 1011 goes to 1010, 1000 and 0, and usable
    // ends at 3.
    for (; process_mask != 0; process_mask &= process_mask - 1)
        ++usable;
    return usable;
}

std::optional<QString> processor_description() {
    const QSettings processor(
        QStringLiteral("HKEY_LOCAL_MACHINE\\HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0"),
        QSettings::NativeFormat);
    const QVariant name = processor.value(QStringLiteral("ProcessorNameString"));
    if (!name.isValid())
        return std::nullopt;
    return name.toString().trimmed();
}

QString system_name() {
    return QStringLiteral("Windows");
}

} // namespace platform
