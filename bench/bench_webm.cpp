// WebM speed against quality: the worker's VP9 command against the plain one it replaced
// (libvpx-vp9 with nothing but bitrate and threads), on a 720p and a 1080p clip with detail and
// motion, at the balanced preset's bitrates, four threads, runs alternated. Goal: at least twice
// as fast for at most 0.3 dB less PSNR at the same bitrate.
#include "bench_support.h"
#include "core/analyzer.h"
#include "core/conversion_worker.h"
#include "core/process_runner.h"
#include "test_media.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

namespace {

// Odd, so that median() returns a true middle value; of an even count it would take the upper of
// the two.
constexpr int RUNS = 3;
// Goes into both commands, the plain one through -threads and the worker's through params.threads,
// so that the times compare like with like.
constexpr int THREADS = 4;

// The size is spliced as it stands into the lavfi sources and into the file names, so it has to
// keep ffmpeg's WIDTHxHEIGHT form.
struct Case {
    QString size;
    int bitrate_kbps;
};

// Four seconds of noise over a moving fractal, stored losslessly so that PSNR measures the
// encoder alone.
QString make_source(const QString& dir, const QString& size) {
    // The fractal source has no end of its own, so -t 4 bounds the clip. The noise changes with
    // each frame (allf=t), which leaves the encoder detail it cannot simply predict from the frame
    // before. No input has sound, so the clip is video only.
    return make_media(dir, "source-" + size + ".mkv",
                      {"-f", "lavfi", "-i",
                       "testsrc2=size=" + size + ":rate=30:duration=4,noise=alls=12:allf=t", "-f",
                       "lavfi", "-i", "mandelbrot=size=" + size + ":rate=30", "-filter_complex",
                       "[0][1]blend=all_mode=average,format=yuv420p", "-t", "4", "-c:v", "ffv1"});
}

// Decodes both files and reads the average that ffmpeg's psnr filter logs to standard error.
// Without a number to match, as after a failed run or for identical pictures ("average:inf"), the
// result is 0.
double psnr(const QString& encoded, const QString& source) {
    const ProcessResult result =
        run_process("ffmpeg", {"-hide_banner", "-i", ffmpeg_file_argument(encoded), "-i",
                               ffmpeg_file_argument(source), "-lavfi", "psnr", "-f", "null", "-"});
    static const QRegularExpression average(QStringLiteral(R"(average:([0-9.]+))"));
    return average.match(result.standard_error).captured(1).toDouble();
}

// Wall seconds of one whole run, process start included, with a limit of ten minutes. A failed run
// prints its command and still returns the time that passed.
double run_seconds(const QStringList& command) {
    QStringList arguments = command;
    const QString program = arguments.takeFirst();
    ProcessOptions options;
    options.timeout_ms = 600000;
    return milliseconds([&] {
               if (!run_process(program, arguments, options).succeeded())
                   std::printf("  failed: %s\n", qPrintable(command.join(u' ')));
           }) /
           1000;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    for (const Case& test : {Case{"1280x720", 2500}, Case{"1920x1080", 4000}}) {
        const QString source = make_source(dir.path(), test.size);
        if (source.isEmpty())
            return 1;
        const QString before_file = dir.filePath("before-" + test.size + ".webm");
        const QString after_file = dir.filePath("after-" + test.size + ".webm");
        // The -y matters because each run overwrites the same file; without it ffmpeg would not
        // replace the existing output.
        const QStringList before = {"ffmpeg",
                                    "-y",
                                    "-i",
                                    ffmpeg_file_argument(source),
                                    "-c:v",
                                    "libvpx-vp9",
                                    "-b:v",
                                    QString::number(test.bitrate_kbps) + 'k',
                                    "-c:a",
                                    "libopus",
                                    "-threads",
                                    QString::number(THREADS),
                                    "-progress",
                                    "pipe:1",
                                    ffmpeg_file_argument(before_file)};
        ConversionParams params;
        params.encoder = QStringLiteral("libvpx-vp9");
        params.audio_codec = QStringLiteral("libopus");
        params.video_bitrate = test.bitrate_kbps;
        params.threads = THREADS;
        // Never started: only its command is taken, so both sides are timed the same way by
        // run_seconds.
        const ConversionWorker worker(source, after_file, params);
        const QStringList after =
            worker._build_ffmpeg_command(VideoAnalyzer().analyze_video(source));
        std::printf("%s at %d kbps\n  before: %s\n  after:  %s\n", qPrintable(test.size),
                    test.bitrate_kbps, qPrintable(before.join(u' ')), qPrintable(after.join(u' ')));
        std::vector<double> before_times;
        std::vector<double> after_times;
        // Taking turns lets a slow spell of the machine fall on both sides. The files left for
        // PSNR and size are those of the last round.
        for (int run = 0; run < RUNS; ++run) {
            before_times.push_back(run_seconds(before));
            after_times.push_back(run_seconds(after));
        }
        const double before_psnr = psnr(before_file, source);
        const double after_psnr = psnr(after_file, source);
        // The two ratios are inverses: 12 s before and 6 s after print 0.50 and 2.00x, which just
        // meets the speed goal.
        std::printf("  wall (median of %d): before %.2f s, after %.2f s, ratio %.2f (%.2fx "
                    "faster)\n",
                    RUNS, median(before_times), median(after_times),
                    median(after_times) / median(before_times),
                    median(before_times) / median(after_times));
        // Negative when the worker's command loses quality: 38.50 dB before and 38.25 dB after
        // print -0.25, within the 0.3 dB allowed.
        std::printf("  PSNR: before %.2f dB, after %.2f dB, difference %+.2f dB\n", before_psnr,
                    after_psnr, after_psnr - before_psnr);
        // Shows whether both kept to the bitrate, without which the PSNR figures do not compare.
        // 2500 kbps over 4 s comes to about 1,250,000 bytes.
        std::printf("  size: before %lld bytes, after %lld bytes\n", QFileInfo(before_file).size(),
                    QFileInfo(after_file).size());
    }
    // The goals do not affect the exit code; they are read from the printed figures.
    return 0;
}
