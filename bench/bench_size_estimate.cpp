// The output size before Start against the file Start then writes: the first guess from the
// bitrates and the measured figure from encoded samples, over 30-second clips made with lavfi
// (hard motion, a talking head, a still slide with silence, sound alone, a 4:3 DVD-like clip, a
// phone held upright), every video codec the window offers at three bitrates and every audio
// codec. Prints each case, then per codec the median and worst error of both figures and the
// wait and processor time of a measured figure; last, the wait for a 1080p H.264 source.
// Goal: the measured figure within ±10 % of the real size everywhere, its wait under 3 s on a
// 4-core machine for the 1080p source.
//
// Usage: bench_size_estimate [--quick] [--parts] [--clip TEXT] [--codec NAME] [--plan-cost S]
//   --quick: one bitrate per video codec; --parts: also the video, audio and container bytes,
//   measured and real; --clip, --codec: only the clips whose name holds TEXT, only the rows of
//   codec NAME (h264, vp9, opus, …); --plan-cost: the samples go where they would if each
//   second sampled cost S seconds of wall and of processor time, so that two runs compare the
//   arithmetic on the same samples however busy the machine is (the costs shown are then S
//   times the seconds sampled).

#include "bench_support.h"
#include "core/converter.h"
#include "core/hardware.h"
#include "core/size_sampler.h"
#include "test_machine.h"
#include "test_media.h"
#include "worker_reports.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

namespace {

struct Clip {
    const char* name;
    QStringList lavfi; // ffmpeg input arguments
    bool video = true;
};

const QStringList SOURCE_CODECS = {"-c:v", "libx264", "-preset", "veryfast", "-crf", "18",
                                   "-c:a", "aac",     "-b:a",    "192k",     "-t",   "30"};

std::vector<Clip> clips() {
    const QString tone = QStringLiteral("sine=f=330:beep_factor=3:r=48000");
    return {
        {"hard motion",
         {"-f", "lavfi", "-i", "mandelbrot=s=640x360:r=25", "-f", "lavfi", "-i", tone}},
        {"talking head",
         {"-f", "lavfi", "-i", "color=c=0x5a4a40:s=640x360:r=25", "-f", "lavfi", "-i",
          "testsrc2=s=120x120:r=25", "-f", "lavfi", "-i", tone, "-filter_complex",
          "[0][1]overlay=x='260+30*sin(t*2)':y='110+10*sin(t*3)'[v]", "-map", "[v]", "-map",
          "2:a"}},
        {"still slide, silence",
         {"-f", "lavfi", "-i", "testsrc=s=1280x720:r=25,trim=end_frame=1,loop=-1:1,setpts=N/25/TB",
          "-f", "lavfi", "-i", "anullsrc=r=48000:cl=stereo"}},
        {"audio only", {"-f", "lavfi", "-i", tone}, false},
        {"4:3 DVD-like",
         {"-f", "lavfi", "-i", "testsrc2=s=720x576:r=25,setsar=16/15", "-f", "lavfi", "-i", tone}},
        {"phone portrait",
         {"-f", "lavfi", "-i", "testsrc2=s=360x640:r=30", "-f", "lavfi", "-i", tone}},
    };
}

struct Case {
    QString codec_label; // the row of the summary
    QString container;
    QString video_codec; // codec ids, as the window passes them
    QString audio_codec;
    int video_bitrate;
    int audio_bitrate;
};

std::vector<Case> cases(bool video, bool quick) {
    std::vector<Case> list;
    const std::vector<std::pair<QString, QString>> video_codecs = {
        {"h264", "mp4"}, {"h265", "mp4"}, {"vp9", "webm"}, {"mpeg4", "mp4"}};
    const std::vector<int> bitrates =
        quick ? std::vector<int>{1500} : std::vector<int>{500, 1500, 4000};
    if (video)
        for (const auto& [codec, container] : video_codecs)
            for (int bitrate : bitrates)
                list.push_back(
                    {codec, container, codec, container == "webm" ? "opus" : "aac", bitrate, 128});
    const std::vector<std::pair<QString, QString>> audio_codecs = {
        {"aac", "mp4"}, {"mp3", "mp4"}, {"opus", "mkv"}, {"vorbis", "mkv"}, {"ac3", "mp4"}};
    for (const auto& [codec, container] : audio_codecs)
        list.push_back({codec, container, "h264", codec, 1000, 128});
    return list;
}

struct Measured {
    std::optional<SizeMeasurement> measurement;
    double wait_seconds = 0; // from the start of the measurement to its report
};

Measured measure(SizeSampler& sampler, const SampleJob& job) {
    Measured result;
    bool ended = false;
    QObject receiver;
    QObject::connect(&sampler, &SizeSampler::measured, &receiver,
                     [&](const SizeMeasurement& measurement) {
                         result.measurement = measurement;
                         ended = true;
                     });
    QObject::connect(&sampler, &SizeSampler::not_measured, &receiver, [&] { ended = true; });
    QElapsedTimer timer;
    timer.start();
    sampler.start(job);
    while (!ended)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    result.wait_seconds = double(timer.nsecsElapsed()) / 1e9;
    return result;
}

// The bytes of each kind of stream in `file`, and what the container adds to them.
SizeMeasurement parts_of(const QString& file) {
    QProcess ffprobe;
    ffprobe.start(
        QStringLiteral("ffprobe"),
        {"-v", "error", "-show_entries", "packet=codec_type,size", "-of", "compact=p=0", file});
    ffprobe.waitForFinished(-1);
    SizeMeasurement parts;
    for (const QString& line : QString::fromLatin1(ffprobe.readAllStandardOutput()).split('\n')) {
        const qint64 size = line.section(QStringLiteral("size="), 1).toLongLong();
        (line.contains(QStringLiteral("=video")) ? parts.video : parts.audio) += size;
    }
    parts.total = QFileInfo(file).size();
    parts.container = parts.total - parts.video - parts.audio;
    return parts;
}

void print_parts(const SizeMeasurement& measured, const SizeMeasurement& real) {
    std::printf("    video %lld / %lld, audio %lld / %lld, container %lld / %lld, %d samples\n",
                measured.video, real.video, measured.audio, real.audio, measured.container,
                real.container, measured.samples);
}

double error_of(qint64 figure, qint64 real) {
    return double(figure - real) / double(real) * 100;
}

struct Summary {
    std::vector<double> first_guess;
    std::vector<double> measured;
    std::vector<double> wait;
    std::vector<double> cpu;
};

double worst(const std::vector<double>& errors) {
    double found = 0;
    for (double error : errors)
        if (std::abs(error) > std::abs(found))
            found = error;
    return found;
}

double median_abs_signed(std::vector<double> errors) {
    return errors.empty() ? 0.0 : median(errors);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const bool quick = arguments.contains(QStringLiteral("--quick"));
    const bool with_parts = arguments.contains(QStringLiteral("--parts"));
    const auto option = [&](const char* name) {
        const qsizetype at = arguments.indexOf(QLatin1String(name));
        return at > 0 && at + 1 < arguments.size() ? arguments.at(at + 1) : QString();
    };
    const QString only_clip = option("--clip");
    const QString only_codec = option("--codec");
    const QString plan_cost = option("--plan-cost");
    QTemporaryDir dir;
    HardwareDetector hardware(test_machine({}, QStringLiteral("ffmpeg")));
    VideoConverter converter(&hardware);
    SizeSampler sampler;
    if (!plan_cost.isEmpty())
        sampler.set_fixed_cost(plan_cost.toDouble());
    std::map<QString, Summary> by_codec;

    std::printf("%-22s %-6s %-5s %6s %10s %9s %9s %7s %6s\n", "clip", "codec", "cont", "kbps",
                "real", "guess %", "meas. %", "wait s", "cpu s");
    for (const Clip& clip : clips()) {
        if (!QString::fromLatin1(clip.name).contains(only_clip))
            continue;
        const QString source =
            make_media(dir.path(), QString::fromLatin1(clip.name).replace(' ', '_') + ".mp4",
                       clip.lavfi + (clip.video ? SOURCE_CODECS : SOURCE_CODECS.mid(6)));
        const std::optional<MediaInfo> info = VideoAnalyzer().analyze_video(source);
        if (!info) {
            std::printf("%s: no probe\n", clip.name);
            continue;
        }
        for (const Case& c : cases(clip.video, quick)) {
            if (!only_codec.isEmpty() && c.codec_label != only_codec)
                continue;
            const QString output = dir.filePath(QStringLiteral("out.") + c.container);
            const auto [params, compatibility] = converter.conversion_params(
                output, c.video_codec, c.audio_codec, c.video_bitrate, c.audio_bitrate,
                QStringLiteral("auto"), QStringLiteral("auto"), false, info->duration);
            SampleJob job;
            job.input_file = source;
            job.source = *info;
            job.container = c.container;
            job.params = params;
            const qint64 guess = VideoAnalyzer::estimate_output_size(
                info, c.video_bitrate, c.audio_bitrate, c.container, c.video_codec, c.audio_codec);
            const Measured measured = measure(sampler, job);
            ConversionWorker worker(source, output, params);
            const Reports reports = run_to_end(worker);
            const qint64 real = QFileInfo(output).size();
            if (!reports.completion || !reports.completion->first || real <= 0 ||
                !measured.measurement) {
                std::printf("%-22s %-6s: failed (%s, after %.2f s)\n", clip.name,
                            qPrintable(c.codec_label),
                            measured.measurement ? "the conversion" : "not measured",
                            measured.wait_seconds);
                continue;
            }
            Summary& summary = by_codec[c.codec_label];
            summary.first_guess.push_back(error_of(guess, real));
            summary.measured.push_back(error_of(measured.measurement->total, real));
            summary.wait.push_back(measured.wait_seconds);
            summary.cpu.push_back(measured.measurement->cpu_seconds);
            std::printf("%-22s %-6s %-5s %6d %10lld %+9.1f %+9.1f %7.2f %6.2f\n", clip.name,
                        qPrintable(c.codec_label), qPrintable(c.container),
                        clip.video && c.codec_label == c.video_codec ? c.video_bitrate
                                                                     : c.audio_bitrate,
                        real, summary.first_guess.back(), summary.measured.back(),
                        measured.wait_seconds, measured.measurement->cpu_seconds);
            if (with_parts)
                print_parts(*measured.measurement, parts_of(output));
            std::fflush(stdout);
        }
    }

    std::printf("\n%-7s %5s %14s %14s %14s %14s %9s %9s %8s\n", "codec", "cases", "guess median%",
                "guess worst%", "meas. median%", "meas. worst%", "wait med", "wait max", "cpu med");
    for (const auto& [codec, summary] : by_codec) {
        std::vector<double> waits = summary.wait;
        std::printf("%-7s %5zu %+14.1f %+14.1f %+14.1f %+14.1f %9.2f %9.2f %8.2f\n",
                    qPrintable(codec), summary.measured.size(),
                    median_abs_signed(summary.first_guess), worst(summary.first_guess),
                    median_abs_signed(summary.measured), worst(summary.measured), median(waits),
                    *std::max_element(waits.begin(), waits.end()), median(summary.cpu));
    }

    // The wait for a 1080p H.264 source converted with the defaults (H.264, 4000 kbps).
    const bool full_hd_wanted = QStringLiteral("1080p").contains(only_clip) &&
                                (only_codec.isEmpty() || only_codec == u"h264");
    if (!full_hd_wanted)
        return 0;
    const QString full_hd = make_media(dir.path(), "full_hd.mp4",
                                       QStringList{"-f", "lavfi", "-i", "testsrc2=s=1920x1080:r=30",
                                                   "-f", "lavfi", "-i", "sine=r=48000"} +
                                           SOURCE_CODECS);
    if (const std::optional<MediaInfo> info = VideoAnalyzer().analyze_video(full_hd)) {
        const auto [params, compatibility] =
            converter.conversion_params(dir.filePath("out.mp4"), "h264", "aac", 4000, 192, "auto",
                                        "auto", false, info->duration);
        SampleJob job{full_hd, *info, "mp4", params};
        std::vector<double> waits;
        std::vector<double> cpu;
        for (int run = 0; run < 3; ++run) {
            const Measured measured = measure(sampler, job);
            waits.push_back(measured.wait_seconds);
            cpu.push_back(measured.measurement ? measured.measurement->cpu_seconds : 0.0);
        }
        std::printf("\n1080p H.264 source, H.264 4000 kbps: wait median %.2f s (worst %.2f s), "
                    "cpu median %.2f s, over 3 runs\n",
                    median(waits), *std::max_element(waits.begin(), waits.end()), median(cpu));
    }
    return 0;
}
