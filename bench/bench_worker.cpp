// The conversion worker against ffmpeg run directly with the identical command: an encode of
// about ten seconds, five runs of each, alternated. Goals: the worker's median wall time at most
// 2 % above the direct one, and the program's own processor time while the worker runs under
// 1 % of ffmpeg's.
#include "bench_support.h"
#include "core/conversion_worker.h"
#include "core/process_runner.h"
#include "test_media.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <sys/resource.h>

namespace {

constexpr int RUNS = 5;

// User plus system time the kernel has counted since the process began, for the process itself or
// for its children. A child counts under RUSAGE_CHILDREN only once it has ended and been waited
// for.
double cpu_seconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Sample {
    double wall = 0;
    double own_cpu = 0;
    double child_cpu = 0;
};

// Both counters are running totals, so the cost of `run` is the difference between a reading
// before and one after. `run` must not return before its ffmpeg has been waited for, or that
// processor time falls into the next sample.
template <typename Run> Sample measure(const Run& run) {
    const double own = cpu_seconds(RUSAGE_SELF);
    const double children = cpu_seconds(RUSAGE_CHILDREN);
    QElapsedTimer timer;
    timer.start();
    run();
    Sample sample;
    sample.wall = timer.nsecsElapsed() / 1e9;
    sample.own_cpu = cpu_seconds(RUSAGE_SELF) - own;
    sample.child_cpu = cpu_seconds(RUSAGE_CHILDREN) - children;
    return sample;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    ClipSpec spec;
    spec.seconds = 40;
    spec.size = QStringLiteral("1280x720");
    std::printf("making a %g s %s clip...\n", spec.seconds, qPrintable(spec.size));
    const QString input = make_clip(dir.path(), QStringLiteral("input.mp4"), spec);
    // Exit code 2 means nothing could be measured; 1 is kept for a missed goal.
    if (input.isEmpty())
        return 2;

    ConversionParams params;
    params.encoder = QStringLiteral("libx264");
    params.audio_codec = QStringLiteral("aac");
    params.video_bitrate = 2500;
    params.audio_bitrate = 128;
    params.preset = QStringLiteral("medium");
    params.threads = 2;
    params.duration = spec.seconds;
    const QString output = dir.filePath(QStringLiteral("output.mp4"));

    std::vector<double> direct_wall, worker_wall, own_share;
    int reports = 0;
    for (int run = 0; run < RUNS; ++run) {
        // The direct run takes its command from the very worker it is compared with, so both
        // encode with the same arguments.
        ConversionWorker worker(input, output, params);
        QStringList command = worker._build_ffmpeg_command();
        const QString program = command.takeFirst();
        ProcessOptions merged;
        merged.merge_channels = true;
        const Sample direct = measure([&] { run_process(program, command, merged); });

        bool succeeded = false;
        // The main thread blocks in wait() and runs no event loop, so a queued call would not
        // arrive in time. Direct calls run in the thread that emits; the plain counter and flag
        // are read only after wait() has returned.
        QObject::connect(
            &worker, &ConversionWorker::progress_update, &worker, [&] { ++reports; },
            Qt::DirectConnection);
        QObject::connect(
            &worker, &ConversionWorker::conversion_complete, &worker,
            [&](const Outcome& outcome) { succeeded = outcome.code == OutcomeCode::Succeeded; },
            Qt::DirectConnection);
        const Sample threaded = measure([&] {
            worker.start();
            worker.wait();
        });
        if (!succeeded) {
            std::printf("the worker's conversion failed\n");
            return 2;
        }
        direct_wall.push_back(direct.wall);
        worker_wall.push_back(threaded.wall);
        // Processor time against processor time, so waiting does not count: 0.05 s of its own
        // beside 20 s of ffmpeg gives 0.0025, printed as 0.25 %.
        own_share.push_back(threaded.own_cpu / threaded.child_cpu);
        std::printf("run %d: direct %.3f s, worker %.3f s; worker run: own cpu %.4f s, ffmpeg cpu "
                    "%.3f s\n",
                    run + 1, direct.wall, threaded.wall, threaded.own_cpu, threaded.child_cpu);
    }

    // The medians are taken before dividing, so one disturbed run out of five moves neither side
    // much. 10.1 s against 10.0 s gives 1.01, within the goal.
    const double ratio = median(worker_wall) / median(direct_wall);
    const double share = median(own_share);
    std::printf("median wall: direct %.3f s, worker %.3f s, ratio %.4f (goal <= 1.02)\n",
                median(direct_wall), median(worker_wall), ratio);
    std::printf("own cpu / ffmpeg cpu during a worker run: median %.4f %% (goal < 1 %%); %d "
                "progress reports in all\n",
                share * 100, reports);
    return ratio <= 1.02 && share < 0.01 ? 0 : 1;
}
