#pragma once

#include "core/platform/hardware_platform.h"
#include "core/platform/paths_platform.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <optional>
#include <set>
#include <utility>
#include <vector>

// The graphics adapter as detected at start-up.
struct GpuInfo {
    bool available = false;
    std::optional<QString> vendor;  // "nvidia", "amd" or "intel"
    std::optional<QString> model;   // the adapter's name
    std::optional<QString> encoder; // the vendor's H.264 hardware encoder
    QStringList available_encoders; // the usable hardware encoders, sorted
};

struct CpuInfo {
    int cores = 1;
    int threads = 1;
    // The logical processors this process may run on: fewer than `threads` under an affinity
    // mask (taskset, a container's CPU set).
    int usable_threads = 1;
    QString model = QStringLiteral("Unknown");
};

// What the slow part of the detection finds: the adapter, the encoders ffmpeg lists and the
// hardware encoders among them that really open.
struct GpuFindings {
    GpuInfo gpu;
    std::set<QString> ffmpeg_encoders;
    std::set<QString> usable_hardware_encoders;
};

struct HardwareSummary {
    GpuInfo gpu;
    CpuInfo cpu;
    int recommended_threads = 1;
};

// How long a detection command runs before it is taken as hung: an ffmpeg start of a tenth of a
// second, with room for a busy machine.
constexpr int DETECTION_TIME_LIMIT_MS = 5000;

// The machine as the detector sees it; system() gives the real one, tests build others. An empty
// function means the facility is absent; the programs are run by these names.
struct HardwareFacilities {
    std::function<platform::AdapterListing()> list_adapters;
    std::function<platform::ProcessorCounts()> count_processors;
    std::function<int()> logical_processor_count;
    std::function<int()> usable_processor_count;
    std::function<std::optional<QString>()> processor_description;
    std::function<QString()> system_name;
    QString ffmpeg_program = ffmpeg_tool();
    QString wmic_program = QStringLiteral("wmic");
    // How long one of these programs may run before it counts as hung and its answer as none.
    int command_time_limit_ms = DETECTION_TIME_LIMIT_MS;

    static HardwareFacilities system();
};

// Finds out once what the machine offers for video encoding: the graphics adapter, the processor,
// the encoders ffmpeg lists and which hardware encoders really open. Afterwards it answers from
// that stored state without running anything.
//
// The processor is read at construction (it takes no time). The adapter and the encoders take
// ffmpeg runs of about a tenth of a second each: either at construction too, or, for a window
// that must show at once, later: detect_gpu_and_encoders() runs on any thread, and its findings
// are handed to apply_findings() on the detector's own. Until then the detector answers as a
// machine without an adapter would, and is_detected() says so.
class HardwareDetector {
public:
    enum class Detection { AtOnce, Later };

    // Vendor (or "cpu") to encoder name, for one codec id.
    using VendorEncoders = std::vector<std::pair<QString, QString>>;
    // Codec id to its encoders; the order is also the order of the probes.
    static const std::vector<std::pair<QString, VendorEncoders>> _ENCODER_MAP;

    // AtOnce runs the whole detection, synchronously: at most four short child processes.
    explicit HardwareDetector(const HardwareFacilities& facilities = HardwareFacilities::system(),
                              Detection detection = Detection::AtOnce);

    // The adapter and encoder detection, touching no detector: the encoder checks run side by
    // side. `stop`, when raised, kills the child processes still running (the findings are then
    // to be dropped).
    static GpuFindings detect_gpu_and_encoders(const HardwareFacilities& facilities,
                                               const std::atomic<bool>* stop = nullptr);
    void apply_findings(GpuFindings findings);
    bool is_detected() const { return detected_; }
    const HardwareFacilities& facilities() const { return facilities_; }

    // The encoder for a codec id and whether it runs on the graphics adapter.
    std::pair<QString, bool> get_ffmpeg_encoder(const QString& codec, bool use_gpu = true) const;
    bool is_encoder_available(const QString& encoder) const;
    bool supports_hardware_encoding(const QString& codec) const;
    std::set<QString> get_available_gpu_encoders() const;
    static QString _get_cpu_encoder(const QString& codec);
    int get_optimal_threads() const;
    bool is_gpu_available() const;
    std::optional<QString> get_gpu_name() const;
    HardwareSummary get_summary() const;

    GpuInfo gpu_info;
    CpuInfo cpu_info;

private:
    // The steps of detect_gpu_and_encoders, each on the machine `machine`.
    static GpuInfo _detect_gpu(const HardwareFacilities& machine, const std::atomic<bool>* stop);
    static GpuInfo _detect_gpu_primary(const HardwareFacilities& machine);
    static GpuInfo _detect_gpu_fallback(const HardwareFacilities& machine,
                                        const std::atomic<bool>* stop);
    static std::set<QString> _detect_ffmpeg_encoders(const HardwareFacilities& machine,
                                                     const std::atomic<bool>* stop);
    static std::set<QString> _verify_hardware_encoders(const HardwareFacilities& machine,
                                                       const GpuInfo& gpu,
                                                       const std::set<QString>& listed,
                                                       const std::atomic<bool>* stop);
    CpuInfo _detect_cpu() const;

    HardwareFacilities facilities_;
    bool detected_ = false;
    std::set<QString> _available_ffmpeg_encoders;
    std::set<QString> _usable_hardware_encoders;
};

// The encoder's hardware counterpart for a vendor, or the "cpu" one; empty when the table has
// none (a codec id outside the table has none at all).
std::optional<QString> encoder_map_lookup(const QString& codec, const QString& vendor);

// The encoder names in the output of "ffmpeg -hide_banner -encoders".
std::set<QString> parse_encoder_listing(const QString& output);

// The record for an adapter named `name`: available, with the vendor its name shows, if any.
GpuInfo gpu_info_from_adapter_name(const QString& name);

// Whether `encoder` opens: ffmpeg encodes one generated frame with it and discards the result.
// A missing program or a probe past its time limit answers false silently; other failures print
// one diagnostic line.
bool probe_encoder(const QString& ffmpeg_program, const QString& encoder,
                   const std::atomic<bool>* stop = nullptr,
                   int time_limit_ms = DETECTION_TIME_LIMIT_MS);

// The record that the Windows management query's output gives (every adapter's name at once;
// NVIDIA before AMD before Intel).
GpuInfo gpu_info_from_wmic_output(const QString& output);
