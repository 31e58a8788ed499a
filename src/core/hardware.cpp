/*
 * Detects the graphics adapter and the processor, then works out which ffmpeg encoders can be
 * used. Detection names a vendor from the adapter's text, looks up that vendor's encoders in a
 * codec table, keeps those ffmpeg lists and test-encodes a frame with each. The results travel in
 * a GpuFindings value, which lets this slow work run away from the detector until apply_findings
 * stores them. Queries then read the stored state, with software encoders as the fallback. A step
 * that fails yields an empty result rather than an error, so later steps simply find less.
 */
#include "core/hardware.h"

#include "core/diagnostics.h"
#include "core/media_formats.h"
#include "core/process_runner.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>
#include <thread>
#include <vector>

namespace {

// The vendor key under which the encoder table files software encoders; it is looked up just like
// a real vendor.
const QString kCpu = QStringLiteral("cpu");

// The probe's source frame. Hardware encoders refuse frames below a minimum size: NVENC reports
// 145 pixels for H.264 and 129 for HEVC on current cards, Quick Sync's HEVC encoder wants at
// least 176x144 on some generations, AMF has floors of the same order. A tiny frame would make a
// working encoder look unusable; 256x256 clears every one of them and still encodes in a few
// milliseconds.
const QString kProbeSource = QStringLiteral("color=c=black:s=256x256:r=1");

// The words must be lower case, because they are compared with lowered text. The fallback model
// serves when the text holds several adapters' names and no single one can be picked out.
struct VendorRule {
    QStringList words; // any of them in the name marks the vendor
    QString vendor;
    QString fallback_model;
};

// Tried in this order: NVIDIA before AMD before Intel.
const std::vector<VendorRule>& vendor_rules() {
    static const std::vector<VendorRule> rules = {
        {{QStringLiteral("nvidia")}, QStringLiteral("nvidia"), QStringLiteral("NVIDIA GPU")},
        {{QStringLiteral("amd"), QStringLiteral("radeon")},
         QStringLiteral("amd"),
         QStringLiteral("AMD GPU")},
        {{QStringLiteral("intel")}, QStringLiteral("intel"), QStringLiteral("Intel GPU")},
    };
    return rules;
}

// The first rule with a matching word wins, wherever the word stands: a text naming an Intel
// adapter first and an NVIDIA one second still gives NVIDIA. The pointer leads into a static
// table, so it stays valid after the call; null means no known vendor.
const VendorRule* vendor_rule_for(const QString& text) {
    const QString lower = text.toLower();
    for (const VendorRule& rule : vendor_rules()) {
        const bool named = std::any_of(rule.words.begin(), rule.words.end(),
                                       [&](const QString& word) { return lower.contains(word); });
        if (named)
            return &rule;
    }
    return nullptr;
}

// QProcess reports a missing program and one it may not run alike; only the first is silent.
bool program_missing(const QString& program, const ProcessResult& result) {
    if (result.started)
        return false;
    // A name with a separator is a path and is checked on disk; a bare name such as "ffmpeg" is
    // searched for in the system's executable path.
    const bool has_directory = program.contains(u'/') || program.contains(u'\\');
    if (has_directory)
        return !QFileInfo::exists(program);
    return QStandardPaths::findExecutable(program).isEmpty();
}

ProcessResult run_detection_command(const QString& program, const QStringList& arguments,
                                    const std::atomic<bool>* stop, int time_limit_ms) {
    ProcessOptions options;
    options.timeout_ms = time_limit_ms;
    options.stop = stop;
    return run_process(program, arguments, options);
}

} // namespace

// Groups the flat encoder table by codec, opening a new group whenever the codec differs from the
// previous row's. A codec's rows must therefore stand next to each other: a second group for the
// same codec would never be reached, since encoder_map_lookup stops at the first.
const std::vector<std::pair<QString, HardwareDetector::VendorEncoders>>
    HardwareDetector::_ENCODER_MAP = [] {
        std::vector<std::pair<QString, VendorEncoders>> map;
        for (const VideoEncoder& encoder : MediaFormats::video_encoders()) {
            if (map.empty() || map.back().first != encoder.codec)
                map.push_back({encoder.codec, {}});
            map.back().second.emplace_back(encoder.vendor, encoder.name);
        }
        return map;
    }();

// Sets just the platform functions; the program names and the time limit keep their member
// defaults.
HardwareFacilities HardwareFacilities::system() {
    HardwareFacilities facilities;
    facilities.list_adapters = platform::list_display_adapters;
    facilities.count_processors = platform::count_processors;
    facilities.logical_processor_count = platform::logical_processor_count;
    facilities.usable_processor_count = platform::usable_processor_count;
    facilities.processor_description = platform::processor_description;
    facilities.system_name = platform::system_name;
    return facilities;
}

std::optional<QString> encoder_map_lookup(const QString& codec, const QString& vendor) {
    for (const auto& [codec_id, encoders] : HardwareDetector::_ENCODER_MAP) {
        if (codec_id != codec)
            continue;
        for (const auto& [encoder_vendor, encoder] : encoders) {
            if (encoder_vendor == vendor)
                return encoder;
        }
        return std::nullopt;
    }
    return std::nullopt;
}

// Takes the second column of each row: " V....D libx264 H.264" splits into "V....D", "libx264" and
// so on, and gives "libx264". Rows with a single token are passed over. Audio encoders land in the
// same set, as the flags column is not examined.
std::set<QString> parse_encoder_listing(const QString& output) {
    static const QRegularExpression whitespace(QStringLiteral("\\s+"));
    std::set<QString> encoders;
    for (const QString& raw : split_lines(output)) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1String("------")) ||
            line.startsWith(QLatin1String("Encoders:")))
            continue;
        const QStringList tokens = line.split(whitespace, Qt::SkipEmptyParts);
        // The heading's legend (" V..... = Video") names no encoder.
        if (tokens.size() >= 2 && tokens.at(1) != QLatin1String("="))
            encoders.insert(tokens.at(1).trimmed());
    }
    return encoders;
}

// An adapter of an unknown vendor still counts as available, but with no vendor or encoder, so
// encoder choice ends at software. The encoder filled in here is just the table's entry for H.264;
// nothing has yet tried to open it.
GpuInfo gpu_info_from_adapter_name(const QString& name) {
    GpuInfo info;
    info.available = true;
    info.model = name;
    if (const VendorRule* rule = vendor_rule_for(name)) {
        info.vendor = rule->vendor;
        info.encoder = encoder_map_lookup(QStringLiteral("h264"), rule->vendor);
    }
    return info;
}

// The frame comes from ffmpeg's own lavfi source and goes to the null muxer, so the probe needs no
// input file and writes none. Exit code 0 is the proof that the encoder opened.
bool probe_encoder(const QString& ffmpeg_program, const QString& encoder,
                   const std::atomic<bool>* stop, int time_limit_ms) {
    const ProcessResult result = run_detection_command(
        ffmpeg_program,
        {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
         QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), kProbeSource,
         QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-c:v"), encoder,
         QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")},
        stop, time_limit_ms);
    // This comes before the failure report below, so a missing ffmpeg, a timeout or a requested
    // stop prints nothing.
    if (program_missing(ffmpeg_program, result) || result.timed_out || result.stopped)
        return false;
    if (!result.started || result.crashed) {
        print_diagnostic(QStringLiteral("Erreur vérification encodeur ") + encoder +
                         QStringLiteral(": ") + result.error_description);
        return false;
    }
    return result.exit_code == 0;
}

// Unlike gpu_info_from_adapter_name, this needs a known vendor word before it reports an adapter,
// because the raw output also holds a heading and may hold no adapter at all.
GpuInfo gpu_info_from_wmic_output(const QString& output) {
    GpuInfo info;
    if (const VendorRule* rule = vendor_rule_for(output)) {
        info.available = true;
        info.vendor = rule->vendor;
        info.encoder = encoder_map_lookup(QStringLiteral("h264"), rule->vendor);
        info.model = rule->fallback_model;
    }
    return info;
}

HardwareDetector::HardwareDetector(const HardwareFacilities& facilities, Detection detection)
    : facilities_(facilities) {
    // Reads facilities_, which the initializer list has already filled. With Detection::Later
    // nothing more happens here, and gpu_info keeps its "not available" default.
    cpu_info = _detect_cpu();
    if (detection == Detection::AtOnce)
        apply_findings(detect_gpu_and_encoders(facilities_));
}

GpuFindings HardwareDetector::detect_gpu_and_encoders(const HardwareFacilities& facilities,
                                                      const std::atomic<bool>* stop) {
    GpuFindings findings;
    // The adapter enumeration and the encoder listing do not depend on each other: the listing,
    // an ffmpeg start, runs beside the enumeration, on a copy of the machine of its own.
    std::thread listing([&findings, machine = facilities, stop] {
        // This thread writes ffmpeg_encoders while the calling thread writes gpu: separate
        // members, so no lock is needed.
        findings.ffmpeg_encoders = _detect_ffmpeg_encoders(machine, stop);
    });
    findings.gpu = _detect_gpu(facilities, stop);
    // The join must come before the verification, which reads both results, and before findings,
    // captured by reference, leaves this function.
    listing.join();
    findings.usable_hardware_encoders =
        _verify_hardware_encoders(facilities, findings.gpu, findings.ffmpeg_encoders, stop);
    if (findings.gpu.available) {
        // A std::set iterates in ascending order already.
        for (const QString& encoder : findings.usable_hardware_encoders)
            findings.gpu.available_encoders.append(encoder);
    }
    return findings;
}

// Replaces the three results together, so the adapter and the encoder sets come from the same
// detection run. There is no lock, so no query may run on another thread meanwhile.
void HardwareDetector::apply_findings(GpuFindings findings) {
    gpu_info = std::move(findings.gpu);
    _available_ffmpeg_encoders = std::move(findings.ffmpeg_encoders);
    _usable_hardware_encoders = std::move(findings.usable_hardware_encoders);
    detected_ = true;
}

GpuInfo HardwareDetector::_detect_gpu(const HardwareFacilities& machine,
                                      const std::atomic<bool>* stop) {
    // An absent facility, a failed enumeration and an empty list all come back as "not available",
    // and each leads to the fallback.
    const GpuInfo primary = _detect_gpu_primary(machine);
    return primary.available ? primary : _detect_gpu_fallback(machine, stop);
}

GpuInfo HardwareDetector::_detect_gpu_primary(const HardwareFacilities& machine) {
    if (!machine.list_adapters)
        return {};
    const platform::AdapterListing listing = machine.list_adapters();
    if (listing.status == platform::AdapterListing::Status::Absent)
        return {};
    if (listing.status == platform::AdapterListing::Status::Failed) {
        print_diagnostic(QStringLiteral("Erreur détection GPU: ") + listing.error_description);
        return {};
    }
    if (listing.names.isEmpty())
        return {};
    // Just the first adapter counts. With two adapters the listing order decides here, whereas in
    // the fallback the vendor order does.
    return gpu_info_from_adapter_name(listing.names.first());
}

GpuInfo HardwareDetector::_detect_gpu_fallback(const HardwareFacilities& machine,
                                               const std::atomic<bool>* stop) {
    // wmic is a Windows tool, so other systems end here without starting a process.
    if (!machine.system_name || machine.system_name() != QLatin1String("Windows"))
        return {};
    const ProcessResult result =
        run_detection_command(machine.wmic_program,
                              {QStringLiteral("path"), QStringLiteral("win32_VideoController"),
                               QStringLiteral("get"), QStringLiteral("name")},
                              stop, machine.command_time_limit_ms);
    // Tested before the failures, so that a command ended on request prints no diagnostic.
    if (result.stopped)
        return {};
    // The exit status is not examined: only a command that did not run to its end fails.
    if (!result.started || result.timed_out || result.crashed) {
        print_diagnostic(QStringLiteral("Erreur détection GPU fallback: ") +
                         result.error_description);
        return {};
    }
    return gpu_info_from_wmic_output(result.standard_output);
}

CpuInfo HardwareDetector::_detect_cpu() const {
    CpuInfo info;
    // An unknown count and a count of 0 both become 1, so code using these numbers never meets a
    // zero.
    const auto at_least_one = [](std::optional<int> count) {
        return std::max(1, count.value_or(0));
    };
    if (facilities_.count_processors) {
        const platform::ProcessorCounts counts = facilities_.count_processors();
        info.cores = at_least_one(counts.physical_cores);
        info.threads = at_least_one(counts.logical_processors);
    } else {
        // A lone logical count cannot separate cores from threads, so both get it: 8 gives 8 cores
        // and 8 threads.
        const int logical =
            facilities_.logical_processor_count ? facilities_.logical_processor_count() : 0;
        info.threads = at_least_one(logical);
        info.cores = info.threads;
    }
    // A system that cannot tell the affinity lets the program use every processor.
    const int usable =
        facilities_.usable_processor_count ? facilities_.usable_processor_count() : 0;
    // Zero or less means the affinity is unknown. With 16 threads, a result of 4 gives 4 usable
    // ones, while 0 gives 16.
    info.usable_threads = usable > 0 ? usable : info.threads;
    if (facilities_.processor_description) {
        if (const std::optional<QString> description = facilities_.processor_description())
            info.model = *description;
    }
    return info;
}

std::set<QString> HardwareDetector::_detect_ffmpeg_encoders(const HardwareFacilities& machine,
                                                            const std::atomic<bool>* stop) {
    const QString& program = machine.ffmpeg_program;
    const ProcessResult result = run_detection_command(
        program, {QStringLiteral("-hide_banner"), QStringLiteral("-encoders")}, stop,
        machine.command_time_limit_ms);
    // An empty set has consequences further on: _verify_hardware_encoders then has no candidates
    // and every codec falls back to software.
    if (program_missing(program, result) || result.stopped)
        return {};
    // The exit status is not examined; the listing is read whatever it says.
    if (!result.started || result.timed_out || result.crashed) {
        print_diagnostic(QStringLiteral("Erreur détection encodeurs FFmpeg: ") +
                         result.error_description);
        return {};
    }
    return parse_encoder_listing(result.standard_output);
}

std::set<QString> HardwareDetector::_verify_hardware_encoders(const HardwareFacilities& machine,
                                                              const GpuInfo& gpu,
                                                              const std::set<QString>& listed,
                                                              const std::atomic<bool>* stop) {
    std::set<QString> usable;
    // Also guards the dereference of gpu.vendor below, which is empty for an adapter whose name
    // shows no known vendor.
    if (!gpu.available || gpu.vendor.value_or(QString()).isEmpty())
        return usable;
    // Each check is an ffmpeg start of about a tenth of a second, most of it loading libraries:
    // they run side by side.
    QStringList encoders;
    for (const auto& entry : _ENCODER_MAP) {
        // At most one candidate per codec: the detected vendor's encoder, if ffmpeg lists it. If a
        // vendor has three and ffmpeg was built with two of them, two probes run.
        const std::optional<QString> encoder = encoder_map_lookup(entry.first, *gpu.vendor);
        if (encoder && listed.count(*encoder) > 0)
            encoders.append(*encoder);
    }
    // char rather than bool, because std::vector<bool> packs several flags into one memory word
    // and neighbouring writes from different threads would collide. The size is fixed before the
    // threads start, so no slot moves.
    std::vector<char> opens(encoders.size(), 0); // one slot per check, written by its thread
    std::vector<std::thread> checks;
    // The encoder name and index are copied into each thread since they change with the loop;
    // machine and opens are held by reference and outlive the threads thanks to the joins below.
    for (qsizetype i = 0; i < encoders.size(); ++i)
        checks.emplace_back([&machine, &opens, encoder = encoders.at(i), i, stop] {
            opens[i] =
                probe_encoder(machine.ffmpeg_program, encoder, stop, machine.command_time_limit_ms);
        });
    for (std::thread& check : checks)
        check.join();
    for (qsizetype i = 0; i < encoders.size(); ++i)
        if (opens[i])
            usable.insert(encoders.at(i));
    return usable;
}

// Tries the vendor's hardware encoder first, then the table's "cpu" entry, then the general
// software choice for a codec without one. The flag is true just for the first case. Before
// apply_findings no adapter is available, so the answer is software even when use_gpu is true.
std::pair<QString, bool> HardwareDetector::get_ffmpeg_encoder(const QString& codec,
                                                              bool use_gpu) const {
    if (!use_gpu || !gpu_info.available)
        return {_get_cpu_encoder(codec), false};
    if (gpu_info.vendor) {
        const std::optional<QString> hardware = encoder_map_lookup(codec, *gpu_info.vendor);
        if (hardware && is_encoder_available(*hardware))
            return {*hardware, true};
    }
    if (const std::optional<QString> software = encoder_map_lookup(codec, kCpu))
        return {*software, false};
    return {_get_cpu_encoder(codec), false};
}

// A hardware encoder must have passed its probe, since ffmpeg can list one that the machine's
// driver or adapter cannot open. For a software encoder, being listed is enough.
bool HardwareDetector::is_encoder_available(const QString& encoder) const {
    const std::set<QString>& known = MediaFormats::is_hardware_encoder(encoder)
                                         ? _usable_hardware_encoders
                                         : _available_ffmpeg_encoders;
    return known.count(encoder) > 0;
}

// Makes the same tests as get_ffmpeg_encoder, so it is true exactly when that method, asked with
// use_gpu, would return a hardware encoder. Keep the two in step.
bool HardwareDetector::supports_hardware_encoding(const QString& codec) const {
    if (!gpu_info.available || !gpu_info.vendor)
        return false;
    const std::optional<QString> hardware = encoder_map_lookup(codec, *gpu_info.vendor);
    return hardware && is_encoder_available(*hardware);
}

std::set<QString> HardwareDetector::get_available_gpu_encoders() const {
    return _usable_hardware_encoders;
}

// Does not consult the detected listing, so a name comes back even when ffmpeg was not found.
QString HardwareDetector::_get_cpu_encoder(const QString& codec) {
    return MediaFormats::software_encoder(codec);
}

// 8 usable processors give 7 threads; a single one gives 1, because the lower bound stops the
// subtraction at zero.
int HardwareDetector::get_optimal_threads() const {
    // One processor is left to the rest of the machine, of those the program may run on.
    return std::max(1, cpu_info.usable_threads - 1);
}

bool HardwareDetector::is_gpu_available() const {
    return gpu_info.available;
}

std::optional<QString> HardwareDetector::get_gpu_name() const {
    return gpu_info.available ? gpu_info.model : std::nullopt;
}

// Returns copies, so a summary taken before apply_findings keeps showing no adapter; take a new
// one afterwards.
HardwareSummary HardwareDetector::get_summary() const {
    return {gpu_info, cpu_info, get_optimal_threads()};
}
