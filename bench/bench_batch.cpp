// Batches through the real window on the offscreen platform: 20 clips of 10 s converted one
// after another (the gap between one file's end and the next one's start, and the longest the
// interface thread went without handling its events), and 200 pictures dropped at once (the time
// until they are listed). Fails when a gap exceeds 300 ms, the interface thread stalls for more
// than 100 ms, or the listing takes 1 s or more.
// Usage: bench_batch [clips]   (default 20; needs ffmpeg and ffprobe on the search path)

#include "bench_support.h"
#include "core/conversion_queue.h"
#include "core/settings.h"
#include "scripted_dialogs.h"
#include "test_media.h"
#include "ui/drop_zone.h"
#include "ui/main_window.h"
#include "ui/queue_widget.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace {

constexpr double kMaxGapMs = 300;
constexpr double kMaxStallMs = 100;
constexpr double kMaxListingMs = 1000;

// A window of its own settings, its ffmpeg the system's; its boxes answer at once.
struct Bench {
    QTemporaryDir home;
    std::unique_ptr<SettingsManager> settings;
    std::unique_ptr<MainWindow> window;

    Bench() {
        qputenv("HOME", home.path().toUtf8());
        settings = std::make_unique<SettingsManager>();
        settings->set(QStringLiteral("language"), "en");
        settings->set(QStringLiteral("use_gpu"), false);
        MainWindowServices services;
        services.dialogs = std::make_unique<ScriptedDialogs>(); // the summary answers at once
        window = std::make_unique<MainWindow>(*settings, home.path(), std::move(services));
        window->show();
    }
};

// The longest wait between two runs of a 5 ms timer on the interface thread, while it lives.
class StallMeter {
public:
    StallMeter() {
        _clock.start();
        QObject::connect(&_timer, &QTimer::timeout, [this] {
            const double now = double(_clock.nsecsElapsed()) / 1e6;
            worst = std::max(worst, now - _last);
            _last = now;
        });
        _timer.start(5);
    }
    double worst = 0;

private:
    QTimer _timer;
    QElapsedTimer _clock;
    double _last = 0;
};

void wait_until(const std::function<bool()>& done) {
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int clips = argc > 1 ? std::max(2, atoi(argv[1])) : 20;
    bool ok = true;

    // ---- 200 pictures dropped at once ------------------------------------------------------
    {
        Bench bench;
        QTemporaryDir pictures;
        QStringList paths;
        for (int i = 0; i < 200; ++i)
            paths << write_plain_picture(pictures.path(), QStringLiteral("p%1.png").arg(i), "png",
                                         QSize(64, 48));
        bench.window->_set_mode(QStringLiteral("image"));
        const double ms = milliseconds([&] {
            emit bench.window->drop_zone->files_dropped(paths);
            QCoreApplication::processEvents();
        });
        std::printf("200 pictures listed: %.0f ms (%d rows)\n", ms, bench.window->queue->size());
        if (ms >= kMaxListingMs) {
            std::printf("FAIL: listing took %.0f ms (under %.0f ms)\n", ms, kMaxListingMs);
            ok = false;
        }
    }

    // ---- A batch of 10 s clips -------------------------------------------------------------
    Bench bench;
    QTemporaryDir media;
    QStringList paths;
    ClipSpec spec;
    spec.seconds = 10;
    spec.size = QStringLiteral("320x240");
    for (int i = 0; i < clips; ++i)
        paths << make_clip(media.path(), QStringLiteral("clip%1.mp4").arg(i, 2, 10, QChar('0')),
                           spec);
    const QString out = media.filePath(QStringLiteral("out"));
    QDir().mkpath(out);
    MainWindow& window = *bench.window;
    window.label_output_folder->setText(out);
    window.combo_preset->setCurrentIndex(2); // max compression: small outputs, quick to write
    emit window.drop_zone->files_dropped(paths);
    ConversionQueue& queue = *window.queue;
    // Every clip probed first, as they are by the time a user presses Start.
    wait_until([&] {
        return std::all_of(queue.items().begin(), queue.items().end(),
                           [](const QueueItem& item) { return item.duration.has_value(); });
    });

    QElapsedTimer clock;
    clock.start();
    std::map<int, double> started, first_progress, ended;
    QObject::connect(&queue, &QAbstractItemModel::dataChanged, [&](const QModelIndex& index) {
        const QueueItem& item = queue.at(index.row());
        const double now = double(clock.nsecsElapsed()) / 1e6;
        if (item.state == QueueState::Converting && !started.count(index.row()))
            started[index.row()] = now;
        if (item.state == QueueState::Converting && item.percent > 0)
            first_progress.emplace(index.row(), now);
        if (item.state == QueueState::Done || item.state == QueueState::Failed)
            ended.emplace(index.row(), now);
    });
    const StallMeter stalls;
    window.btn_convert->click();
    wait_until([&] { return !window._is_batch_running(); });
    const double total = double(clock.nsecsElapsed()) / 1e6;

    // The window's gap (one file's end to the next one's start) and the user's (to the next
    // file's first progress report, ffmpeg's start and its first second of work included).
    std::vector<double> gaps, to_progress;
    for (int row = 1; row < clips; ++row) {
        gaps.push_back(started[row] - ended[row - 1]);
        to_progress.push_back(first_progress[row] - ended[row - 1]);
    }
    const double worst_gap = *std::max_element(gaps.begin(), gaps.end());
    std::printf("%d clips of 10 s: %.1f s in all, %d done\n", clips, total / 1000,
                queue.summary().converted);
    std::printf("gap between files: median %.1f ms, worst %.1f ms\n", median(gaps), worst_gap);
    std::printf("to the next file's first progress: median %.0f ms, worst %.0f ms\n",
                median(to_progress), *std::max_element(to_progress.begin(), to_progress.end()));
    std::printf("longest the interface thread went without its events: %.1f ms\n", stalls.worst);
    if (queue.summary().converted != clips) {
        std::printf("FAIL: %d of %d clips converted\n", queue.summary().converted, clips);
        ok = false;
    }
    if (worst_gap > kMaxGapMs) {
        std::printf("FAIL: a gap of %.0f ms (at most %.0f ms)\n", worst_gap, kMaxGapMs);
        ok = false;
    }
    if (stalls.worst > kMaxStallMs) {
        std::printf("FAIL: the interface thread stalled %.0f ms (at most %.0f ms)\n", stalls.worst,
                    kMaxStallMs);
        ok = false;
    }
    return ok ? 0 : 1;
}
