/*
 * Drives VideoConverter through its table lookups, its static helpers and whole conversion runs,
 * some with the real FFmpeg tools and some with small fake programs. The first test slot builds a
 * tiny clip, the fake programs and two simulated machines, and the later slots share them. A run
 * goes through start(), which hands the converter callbacks that write into a Reported owned by
 * the test. The worker runs on its own thread, but its callbacks are expected on the application's
 * thread, so a test has to let events be processed, mostly through the QTRY macros, before it
 * reads the result. The last slots cover the worker's lifetime: held after a normal end, dropped
 * on stop, and gone once the controller is destroyed.
 */
#include "core/converter.h"
#include "core/hardware.h"
#include "core/process_runner.h"
#include "test_machine.h"
#include "test_media.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// How long a run may take to report and its thread to end: a child's start alone can take
// seconds on a busy machine under a sanitizer.
constexpr int RUN_MS = 30000;

// What one conversion reported to its callbacks (as the error log words it), and on which
// thread they ran.
struct Reported {
    QStringList errors;
    // Empty until the completion callback has run, which is what the tests wait for. The text is
    // the output path on success and the logged message on failure or cancellation.
    std::optional<std::pair<bool, QString>> completion;
    // Sticky: one callback on a wrong thread leaves it true, whatever the later ones do.
    bool off_thread_callback = false;
};

struct Callbacks {
    VideoConverter::ProgressCallback progress;
    VideoConverter::CompleteCallback complete;
    VideoConverter::ErrorCallback error;
};

// The callbacks keep a reference to outcome, also through the copied check_thread, so the Reported
// must outlive the last callback of its run. That is why tests wait for completion before they
// return.
Callbacks callbacks_into(Reported& outcome) {
    const auto check_thread = [&outcome] {
        outcome.off_thread_callback |=
            QThread::currentThread() != QCoreApplication::instance()->thread();
    };
    // Progress values are not recorded, as they depend on timing; a progress report is checked for
    // its thread alone.
    return {[=](const ProgressReport&) { check_thread(); },
            [=, &outcome](const Outcome& reported) {
                check_thread();
                outcome.completion = {reported.succeeded(), reported.succeeded()
                                                                ? reported.output_path
                                                                : log_text(reported)};
            },
            [=, &outcome](const Outcome& reported) {
                check_thread();
                outcome.errors << log_text(reported);
            }};
}

// Lists the streams of a media file as sorted text, so that the order of streams in the container
// does not matter. ffprobe prints the name before the type whatever order the entries are
// requested in: an H.264 and AAC file gives "aac,audio" and "h264,video".
QStringList stream_codecs(const QString& path) {
    const ProcessResult probe =
        run_process("ffprobe", {"-v", "error", "-show_entries", "stream=codec_type,codec_name",
                                "-of", "csv=p=0", ffmpeg_file_argument(path)});
    QStringList codecs; // "name,type" lines; side data (AC-3's) adds empty fields and lines
    for (QString line : split_lines(probe.standard_output)) {
        // Turns "ac3,audio," into "ac3,audio" and reduces a line made of commas alone to nothing,
        // which the next check then drops.
        while (line.endsWith(u','))
            line.chop(1);
        if (!line.isEmpty())
            codecs << line;
    }
    codecs.sort();
    return codecs;
}

// The converter's id for H.265 differs from the codec name ffprobe reports; the other ids are
// compared as they are.
QString probed_name(const QString& codec_id) {
    return codec_id == QStringLiteral("h265") ? QStringLiteral("hevc") : codec_id;
}

// An unset list means that the container sets no limit, so it expands to all ids of the table in
// table order. A list that is set but empty is returned empty and allows nothing.
QStringList allowed(const std::optional<QStringList>& codecs,
                    const VideoConverter::CodecTable& table) {
    if (codecs)
        return *codecs;
    QStringList ids;
    for (const auto& [id, name] : table)
        ids << id;
    return ids;
}

} // namespace

class TestWorkerController : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // Input of all the runs made through start(). It lies in the temporary directory, which is
    // removed together with the test object.
    QString clip;
    QString fake_ffmpeg;   // lists h264_nvenc, opens every encoder, writes an empty output at once
    QString sleepy_ffmpeg; // a conversion that never ends by itself
    // No graphics adapter, with the real ffmpeg for its queries. Converters receive the detectors
    // as raw pointers, so both must outlive the converters that the tests create.
    std::unique_ptr<HardwareDetector> plain_machine;
    // One NVIDIA adapter, with the fake program answering its encoder queries, so hardware
    // encoding can be chosen on a computer that has no such card.
    std::unique_ptr<HardwareDetector> nvidia_machine;

    // Starts a conversion of the shared clip with fixed settings: bitrates 300 and 96, automatic
    // resolution and frame rate, duration 1.0. fills_the_conversion_record compares against these
    // same values, so change both together. The worker comes back as a QPointer, which turns null
    // when the worker is deleted; the lifetime tests rely on that.
    std::tuple<QPointer<ConversionWorker>, bool, CompatibilityInfo>
    start(VideoConverter& converter, const QString& output, const QString& video,
          const QString& audio, bool use_gpu, Reported& outcome) {
        const Callbacks callbacks = callbacks_into(outcome);
        return converter.start_conversion(clip, output, video, audio, 300, 96, "auto", "auto",
                                          use_gpu, 1.0, this, callbacks.progress,
                                          callbacks.complete, callbacks.error);
    }

private slots:
    // Qt Test runs this slot before the others and does not run them if it fails, so they can use
    // the clip, the programs and the detectors without checking them again.
    void initTestCase() {
        VTQ_REQUIRE_FFMPEG();
        QVERIFY(dir.isValid());
        ClipSpec tiny;
        tiny.size = QStringLiteral("64x48");
        clip = make_clip(dir.path(), "clip.mp4", tiny);
        // The script has two branches: arguments with -encoders print an encoder list, and others
        // write the output. The double backslashes reach the script as a literal \n inside its out
        // line, while the single ones end a line of the script itself.
        fake_ffmpeg = write_fake_program(
            dir.path(), "fake-ffmpeg",
            "when -encoders\nout  V..... libx264  x\\n V..... h264_nvenc  y\\n\notherwise\noutput");
        sleepy_ffmpeg = write_fake_program(dir.path(), "sleepy-ffmpeg", "sleep 30000");
        plain_machine = std::make_unique<HardwareDetector>(test_machine({}, "ffmpeg"));
        nvidia_machine = std::make_unique<HardwareDetector>(
            test_machine({"NVIDIA GeForce RTX 3060"}, fake_ffmpeg));
        // The rows that expect hardware encoding depend on this. Checked here, a broken fake
        // program shows up once and early, not as a wrong encoder in a later row.
        QVERIFY(nvidia_machine->is_encoder_available("h264_nvenc"));
    }

    // Compares order as well as content, so adding, removing or moving a codec or container has to
    // be matched here.
    void tables_keep_their_order() {
        QStringList video, audio, containers;
        for (const auto& [id, name] : VideoConverter::VIDEO_CODECS)
            video << id;
        for (const auto& [id, name] : VideoConverter::AUDIO_CODECS)
            audio << id;
        for (const auto& [name, rules] : VideoConverter::CONTAINER_COMPATIBILITY)
            containers << name;
        QCOMPARE(video, QStringList({"h264", "h265", "vp9", "mpeg4"}));
        QCOMPARE(audio, QStringList({"aac", "mp3", "opus", "vorbis", "ac3"}));
        QCOMPARE(containers,
                 QStringList({"mp4", "mov", "avi", "mkv", "webm", "m4v", "flv", "wmv"}));
        // The resolution table is sampled, not listed: its size, both ends and the fifteenth
        // entry. An insertion before index 14 would shift that label and fail the test even if the
        // size were updated.
        QCOMPARE(VideoConverter::RESOLUTIONS.size(), size_t(23));
        QCOMPARE(VideoConverter::RESOLUTIONS.front().first, QString("auto"));
        QCOMPARE(VideoConverter::RESOLUTIONS.at(14).second, QString("Très basse (240p)"));
        QCOMPARE(VideoConverter::RESOLUTIONS.back().first, QString("custom"));
    }

    // Each row gives a container and the requested codecs, then the codecs expected after
    // sanitising.
    void sanitising_data() {
        QTest::addColumn<QString>("container");
        QTest::addColumn<QString>("video");
        QTest::addColumn<QString>("audio");
        QTest::addColumn<QString>("video_sanitized");
        QTest::addColumn<QString>("audio_sanitized");
        QTest::newRow("webm takes neither") << "webm"
                                            << "h264"
                                            << "aac"
                                            << "vp9"
                                            << "opus";
        // The rules for webm have force_defaults set, yet an allowed codec survives: vorbis is not
        // turned into opus, the replacement that aac gets in the row above.
        QTest::newRow("webm keeps vorbis") << "webm"
                                           << "vp9"
                                           << "vorbis"
                                           << "vp9"
                                           << "vorbis";
        QTest::newRow("avi") << "avi"
                             << "h265"
                             << "aac"
                             << "mpeg4"
                             << "mp3";
        // Video and audio are judged separately. Replacing opus with aac leaves the accepted h264
        // alone.
        QTest::newRow("flv, one side alone") << "flv"
                                             << "h264"
                                             << "opus"
                                             << "h264"
                                             << "aac";
        QTest::newRow("mkv keeps known ids") << "mkv"
                                             << "vp9"
                                             << "ac3"
                                             << "vp9"
                                             << "ac3";
        // Neither id is in the converter's own codec tables, so even a container that takes many
        // codecs falls back to h264 and aac.
        QTest::newRow("mkv replaces unknown ids") << "mkv"
                                                  << "av1"
                                                  << "flac"
                                                  << "h264"
                                                  << "aac";
        // With no rules for the container, ids known to the codec tables pass through unchanged.
        QTest::newRow("container outside the table") << "ts"
                                                     << "mpeg4"
                                                     << "opus"
                                                     << "mpeg4"
                                                     << "opus";
        // An empty container name does not switch off the check against the codec tables: unknown
        // ids still become h264 and aac.
        QTest::newRow("no container") << ""
                                      << "theora"
                                      << "pcm"
                                      << "h264"
                                      << "aac";
    }
    void sanitising() {
        QFETCH(QString, container);
        QFETCH(QString, video);
        QFETCH(QString, audio);
        QFETCH(QString, video_sanitized);
        QFETCH(QString, audio_sanitized);
        // The result is reported twice, as separate values and inside info, and the two must
        // agree. Info also keeps the ids as they were requested, so a caller can tell what was
        // replaced.
        const auto [v, a, info] =
            VideoConverter::_sanitize_codecs_for_container(container, video, audio);
        QCOMPARE(v, video_sanitized);
        QCOMPARE(a, audio_sanitized);
        QCOMPARE(info.container, container);
        QCOMPARE(info.video_original, video);
        QCOMPARE(info.audio_original, audio);
        QCOMPARE(info.video_sanitized, video_sanitized);
        QCOMPARE(info.audio_sanitized, audio_sanitized);
        // Sanitising settles codecs, not encoders. These two fields are expected to be filled once
        // start_conversion has picked an encoder.
        QVERIFY(!info.video_encoder && !info.gpu_used);
    }

    // Lookup ignores case, as "MP4" finds the mp4 rules. An unlisted name yields rules with
    // nothing set, which is different from rules that forbid everything.
    void container_rules_by_name() {
        const ContainerRules mp4 = VideoConverter::get_container_compatibility("MP4");
        QCOMPARE(*mp4.video_codecs, QStringList({"h264", "h265", "mpeg4"}));
        QCOMPARE(*mp4.default_audio, QString("aac"));
        QVERIFY(!mp4.force_defaults);
        QCOMPARE(VideoConverter::get_container_compatibility("webm").force_defaults, true);
        const ContainerRules ts = VideoConverter::get_container_compatibility("ts");
        QVERIFY(!ts.video_codecs && !ts.audio_codecs && !ts.default_video && !ts.default_audio &&
                !ts.force_defaults);
    }

    void output_filename_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("name");
        // Only the part after the last dot is replaced: "holiday.clip.mov" keeps "holiday.clip",
        // then gains "_converted" and the new extension.
        QTest::newRow("two dots") << "C:/videos/holiday.clip.mov"
                                  << "mp4"
                                  << "holiday.clip_converted.mp4";
        QTest::newRow("folder dropped") << "/a/b/movie.final.mkv"
                                        << "mp4"
                                        << "movie.final_converted.mp4";
        QTest::newRow("no extension") << "movie"
                                      << "mp4"
                                      << "movie_converted.mp4";
        // Cutting at the last dot here would leave an empty stem and the name "_converted.mkv", so
        // a dot in first place counts as part of the name.
        QTest::newRow("leading dot is no extension") << "/a/.hidden"
                                                     << "mkv"
                                                     << ".hidden_converted.mkv";
        // Nothing follows the dot, so there is no extension to remove and the dot stays in the
        // result.
        QTest::newRow("trailing dot is no extension") << "/a/clip."
                                                      << "mkv"
                                                      << "clip._converted.mkv";
        // The format is appended with its case as given, and the accent and the space of the name
        // survive.
        QTest::newRow("format unchanged") << "/a/été 2024.MOV"
                                          << "WebM"
                                          << "été 2024_converted.WebM";
    }
    void output_filename() {
        QFETCH(QString, input);
        QFETCH(QString, format);
        QFETCH(QString, name);
        QCOMPARE(VideoConverter::get_output_filename(input, format), name);
    }

    // Being able to start is not enough: a missing program and one that starts but exits with code
    // 1 are both refused.
    void validates_ffmpeg() {
        QVERIFY(VideoConverter::validate_ffmpeg());
        QVERIFY(!VideoConverter::validate_ffmpeg(dir.filePath("no-such-ffmpeg")));
        QVERIFY(!VideoConverter::validate_ffmpeg(
            write_fake_program(dir.path(), "broken-ffmpeg", "exit 1")));
    }

    // Hardware encoding needs three things at once: a machine that offers the encoder, a request
    // for the GPU, and a codec that still maps to that encoder after sanitising. The rows take
    // these away in turn. Thread count follows the choice, 0 for the hardware row and 7 for the
    // software ones.
    void fills_the_conversion_record_data() {
        QTest::addColumn<bool>("nvidia");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("video");
        QTest::addColumn<QString>("audio");
        QTest::addColumn<bool>("use_gpu");
        QTest::addColumn<QString>("container");
        QTest::addColumn<QString>("video_sanitized");
        QTest::addColumn<QString>("audio_sanitized");
        QTest::addColumn<QString>("encoder");
        QTest::addColumn<QString>("audio_encoder");
        QTest::addColumn<bool>("gpu_used");
        QTest::addColumn<int>("threads");
        // The codec is sanitised before the encoder is chosen. The h264 request becomes vp9 for
        // webm, so h264_nvenc is not used although the machine has it and the GPU was asked for.
        // The upper-case extension is also recorded in lower case.
        QTest::newRow("webm, gpu asked") << true << "clip.WEBM"
                                         << "h264"
                                         << "aac" << true << "webm"
                                         << "vp9"
                                         << "opus"
                                         << "libvpx-vp9"
                                         << "libopus" << false << 7;
        QTest::newRow("hardware h264") << true << "/out/clip.mp4"
                                       << "h264"
                                       << "mp3" << true << "mp4"
                                       << "h264"
                                       << "mp3"
                                       << "h264_nvenc"
                                       << "libmp3lame" << true << 0;
        QTest::newRow("gpu not asked") << true << "clip.mp4"
                                       << "h264"
                                       << "ac3" << false << "mp4"
                                       << "h264"
                                       << "ac3"
                                       << "libx264"
                                       << "ac3" << false << 7;
        QTest::newRow("no adapter") << false << "D:/out/clip.MKV"
                                    << "h265"
                                    << "vorbis" << true << "mkv"
                                    << "h265"
                                    << "vorbis"
                                    << "libx265"
                                    << "libvorbis" << false << 7;
        QTest::newRow("avi") << false << "clip.avi"
                             << "h265"
                             << "aac" << true << "avi"
                             << "mpeg4"
                             << "mp3"
                             << "mpeg4"
                             << "libmp3lame" << false << 7;
        // Without an extension the container is empty and no rules apply, so vp9 and aac stay
        // together.
        QTest::newRow("no extension") << false << "clip"
                                      << "vp9"
                                      << "aac" << true << ""
                                      << "vp9"
                                      << "aac"
                                      << "libvpx-vp9"
                                      << "aac" << false << 7;
    }
    void fills_the_conversion_record() {
        QFETCH(bool, nvidia);
        QFETCH(QString, output);
        QFETCH(QString, video);
        QFETCH(QString, audio);
        QFETCH(bool, use_gpu);
        QFETCH(QString, container);
        QFETCH(QString, video_sanitized);
        QFETCH(QString, audio_sanitized);
        QFETCH(QString, encoder);
        QFETCH(QString, audio_encoder);
        QFETCH(bool, gpu_used);
        QFETCH(int, threads);
        VideoConverter converter(nvidia ? nvidia_machine.get() : plain_machine.get(), fake_ffmpeg);
        Reported outcome;
        // The row's folder only shows that it plays no part; the file goes where it can be
        // written.
        const QString written = dir.filePath("record-" + QFileInfo(output).fileName());
        // The record is complete as soon as the start returns, so the checks below need no
        // finished run.
        const auto [worker, gpu, info] = start(converter, written, video, audio, use_gpu, outcome);
        QCOMPARE(gpu, gpu_used);
        QCOMPARE(info.container, container);
        QCOMPARE(info.video_original, video);
        QCOMPARE(info.audio_original, audio);
        QCOMPARE(info.video_sanitized, video_sanitized);
        QCOMPARE(info.audio_sanitized, audio_sanitized);
        QCOMPARE(info.video_encoder, encoder);
        QCOMPARE(info.gpu_used, gpu_used);
        // The fake program may have ended already, but the converter holds an ended worker until
        // the next start, so the pointer is still usable here.
        const ConversionParams& params = worker->conversion_params;
        QCOMPARE(params.encoder, encoder);
        QCOMPARE(params.audio_codec, audio_encoder);
        QCOMPARE(params.video_bitrate, 300);
        QCOMPARE(params.audio_bitrate, 96);
        QCOMPARE(params.resolution, QString("auto"));
        QCOMPARE(params.frame_rate, QString("auto"));
        QCOMPARE(params.use_gpu, gpu_used);
        // Keeps the request apart from the result: in the first row gpu_requested is true while
        // use_gpu is false.
        QCOMPARE(params.gpu_requested, use_gpu);
        QCOMPARE(params.threads, threads);
        QCOMPARE(params.preset, QString("medium"));
        QCOMPARE(params.duration, 1.0);
        QCOMPARE(worker->ffmpeg_path, fake_ffmpeg);
        QCOMPARE(worker->output_file, written);
        // Besides checking success, this wait keeps outcome alive until the run has reported to
        // it.
        QTRY_VERIFY_WITH_TIMEOUT(outcome.completion, RUN_MS);
        QCOMPARE(outcome.completion->first, true);
    }

    // Rows are built from the converter's own rules, so a codec newly allowed for one of these
    // containers is tested without an edit here.
    void converts_every_allowed_pair_data() {
        QTest::addColumn<QString>("container");
        QTest::addColumn<QString>("video");
        QTest::addColumn<QString>("audio");
        // The containers the window offers, with every codec their rules allow.
        for (const QString container : {"mp4", "mov", "avi", "mkv", "webm"}) {
            const ContainerRules rules = VideoConverter::get_container_compatibility(container);
            for (const QString& video : allowed(rules.video_codecs, VideoConverter::VIDEO_CODECS))
                for (const QString& audio :
                     allowed(rules.audio_codecs, VideoConverter::AUDIO_CODECS))
                    QTest::addRow("%s %s %s", qPrintable(container), qPrintable(video),
                                  qPrintable(audio))
                        << container << video << audio;
        }
    }
    // Encodes with the real FFmpeg and then reads the file back, which proves that the container
    // really accepts the pair. The GPU is requested on a machine without an adapter, so these runs
    // also cover the fall back to software encoders.
    void converts_every_allowed_pair() {
        QFETCH(QString, container);
        QFETCH(QString, video);
        QFETCH(QString, audio);
        VideoConverter converter(plain_machine.get());
        const QString output =
            dir.filePath(QStringLiteral("pair-%1-%2.%3").arg(video, audio, container));
        Reported outcome;
        const auto [worker, gpu, info] = start(converter, output, video, audio, true, outcome);
        // An allowed pair must pass unchanged; otherwise the run would test some other pair than
        // the one its row names.
        QCOMPARE(info.video_sanitized, video);
        QCOMPARE(info.audio_sanitized, audio);
        QTRY_VERIFY_WITH_TIMEOUT(outcome.completion, RUN_MS);
        // Checked before the completion so that a failed run shows its logged message. value(0)
        // gives an empty string for an empty list, so the message can be built when there was no
        // error.
        QVERIFY2(outcome.errors.isEmpty(), qPrintable(outcome.errors.value(0)));
        QCOMPARE(*outcome.completion, std::make_pair(true, output));
        QVERIFY(!outcome.off_thread_callback);
        // Must be sorted like the probed list. For h265 with vorbis it starts as "vorbis,audio",
        // "hevc,video" and sorting swaps the two.
        QStringList expected{probed_name(audio) + ",audio", probed_name(video) + ",video"};
        expected.sort();
        QCOMPARE(stream_codecs(output), expected);
    }

    // A finished worker stays reachable through the converter until another start replaces it.
    void ended_run_stays_held() {
        VideoConverter converter(plain_machine.get(), fake_ffmpeg);
        Reported outcome;
        const auto [worker, gpu, info] =
            start(converter, dir.filePath("a.mp4"), "h264", "aac", false, outcome);
        QTRY_VERIFY_WITH_TIMEOUT(outcome.completion, RUN_MS);
        // Completion can be delivered while the thread is still winding down, so the thread is
        // joined before is_converting() is expected to be false.
        QVERIFY(worker->wait(RUN_MS));
        QVERIFY(!converter.is_converting());
        QCOMPARE(converter.worker, worker);

        // A new start lets the ended worker go.
        Reported second;
        // Reports go to a second Reported, as the first already holds a completion and would
        // satisfy the wait below at once.
        const auto [next, next_gpu, next_info] =
            start(converter, dir.filePath("b.mp4"), "h264", "aac", false, second);
        QCOMPARE(converter.worker, next);
        // The new worker is held immediately, but the old one may be deleted a little later, so
        // this waits while events are processed.
        QTRY_VERIFY_WITH_TIMEOUT(worker.isNull(), RUN_MS);
        QTRY_VERIFY_WITH_TIMEOUT(second.completion, RUN_MS);
    }

    // Stopping does not block: the converter lets go of the worker at once and the run winds down
    // by itself. The sleeping program ensures that the run is still active when it is stopped.
    void stop_drops_the_worker_at_once() {
        VideoConverter converter(plain_machine.get(), sleepy_ffmpeg);
        converter.stop_conversion(); // nothing held: nothing happens
        Reported outcome;
        const auto [worker, gpu, info] =
            start(converter, dir.filePath("c.mp4"), "h264", "aac", false, outcome);
        QVERIFY(converter.is_converting());
        converter.stop_conversion();
        QVERIFY(!converter.is_converting());
        QVERIFY(converter.worker.isNull());
        // The cancelled run still reports, although the converter no longer holds its worker.
        // Cancelling counts as an unsuccessful completion and not as an error, so the error
        // callback stays silent.
        QTRY_VERIFY_WITH_TIMEOUT(outcome.completion, RUN_MS);
        QCOMPARE(*outcome.completion, std::make_pair(false, QString("Conversion annulée")));
        QVERIFY(outcome.errors.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(worker.isNull(), RUN_MS); // gone once its thread has ended
    }

    // Unlike a stop, destruction must finish the job before it returns: the worker is already gone
    // on the next line, with no events processed in between.
    void destroying_the_controller_ends_its_runs() {
        auto converter = std::make_unique<VideoConverter>(plain_machine.get(), sleepy_ffmpeg);
        Reported outcome;
        const auto [worker, gpu, info] =
            start(*converter, dir.filePath("d.mp4"), "h264", "aac", false, outcome);
        // Makes sure there is a live run to end, since an idle controller would prove nothing.
        QVERIFY(worker->isRunning());
        converter.reset();
        QVERIFY(worker.isNull());
        QCoreApplication::processEvents(); // the last reports, queued before the end
        // Read without waiting, because no thread is left that could report later; one pass over
        // the queued events has to deliver the cancellation.
        QCOMPARE(*outcome.completion, std::make_pair(false, QString("Conversion annulée")));
    }
};

// Supplies a QCoreApplication without a GUI. The queued callbacks need its event processing, and
// callbacks_into compares threads against it.
QTEST_GUILESS_MAIN(TestWorkerController)
#include "test_worker_controller.moc"
