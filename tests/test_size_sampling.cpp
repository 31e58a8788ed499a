// The arithmetic of a measured size: where the samples go, what ffprobe's listing of one says,
// and how they add up to the whole output.

#include "core/size_sampling.h"

#include <QTest>

#include <cmath>
#include <tuple>

Q_DECLARE_METATYPE(SampleMeasure)
Q_DECLARE_METATYPE(std::vector<SampleMeasure>)
Q_DECLARE_METATYPE(OutputModel)

namespace {

StreamBytes stream(qint64 bytes, qint64 packets, double seconds, qint64 key_bytes = 0,
                   qint64 key_packets = 0) {
    return {bytes, packets, key_bytes, key_packets, seconds};
}

StreamParts parts(StreamBytes video, StreamBytes audio = {}) {
    return {video, audio, {}};
}

SampleMeasure sample(SampleWindow window, qint64 file_size, StreamParts head, StreamParts tail = {},
                     StreamBytes probe = {}) {
    SampleMeasure measure;
    measure.window = window;
    measure.file_size = file_size;
    measure.head = head;
    measure.tail = tail;
    measure.probe = probe;
    return measure;
}

OutputModel model(int keyframe_interval, qint64 header_bytes, double keyframe_scale = 1.0,
                  bool keyframe_costs_a_head = false) {
    OutputModel model;
    model.keyframe_interval = keyframe_interval;
    model.header_bytes = header_bytes;
    model.interval_keyframe_scale = keyframe_scale;
    model.keyframe_costs_a_head = keyframe_costs_a_head;
    return model;
}

} // namespace

class SizeSamplingTest : public QObject {
    Q_OBJECT

private slots:
    void extrapolation_data() {
        QTest::addColumn<std::vector<SampleMeasure>>("samples");
        QTest::addColumn<double>("duration");
        QTest::addColumn<OutputModel>("model");
        QTest::addColumn<qint64>("video");
        QTest::addColumn<qint64>("audio");
        QTest::addColumn<qint64>("container");

        const OutputModel mp4 = model(250, 1400);
        // A whole-source sample is the answer itself, header and all.
        QTest::newRow("the whole source: its own size")
            << std::vector<SampleMeasure>{sample(
                   {0, 5}, 100500, parts(stream(20000, 25, 1, 9000, 1), stream(2000, 47, 1)),
                   parts(stream(70000, 100, 4), stream(8000, 188, 4)))}
            << 5.0 << mp4 << qint64(90000) << qint64(10000) << qint64(500);
        // The rate control spends more in the first second (150 000 bytes) than it settles to
        // (100 000 a second); the run has that first second once. Keyframes every 25 frames
        // show in the tail, so none is added. Overhead: 1400 + 130 packets × 8 bytes, then
        // 2500 frames and 4000 audio packets.
        QTest::newRow("the head once, then the tail's rate")
            << std::vector<SampleMeasure>{sample(
                   {50, 2}, 290000 + 1400 + 130 * 8,
                   parts(stream(150000, 25, 1, 20000, 1), stream(20000, 40, 1)),
                   parts(stream(100000, 25, 1, 4000, 1), stream(20000, 40, 1)))}
            << 100.0 << model(25, 1400) << qint64(150000 + 99 * 100000)
            << qint64(20000 + 99 * 20000) << qint64(1400 + 6500 * 8);
        // x265 on a still picture still refining it in the tail (a frame of 1000 bytes among
        // frames of 40): the window before its probe, 32 000 bytes in 95 frames, is how a run
        // starts and what it spends again after each of the 5 keyframes of the interval beyond
        // frames of the median size (28 200); the rest of the 1500 frames are of that size.
        SampleMeasure refined =
            sample({10, 4}, 37000 + 1400, parts(stream(30000, 70, 2.8, 5000, 1)),
                   parts(stream(2000, 25, 1)), stream(5000, 1, 0.04, 5000, 1));
        refined.tail_median_frame = 40;
        QTest::newRow("still picture refined after each keyframe")
            << std::vector<SampleMeasure>{refined} << 60.0 << model(250, 1400, 1.0, true)
            << qint64(32000 + 1405 * 40 + 5 * 28200) << qint64(0) << qint64(1400);
        // Keyframes every 12 frames (mpeg4): the head's six are in the run already, and the
        // tail's 2 in 25 frames stand for 54.4 of the 680 frames after the head; of the 62 that
        // the interval puts after the first, 2.6 are missing, each 1000 - 10 bytes more.
        QTest::newRow("short interval: the head's keyframes count")
            << std::vector<SampleMeasure>{sample({10, 4}, 6640 + 2230 + 1000,
                                                 parts(stream(6640, 70, 2.8, 6000, 6)),
                                                 parts(stream(2230, 25, 1, 2000, 2)))}
            << 30.0 << model(12, 1400) << qint64(6640 + 60656 + 2574) << qint64(0) << qint64(1000);
        // A sample of the run's own start gives the run's head: the middle one's fresh encoder
        // started lower (120 000 bytes); both tails give the rate, 90 000 bytes a second.
        QTest::newRow("the head of the run's own start")
            << std::vector<SampleMeasure>{sample({40, 2}, 200000,
                                                 parts(stream(120000, 25, 1, 20000, 1)),
                                                 parts(stream(80000, 25, 1, 4000, 1))),
                                          sample({0, 2}, 250000,
                                                 parts(stream(150000, 25, 1, 20000, 1)),
                                                 parts(stream(100000, 25, 1, 4000, 1)))}
            << 100.0 << model(25, 0) << qint64(150000 + 99 * 90000) << qint64(0) << qint64(0);
        // A still picture: each head has a 5000-byte keyframe and 24 frames of 40 bytes, each
        // tail 25 frames of 40 bytes. The run: one head, 59 s of tail at 1000 bytes a second,
        // and the (1500 - 1) / 250 whole keyframes that the interval adds after the first, each
        // 4960 bytes more than a frame. Three samples taken by time alone would have given
        // 20 × 6960 = 139 200.
        const SampleMeasure still = sample({0, 2}, 6960 + 1400, parts(stream(5960, 25, 1, 5000, 1)),
                                           parts(stream(1000, 25, 1)));
        QTest::newRow("still picture: the keyframes an interval forces")
            << std::vector<SampleMeasure>{still, still, still} << 60.0 << mp4
            << qint64(5960 + 59000 + 5 * 4960) << qint64(0) << qint64(1400);
        // The same with a probe: a keyframe forced late in the window comes out at 20 000
        // bytes, as those of a whole run do once the rate control has refined the picture;
        // the frame after it is left out.
        SampleMeasure probed = still;
        probed.probe = stream(20000 + 40, 2, 0.08, 20000, 1);
        probed.file_size += probed.probe.bytes;
        QTest::newRow("still picture: the probe's keyframe")
            << std::vector<SampleMeasure>{probed} << 60.0 << mp4 << qint64(5960 + 59000 + 5 * 19960)
            << qint64(0) << qint64(1400);
        // A window longer than the interval: its tail holds one of the interval's keyframes,
        // 20 000 bytes among 24 frames of 40. By time alone it would stand for 59 of them in
        // the 1475 frames after the head; the interval puts 5 into the run.
        SampleMeasure long_window =
            sample({0, 6}, 5960 + 20960 + 20040 + 1400, parts(stream(5960, 25, 1, 5000, 1)),
                   parts(stream(20960, 25, 1, 20000, 1)), stream(20040, 2, 0.08, 20000, 1));
        long_window.tail_median_frame = 40;
        QTest::newRow("still picture: a tail holding an interval's keyframe")
            << std::vector<SampleMeasure>{long_window} << 60.0 << mp4
            << qint64(5960 + 1470 * 40 + 5 * 20000) << qint64(0) << qint64(1400);
        // libvpx makes its own keyframes (every 128 frames: 11 in 1500) twice as large as the
        // probe.
        QTest::newRow("still picture: an encoder's own keyframes larger than the probe")
            << std::vector<SampleMeasure>{probed} << 60.0 << model(128, 1400, 2.0)
            << qint64(5960 + 59000 + 11 * 39960) << qint64(0) << qint64(1400);
        // On a moving picture (frames of 8000 bytes, a fifth of a keyframe's 40 000) the
        // probe's size is taken as it is: 1 s of head, 59 s at 200 000 a second, and 11
        // keyframes of 32 000 bytes more than a frame.
        QTest::newRow("moving picture: the probe's keyframe as it is")
            << std::vector<SampleMeasure>{sample(
                   {0, 2}, 400000 + 40000, parts(stream(200000, 25, 1, 8000, 1)),
                   parts(stream(200000, 25, 1)), stream(40000, 1, 0.04, 40000, 1))}
            << 60.0 << model(128, 0, 2.0) << qint64(60 * 200000 + 11 * 32000) << qint64(0)
            << qint64(0);
        // x265 refines each keyframe over the next second as it does the run's first one: each
        // costs what the heads spend beyond the tails' rate, 5960 - 1000.
        QTest::newRow("still picture: each keyframe costs a head")
            << std::vector<SampleMeasure>{probed, still} << 60.0 << model(250, 1400, 1.0, true)
            << qint64(5960 + 59000 + 5 * 4960) << qint64(0) << qint64(1400);
        // Sound alone: the rest goes by the packets' durations, not the window's: 59 times
        // the tail after a head of 1.024 s.
        QTest::newRow("audio alone, by its packets' time")
            << std::vector<SampleMeasure>{sample({10, 2}, 8000 + 700 + 96 * 4,
                                                 parts({}, stream(4000, 48, 1.024)),
                                                 parts({}, stream(4000, 48, 1.024)))}
            << 61.44 << model(250, 700) << qint64(0) << qint64(240000) << qint64(700 + 2880 * 4);
        // A container whose header is smaller than the table's (one track only) keeps its own.
        QTest::newRow("header smaller than the table's")
            << std::vector<SampleMeasure>{sample({1, 2}, 1000 + 300, parts({}, stream(500, 25, 1)),
                                                 parts({}, stream(500, 25, 1)))}
            << 10.0 << model(250, 1400) << qint64(0) << qint64(5000) << qint64(300);
        // The header holds the streams' set-up data (Vorbis's codebooks, some 4 KB), not
        // the packets: 900 + 5000 bytes of the sample's 6 900 are header, the rest 10 bytes for
        // each of its 100 packets.
        SampleMeasure vorbis = sample({1, 2}, 1000 + 6900, parts({}, stream(500, 50, 1)),
                                      parts({}, stream(500, 50, 1)));
        vorbis.extradata_bytes = 5000;
        QTest::newRow("the streams' set-up data in the header")
            << std::vector<SampleMeasure>{vorbis} << 10.0 << model(250, 900) << qint64(0)
            << qint64(5000) << qint64(5900 + 500 * 10);
        // ffmpeg's mpeg4 at 500 kbps lets a run exceed its bitrate by its 4-Mbit tolerance at
        // most, then raises the quantizer: 100 s at the tail's 800 kbps would be 10 050 000
        // bytes, the rate control holds it to (500 000 × 100 + 4 000 000) / 8. Not where a
        // sample ended at the highest quantizer (the picture needs more than the bitrate even
        // there), nor without a quantizer to go by.
        OutputModel bounded = model(25, 1400);
        bounded.excess_bits = 4e6;
        bounded.max_quantizer = 31;
        bounded.video_bits_per_second = 500000;
        SampleMeasure over = sample({50, 2}, 290000 + 1400 + 130 * 8,
                                    parts(stream(150000, 25, 1, 20000, 1), stream(20000, 40, 1)),
                                    parts(stream(100000, 25, 1, 4000, 1), stream(20000, 40, 1)));
        for (const auto& [name, quantizer, video] :
             std::vector<std::tuple<const char*, std::optional<double>, qint64>>{
                 {"bounded excess over the bitrate", 2.0, 6750000},
                 {"bounded excess, at the highest quantizer", 31.0, 150000 + 99 * 100000},
                 {"bounded excess, no quantizer reported", std::nullopt, 150000 + 99 * 100000}}) {
            over.quantizer = quantizer;
            QTest::newRow(name) << std::vector<SampleMeasure>{over} << 100.0 << bounded << video
                                << qint64(20000 + 99 * 20000) << qint64(1400 + 6500 * 8);
        }
        // A window no longer than its head goes by time as a whole.
        QTest::newRow("a head alone")
            << std::vector<SampleMeasure>{sample({3, 1}, 1000, parts({}, stream(1000, 50, 1)))}
            << 10.0 << model(250, 0) << qint64(0) << qint64(10000) << qint64(0);
    }

    void extrapolation() {
        QFETCH(std::vector<SampleMeasure>, samples);
        QFETCH(double, duration);
        QFETCH(OutputModel, model);
        const std::optional<SizeMeasurement> measured =
            extrapolate_output_size(samples, duration, model);
        QVERIFY(measured);
        QFETCH(qint64, video);
        QFETCH(qint64, audio);
        QFETCH(qint64, container);
        QCOMPARE(measured->video, video);
        QCOMPARE(measured->audio, audio);
        QCOMPARE(measured->container, container);
        QCOMPARE(measured->total, measured->video + measured->audio + measured->container);
    }

    void nothing_to_extrapolate_from() {
        const OutputModel model;
        QVERIFY(!extrapolate_output_size({}, 10, model));
        // An empty file, or one without a packet (ffmpeg wrote only a header).
        QVERIFY(!extrapolate_output_size({sample({0, 2}, 0, {})}, 10, model));
        QVERIFY(!extrapolate_output_size({sample({0, 2}, 600, {})}, 10, model));
        QVERIFY(!extrapolate_output_size({sample({0, 2}, 600, parts(stream(10, 1, 1)))}, 0, model));
        // A sample stopped before its probe counts only from the shortest window planned on.
        SampleMeasure stopped =
            sample({10, 3.9}, 600, parts(stream(10, 1, 1)), parts(stream(10, 1, 1)));
        stopped.stopped = true;
        QVERIFY(!extrapolate_output_size({stopped}, 30, model));
        stopped.window.length = 4;
        QVERIFY(extrapolate_output_size({stopped}, 30, model));
        stopped.window.length = 2;
        stopped.probe = stream(500, 1, 0.04, 500, 1); // stopped after its probe
        QVERIFY(extrapolate_output_size({stopped}, 30, model));
    }

    // The head is the first second from the earliest packet (here the audio's priming, before
    // zero), the tail up to the probe, 0.2 s before the end of the 2-s window; packets without a
    // size are left out, without a time they count with the head. The picture's packets from
    // the probe on are the probe's, the sound's the tail's.
    void packet_listing() {
        SampleMeasure measure;
        measure.window = {10, 2};
        read_packet_listing(
            QStringLiteral(
                "codec_type=audio|pts_time=-0.021333|duration_time=0.021333|size=23|flags=K_\n"
                "codec_type=video|pts_time=0.000000|duration_time=0.040000|size=3180|flags=K_\n"
                "codec_type=video|pts_time=0.960000|duration_time=0.040000|size=78|flags=__\r\n"
                "codec_type=video|pts_time=1.000000|duration_time=0.040000|size=90|flags=__\n"
                "codec_type=video|pts_time=1.040000|duration_time=0.040000|size=4000|flags=K_\n"
                "codec_type=audio|pts_time=N/A|duration_time=N/A|size=25|flags=K_\n"
                "codec_type=subtitle|pts_time=1.5|duration_time=2.0|size=40|flags=K_\n"
                "codec_type=video|pts_time=1.08|duration_time=0.04|size=N/A|flags=__\n"
                "codec_type=video|pts_time=1.80|duration_time=0.04|size=9000|flags=K_\n"
                "codec_type=video|pts_time=1.84|duration_time=0.04|size=60|flags=__\n"
                "codec_type=audio|pts_time=1.90|duration_time=0.02|size=30|flags=K_\n"
                "extradata_size=46\n"
                "extradata_size=4266\r\n"
                "garbage\n"),
            measure, false);
        QCOMPARE(measure.head.video.bytes, 3258);
        QCOMPARE(measure.head.video.packets, 2);
        QCOMPARE(measure.head.video.key_bytes, 3180);
        QCOMPARE(measure.head.video.key_packets, 1);
        QCOMPARE(measure.head.video.seconds, 0.08);
        QCOMPARE(measure.tail.video.bytes, 4090);
        QCOMPARE(measure.tail.video.key_packets, 1);
        QCOMPARE(measure.probe.bytes, 9060);
        QCOMPARE(measure.probe.packets, 2);
        QCOMPARE(measure.probe.key_bytes, 9000);
        QCOMPARE(measure.head.audio.bytes, 48);
        QCOMPARE(measure.head.audio.packets, 2);
        QCOMPARE(measure.head.audio.seconds, 0.021333);
        QCOMPARE(measure.tail.other.bytes, 40);
        QCOMPARE(measure.tail.audio.bytes, 30);
        QCOMPARE(measure.extradata_bytes, 4312);
        QCOMPARE(measure.tail_median_frame, 90); // of the tail's one frame but its keyframe
    }

    // Windows of 4 s (3 s), 25 frames a second, their probe at 3.8 s (2.8 s): a moving
    // picture's head is its first second; a still one's (frames under a twentieth of its
    // keyframe), or one an encoder slow to settle made, lasts up to the last second before the
    // probe, 2.8 s (1.8 s), and on a still picture at least to the end of the encoder's last
    // refining frame (4000 bytes, a hundred times the others), leaving half a second of tail.
    void head_of_a_window_data() {
        QTest::addColumn<double>("length");
        QTest::addColumn<qint64>("frame");
        QTest::addColumn<bool>("slow_to_settle");
        QTest::addColumn<int>("refining_frame"); // -1 for none
        QTest::addColumn<double>("head_seconds");
        QTest::newRow("moving") << 4.0 << qint64(1000) << false << -1 << 1.0;
        QTest::newRow("still") << 4.0 << qint64(40) << false << -1 << 2.8;
        QTest::newRow("moving, an encoder slow to settle")
            << 4.0 << qint64(1000) << true << -1 << 2.8;
        QTest::newRow("still, refined within the head") << 4.0 << qint64(40) << false << 51 << 2.8;
        QTest::newRow("still, refined into the tail") << 3.0 << qint64(40) << false << 51 << 2.08;
        QTest::newRow("still, refined up to the probe") << 3.0 << qint64(40) << false << 68 << 2.3;
        QTest::newRow("moving, a large frame in the tail")
            << 3.0 << qint64(1000) << false << 51 << 1.0;
    }

    void head_of_a_window() {
        QFETCH(double, length);
        QFETCH(qint64, frame);
        QFETCH(bool, slow_to_settle);
        QFETCH(int, refining_frame);
        const int frames = int(std::lround(length / 0.04));
        const int probe = frames - 5;
        QString listing;
        for (int n = 0; n < frames; ++n)
            listing += QStringLiteral("codec_type=video|pts_time=%1|duration_time=0.04|size=%2|"
                                      "flags=%3\n")
                           .arg(n * 0.04)
                           .arg(n == 0 || n == probe  ? 5000
                                : n == refining_frame ? 4000
                                                      : frame)
                           .arg(n == 0 || n == probe ? "K_" : "__");
        SampleMeasure measure;
        measure.window = {10, length};
        read_packet_listing(listing, measure, slow_to_settle);
        QFETCH(double, head_seconds);
        // the frames that start before its end
        QCOMPARE(measure.head.video.packets, qint64(std::ceil(head_seconds / 0.04 - 1e-6)));
        QCOMPARE(measure.tail.video.packets, probe - measure.head.video.packets);
        QCOMPARE(measure.probe.packets, 5);
        QCOMPARE(measure.tail_median_frame, frame);
    }

    // A 4-s window of a moving picture, 25 frames a second, its probe at 3.8 s, whose packets
    // end at `end`: one stopped before its probe is only as long as they reach, with no probe
    // and the tail up to there; one stopped after it, or one ended by itself, keeps its window.
    void a_stopped_sample_data() {
        QTest::addColumn<bool>("stopped");
        QTest::addColumn<int>("frames");
        QTest::addColumn<double>("length");
        QTest::addColumn<qint64>("probe_packets");
        QTest::newRow("stopped before its probe") << true << 50 << 2.0 << qint64(0);
        QTest::newRow("stopped after its probe") << true << 97 << 4.0 << qint64(2);
        QTest::newRow("not stopped") << false << 50 << 4.0 << qint64(0);
    }

    void a_stopped_sample() {
        QFETCH(bool, stopped);
        QFETCH(int, frames);
        QString listing;
        for (int n = 0; n < frames; ++n)
            listing += QStringLiteral("codec_type=video|pts_time=%1|duration_time=0.04|size=%2|"
                                      "flags=%3\n")
                           .arg(n * 0.04)
                           .arg(n == 0 || n == 95 ? 5000 : 1000)
                           .arg(n == 0 || n == 95 ? "K_" : "__");
        SampleMeasure measure;
        measure.window = {10, 4};
        measure.stopped = stopped;
        read_packet_listing(listing, measure, false);
        QFETCH(double, length);
        QFETCH(qint64, probe_packets);
        QCOMPARE(measure.window.start, 10.0);
        QVERIFY(std::abs(measure.window.length - length) < 1e-5);
        QCOMPARE(measure.probe.packets, probe_packets);
        QCOMPARE(measure.head.video.packets, 25);
        QCOMPARE(measure.tail.video.packets, std::min(frames, 95) - 25);
    }

    void benchmark_line() {
        QCOMPARE(benchmark_cpu_seconds(QStringLiteral("frame=  25 fps=0.0 q=-1.0\n"
                                                      "bench: utime=1.250s stime=0.125s "
                                                      "rtime=0.700s\nbench: maxrss=54000kB\n")),
                 std::optional<double>(1.375));
        QCOMPARE(benchmark_cpu_seconds(QStringLiteral("no such line")), std::nullopt);
    }

    void last_quantizer_data() {
        QTest::addColumn<QString>("output");
        QTest::addColumn<std::optional<double>>("quantizer");
        QTest::newRow("the last statistics line")
            << "frame=   50 fps=0.0 q=2.0 size=  256kB\rstream_0_0_q=4.5\n"
               "frame=  120 fps= 97 q=31.0 Lsize=  1571kB time=00:00:03.96\n"
               "bench: utime=1.250s stime=0.125s rtime=0.700s\n"
            << std::optional<double>(31.0);
        QTest::newRow("a copied stream's -1") << "frame=  25 fps=0.0 q=-1.0 Lsize=1kB\n"
                                              << std::optional<double>(-1.0);
        QTest::newRow("progress lines alone") << "stream_0_0_q=2.0\nprogress=end\n"
                                              << std::optional<double>();
        QTest::newRow("nothing") << "" << std::optional<double>();
    }

    void last_quantizer() {
        QFETCH(QString, output);
        QFETCH(std::optional<double>, quantizer);
        QCOMPARE(last_video_quantizer(output), quantizer);
    }

    void the_command_narrowed_to_a_window() {
        const QStringList conversion = {"ffmpeg",     "-hide_banner", "-y",          "-hwaccel",
                                        "cuda",       "-i",           "file:in.mp4", "-c:v",
                                        "h264_nvenc", "file:o.mp4"};
        QCOMPARE(
            sample_command(conversion, {7.5, 2}, 30),
            QStringList({"ffmpeg", "-benchmark", "-hide_banner", "-y", "-hwaccel", "cuda", "-ss",
                         "7.500", "-t", "2.000", "-i", "file:in.mp4", "-c:v", "h264_nvenc",
                         "-force_key_frames", "expr:eq(n_forced,0)*gte(t,1.800)", "file:o.mp4"}));
        QCOMPARE(sample_command(conversion, {0, 30}, 30),
                 QStringList({"ffmpeg", "-benchmark", "-hide_banner", "-y", "-hwaccel", "cuda",
                              "-i", "file:in.mp4", "-c:v", "h264_nvenc", "file:o.mp4"}));
    }

    void where_the_samples_go_data() {
        QTest::addColumn<double>("duration");
        QTest::addColumn<double>("wall");
        QTest::addColumn<double>("cpu");
        QTest::addColumn<QList<double>>("windows"); // start, length, start, length…

        // The budget: a tenth of the duration in encode time, 5 s of CPU.
        // The first sample is 2 s long. 20 s: 2 s of encode time; at 0.025 s a second, 78 s
        // more would fit.
        QTest::newRow("cheap: the whole source") << 20.0 << 0.05 << 0.1 << QList<double>{0, 20};
        // 30 s: 3 s of encode time, 2.5 s left at 0.25 s a second: 10 s; 4 s of CPU left at
        // 0.5 s a second: 8 s, so two windows of 4 s: the run's start and the three quarters.
        QTest::newRow("the start and the three quarters")
            << 30.0 << 0.5 << 1.0 << QList<double>{0, 4, 20.5, 4};
        // 2.2 s left at 0.4 s a second: 5.5 s; 3.4 s of CPU at 0.8 s: 4.25 s, one window.
        QTest::newRow("the start alone") << 30.0 << 0.8 << 1.6 << QList<double>{0, 4.25};
        // 600 s: 60 s of encode time, but 4 s of CPU left at 0.5 s a second.
        QTest::newRow("the processor time decides")
            << 600.0 << 0.5 << 1.0 << QList<double>{0, 4, 448, 4};
        QTest::newRow("windows no longer than ten seconds")
            << 3600.0 << 0.1 << 0.1 << QList<double>{0, 10, 2700 - 5, 10};
        QTest::newRow("too dear for more") << 30.0 << 2.2 << 3.8 << QList<double>{};
    }

    void where_the_samples_go() {
        QFETCH(double, duration);
        SampleMeasure first;
        first.window = first_sample_window(duration, 1920 * 1080);
        QCOMPARE(first.window.length, 2.0);
        QCOMPARE(first.window.start + 1, duration / 2);
        QCOMPARE(first_sample_window(duration, 1280 * 720).length, 4.0);
        QCOMPARE(first_sample_window(duration, 1280 * 720, true).length, 3.0);
        QCOMPARE(first_sample_window(duration, 1920 * 1080, true).length, 2.0);
        QFETCH(double, wall);
        QFETCH(double, cpu);
        QFETCH(QList<double>, windows);
        first.wall_seconds = wall;
        first.cpu_seconds = cpu;
        QList<double> planned;
        for (const SampleWindow& window :
             further_sample_windows(duration, first, sample_budget(duration)))
            planned << window.start << window.length;
        QCOMPARE(planned, windows);
    }

    // ffprobe lists the packets from the keyframe its seek to the planned start (13 s) landed
    // on, then the file's start; the keyframe nearest the planned start is the one taken.
    void keyframe_listing_data() {
        QTest::addColumn<QString>("listing");
        QTest::addColumn<std::optional<double>>("keyframe");
        QTest::newRow("only the one before")
            << "pts_time=8.333333|flags=K_\npts_time=8.366667|flags=__\nstart_time=0.000000\n"
            << std::optional<double>(8.333333);
        QTest::newRow("the one after is nearer")
            << "pts_time=8.333333|flags=K_\npts_time=12.0|flags=__\n"
               "pts_time=16.666667|flags=K_\nstart_time=0.000000\n"
            << std::optional<double>(16.666667);
        QTest::newRow("the one before is nearer")
            << "pts_time=11.0|flags=K_\npts_time=16.0|flags=K_\nstart_time=0.0\n"
            << std::optional<double>(11.0);
        QTest::newRow("as near either way: the one before")
            << "pts_time=11.0|flags=K_\npts_time=15.0|flags=K_\nstart_time=0.0\n"
            << std::optional<double>(11.0);
        // A transport stream's clock starts at 1.4 s: the time is from the file's start.
        QTest::newRow("a late start")
            << "pts_time=11.400000|flags=K__\r\npts_time=17.4|flags=K__\r\nstart_time=1.400000\r\n"
            << std::optional<double>(10.0);
        QTest::newRow("not a keyframe first")
            << "pts_time=9.0|flags=__\npts_time=14.0|flags=K_\nstart_time=0.0\n"
            << std::optional<double>();
        QTest::newRow("no time") << "pts_time=N/A|flags=K_\nstart_time=0.0\n"
                                 << std::optional<double>();
        QTest::newRow("no start") << "pts_time=2.0|flags=K_\n" << std::optional<double>();
        QTest::newRow("nothing") << "" << std::optional<double>();
    }

    void keyframe_listing() {
        QFETCH(QString, listing);
        QFETCH(std::optional<double>, keyframe);
        const std::optional<double> found = keyframe_nearest(listing, 13);
        QCOMPARE(found.has_value(), keyframe.has_value());
        if (keyframe)
            QCOMPARE(*found, *keyframe);
    }

    void windows_at_keyframes_data() {
        QTest::addColumn<double>("planned_start");
        QTest::addColumn<double>("keyframe");
        QTest::addColumn<double>("start");
        // Just after the keyframe, on the millisecond, where ffmpeg's seek lands on it.
        QTest::newRow("a keyframe before") << 13.0 << 10.0 << 10.001;
        QTest::newRow("rounded up") << 13.0 << 8.333333 << 8.334;
        QTest::newRow("a keyframe after") << 13.0 << 15.5 << 15.501;
        QTest::newRow("more than a quarter of the source before") << 13.0 << 7.9 << 13.0;
        QTest::newRow("the window would end past the source") << 13.0 << 16.5 << 13.0;
        QTest::newRow("a later window stays after the start") << 2.0 << 0.0 << 2.0;
        QTest::newRow("the run's start stays") << 0.0 << 0.0 << 0.0;
    }

    void windows_at_keyframes() {
        QFETCH(double, planned_start);
        QFETCH(double, keyframe);
        QFETCH(double, start);
        const SampleWindow moved = window_at_keyframe({planned_start, 4}, keyframe, 20);
        QCOMPARE(moved.start, start);
        QCOMPARE(moved.length, 4.0);
    }

    void the_keyframe_listing_command() {
        QCOMPARE(keyframe_listing_arguments("file:in.ts", {13, 4}, 1.4),
                 QStringList({"-v", "error", "-select_streams", "v:0", "-read_intervals",
                              "14.400%+10.000", "-show_entries",
                              "packet=pts_time,flags:format=start_time", "-of", "compact=p=0",
                              "file:in.ts"}));
    }

    void a_short_source_is_encoded_whole() {
        const SampleWindow window = first_sample_window(4, 1920 * 1080);
        QCOMPARE(window.start, 0.0);
        QCOMPARE(window.length, 4.0);
        QVERIFY(covers_whole_source(window, 4));
        SampleMeasure first;
        first.window = window;
        QVERIFY(further_sample_windows(4, first, sample_budget(4)).empty());
    }
};

QTEST_GUILESS_MAIN(SizeSamplingTest)
#include "test_size_sampling.moc"
