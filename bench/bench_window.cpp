// Opening the main window: construction on the offscreen platform with the real hardware
// detection, which runs beside the window (each window here goes before its detection ends, which
// stops the detection's ffmpeg children), against the detection alone. What the window adds
// beyond the detection, which is then the whole construction, must stay under 0.3 s. Median of five
// constructions each; the first (cold) construction is shown apart. Fails when the window's own
// share reaches 0.3 s. bench_startup measures the start as a user sees it. Usage: bench_window
// (reads the style sheets and icons of the build tree's resources/)

#include "bench_support.h"
#include "core/hardware.h"
#include "core/settings.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int samples = 5;
constexpr double limit_ms = 300;

// The real machine, but an ffmpeg that does not exist: detection without child processes.
HardwareFacilities without_child_processes() {
    HardwareFacilities facilities = HardwareFacilities::system();
    facilities.ffmpeg_program = QStringLiteral("/nonexistent/ffmpeg");
    facilities.wmic_program = QStringLiteral("/nonexistent/wmic");
    return facilities;
}

// `shown`: also show the window and handle the events up to its first paint.
std::vector<double> time_windows(SettingsManager& settings, const HardwareFacilities& machine,
                                 bool shown = false) {
    std::vector<double> times;
    for (int i = 0; i < samples; ++i) {
        times.push_back(milliseconds([&] {
            MainWindowServices services;
            services.hardware_facilities = machine;
            MainWindow window(settings, QStringLiteral(VTQ_BINARY_DIR), std::move(services));
            if (shown) {
                window.show();
                QCoreApplication::processEvents();
            }
        }));
    }
    return times;
}

} // namespace

int main(int argc, char** argv) {
    QTemporaryDir home;
    use_offscreen_home(home);
    QApplication app(argc, argv);
    SettingsManager settings;

    const std::vector<double> full = time_windows(settings, HardwareFacilities::system());
    std::vector<double> detection;
    for (int i = 0; i < samples; ++i) {
        detection.push_back(milliseconds([] { const HardwareDetector detector; }));
    }
    const std::vector<double> bare = time_windows(settings, without_child_processes());
    const std::vector<double> bare_shown = time_windows(settings, without_child_processes(), true);

    // The detection no longer delays the window: its share is the construction itself.
    const double own = median(full);
    std::printf("window with real detection: median %.1f ms (cold first %.1f ms)\n", median(full),
                full.front());
    std::printf("hardware detection alone:   median %.1f ms\n", median(detection));
    std::printf("window's own share:         %.1f ms (limit %.0f ms)\n", own, limit_ms);
    std::printf("window, no child processes: median %.1f ms\n", median(bare));
    std::printf("  the same, shown and painted: median %.1f ms\n", median(bare_shown));
    return own < limit_ms && median(bare) < limit_ms ? 0 : 1;
}
