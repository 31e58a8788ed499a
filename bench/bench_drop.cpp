// Taking a video in, as a user sees it: from the drop to the info card filled, while a timer
// stands for the window's repaints and records the longest gap between its ticks. Paired with
// the probe's own time (VideoAnalyzer on the same file, just before). Goals: no gap above 50 ms
// throughout, and the card filled within the probe's own time plus 20 ms (medians).
// Usage: bench_drop [samples]   (offscreen; reads the build tree's resources/)

#include "bench_support.h"
#include "core/settings.h"
#include "scripted_dialogs.h"
#include "test_media.h"
#include "ui/drop_zone.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
    QTemporaryDir home;
    use_offscreen_home(home);
    QApplication app(argc, argv);
    const int samples = sample_count(argc, argv, 11);

    const QString clip = make_clip(home.path(), QStringLiteral("clip.mp4"), phone_sized_clip());
    if (clip.isEmpty())
        return 2;

    SettingsManager settings;
    MainWindowServices services;
    services.dialogs = std::make_unique<ScriptedDialogs>();
    MainWindow window(settings, QStringLiteral(VTQ_BINARY_DIR), std::move(services));
    window.show();
    // Start-up work beside the window (the hardware detection) ends before the samples.
    process_events_until([] { return false; }, 1500);

    // Stands for the window's repaints: a tick every 5 ms while the event loop runs.
    QElapsedTimer since_tick;
    double longest_gap = 0;
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longest_gap = std::max(longest_gap, double(since_tick.nsecsElapsed()) / 1e6);
        since_tick.restart();
    });

    const VideoAnalyzer analyzer;
    std::vector<double> probe_ms, fill_ms, gap_ms;
    for (int i = 0; i < samples; ++i) {
        window._set_mode(QStringLiteral("video")); // no input again
        probe_ms.push_back(milliseconds([&] { analyzer.analyze_video(clip); }));

        const auto filled = [&] {
            return window.video_info.has_value() &&
                   window.label_duration->text().contains(QLatin1Char(':'));
        };
        ticker.start();
        since_tick.start();
        longest_gap = 0;
        QElapsedTimer timer;
        timer.start();
        emit window.drop_zone->file_dropped(clip);
        if (!process_events_until(filled)) {
            std::printf("the card was never filled\n");
            return 2;
        }
        fill_ms.push_back(double(timer.nsecsElapsed()) / 1e6);
        QCoreApplication::processEvents(); // the gap that ends with the card filled counts too
        longest_gap = std::max(longest_gap, double(since_tick.nsecsElapsed()) / 1e6);
        ticker.stop();
        gap_ms.push_back(longest_gap);
    }

    const double probe = median(probe_ms);
    const double fill = median(fill_ms);
    const double gap = *std::max_element(gap_ms.begin(), gap_ms.end());
    std::printf("%d drops of a 10 s 1280x720 clip:\n", samples);
    std::printf("  probe alone:          median %6.1f ms\n", probe);
    std::printf("  drop to card filled:  median %6.1f ms (goal <= probe + 20 ms = %.1f ms)\n", fill,
                probe + 20);
    std::printf("  longest repaint gap:  %6.1f ms over all drops, median of the drops' longest "
                "%.1f ms (goal <= 50 ms)\n",
                gap, median(gap_ms));
    return fill <= probe + 20 && gap <= 50 ? 0 : 1;
}
