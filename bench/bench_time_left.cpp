// The time left that the worker reports against the wall time the run really still took, at
// 25, 50 and 75 % of a VP9 (WebM) run slower than real time and of an H.264 run faster than
// real time. Goal: at each point the error stays within 20 % of the true time left (or 1 s,
// for the short remainders).
#include "bench_support.h"
#include "core/conversion_worker.h"
#include "test_media.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

struct Seen {
    double elapsed = 0; // seconds since the start
    ProgressReport report;
};

// Runs one conversion and prints the error at each quarter; false when a goal is missed.
bool measure(const QString& name, const QString& input, const QString& output,
             const ConversionParams& params) {
    ConversionWorker worker(input, output, params);
    std::vector<Seen> seen;
    QElapsedTimer timer;
    QObject::connect(
        &worker, &ConversionWorker::progress_update, &worker,
        [&](const ProgressReport& report) {
            seen.push_back({timer.nsecsElapsed() / 1e9, report});
        },
        Qt::DirectConnection);
    bool succeeded = false;
    QObject::connect(
        &worker, &ConversionWorker::conversion_complete, &worker,
        [&](const Outcome& outcome) { succeeded = outcome.succeeded(); }, Qt::DirectConnection);
    timer.start();
    worker.start();
    worker.wait();
    const double total = timer.nsecsElapsed() / 1e9;
    if (!succeeded) {
        std::printf("%s: the conversion failed\n", qPrintable(name));
        return false;
    }
    std::printf("%s: %.2f s for %.0f s of media (%.2fx)\n", qPrintable(name), total,
                *params.duration, *params.duration / total);
    bool met = true;
    for (const int quarter : {25, 50, 75}) {
        const auto at = std::find_if(seen.begin(), seen.end(), [&](const Seen& s) {
            return s.report.percent >= quarter && s.report.time_remaining;
        });
        if (at == seen.end()) {
            std::printf("  %d %%: no report with a time left\n", quarter);
            met = false;
            continue;
        }
        const double truth = total - at->elapsed;
        const double error = *at->report.time_remaining - truth;
        const bool ok = std::abs(error) <= std::max(0.2 * truth, 1.0);
        met = met && ok;
        std::printf("  %d %% (at %.2f s): shown %.2f s, true %.2f s, error %+.2f s (%+.0f %%)%s\n",
                    quarter, at->elapsed, *at->report.time_remaining, truth, error,
                    100 * error / truth, ok ? "" : "  MISSED");
    }
    return met;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    ClipSpec spec;
    spec.seconds = 16;
    spec.size = QStringLiteral("1280x720");
    const QString input = make_clip(dir.path(), QStringLiteral("input.mp4"), spec);
    if (input.isEmpty())
        return 2;

    ConversionParams vp9;
    vp9.encoder = QStringLiteral("libvpx-vp9");
    vp9.audio_codec = QStringLiteral("libopus");
    vp9.video_bitrate = 2500;
    vp9.audio_bitrate = 128;
    vp9.threads = 2;
    vp9.duration = spec.seconds;
    ConversionParams h264 = vp9;
    h264.encoder = QStringLiteral("libx264");
    h264.audio_codec = QStringLiteral("aac");
    h264.preset = QStringLiteral("veryfast");

    const bool webm = measure(QStringLiteral("WebM (VP9)"), input, dir.filePath("out.webm"), vp9);
    const bool mp4 = measure(QStringLiteral("MP4 (H.264)"), input, dir.filePath("out.mp4"), h264);
    return webm && mp4 ? 0 : 1;
}
