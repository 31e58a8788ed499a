// Probing a file costs what ffprobe costs: analyze_video against the same ffprobe command run
// through the launcher alone. Median of five samples of ten probes each; fails above 1.05.
// Usage: bench_analyzer [clip]   (without a clip, a 10-second 1280x720 H.264/AAC one is made)

#include "bench_support.h"
#include "core/analyzer.h"
#include "core/process_runner.h"
#include "test_media.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

constexpr int samples = 5;
constexpr int probes_per_sample = 10;

double milliseconds_per_probe(const std::function<void()>& probe) {
    return milliseconds([&] {
               for (int i = 0; i < probes_per_sample; ++i)
                   probe();
           }) /
           probes_per_sample;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    QString clip = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (clip.isEmpty()) {
        ClipSpec spec;
        spec.seconds = 10;
        spec.size = QStringLiteral("1280x720");
        clip = make_clip(dir.path(), QStringLiteral("bench.mp4"), spec);
    }
    if (clip.isEmpty())
        return 2;

    const VideoAnalyzer analyzer;
    const QStringList arguments = {
        QStringLiteral("-v"),      QStringLiteral("quiet"),        QStringLiteral("-print_format"),
        QStringLiteral("json"),    QStringLiteral("-show_format"), QStringLiteral("-show_streams"),
        ffmpeg_file_argument(clip)};
    ProcessOptions options;
    options.timeout_ms = 30000;
    const auto analyze = [&] {
        if (!analyzer.analyze_video(clip))
            std::exit(2);
    };
    const auto direct = [&] {
        if (!run_process(QStringLiteral("ffprobe"), arguments, options).succeeded())
            std::exit(2);
    };

    analyze(); // warm the file cache and the dynamic loader
    direct();
    std::vector<double> analyzer_ms;
    std::vector<double> direct_ms;
    for (int i = 0; i < samples; ++i) { // interleaved, so that drifts hit both alike
        analyzer_ms.push_back(milliseconds_per_probe(analyze));
        direct_ms.push_back(milliseconds_per_probe(direct));
    }
    const double ratio = median(analyzer_ms) / median(direct_ms);
    std::printf("analyze_video  median %.2f ms per probe\n", median(analyzer_ms));
    std::printf("ffprobe direct median %.2f ms per probe\n", median(direct_ms));
    std::printf("ratio %.3f (goal: at most 1.05)\n", ratio);
    return ratio <= 1.05 ? 0 : 1;
}
