// Video runs from the window, each on the controller's worker thread: real clips converted by
// the real ffmpeg, stopping, a failing ffmpeg, closing during a run, and the boxes of a start.

#include "core/platform/process_platform.h"
#include "core/process_runner.h"
#include "ui/compact_card.h"
#include "ui/drop_zone.h"
#include "window_harness.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTest>
#include <csignal>

#include <map>
#include <memory>

Q_DECLARE_METATYPE(ReplaceChoice)

namespace {

// ffprobe's names of the codecs in a file, one per stream: "h264,aac".
QString stream_codecs(const QString& path) {
    const ProcessResult result =
        run_process(QStringLiteral("ffprobe"),
                    {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                     QStringLiteral("stream=codec_name"), QStringLiteral("-of"),
                     QStringLiteral("csv=p=0"), ffmpeg_file_argument(path)},
                    {30000, false});
    return split_lines(result.standard_output).join(u',');
}

ClipSpec small_clip() {
    ClipSpec spec;
    spec.size = QStringLiteral("160x120");
    return spec;
}

} // namespace

class TestUiRunThread : public QObject {
    Q_OBJECT

    QTemporaryDir media; // clips, the output folder and fake programs
    std::unique_ptr<WindowHarness> window;

    QString output_folder() const { return media.filePath(QStringLiteral("out")); }
    QString output_of(const QString& name) const {
        return QDir::toNativeSeparators(QDir(output_folder()).filePath(name));
    }
    ScriptedDialogs& dialogs() const { return *window->dialogs; }

    void open_window(Adapter adapter = Adapter::None,
                     const QString& ffmpeg = QStringLiteral("ffmpeg")) {
        window.reset();
        window = std::make_unique<WindowHarness>(adapter, nullptr, ffmpeg);
        (*window)->show();
    }

    // A clip taken by a drop, the output folder chosen in its dialog, the output format set;
    // the boxes of the set-up are forgotten.
    void prepare_video(const QString& clip, const QString& format) {
        emit(*window)->drop_zone->file_dropped(clip);
        (*window)->_finish_probe();
        QVERIFY((*window)->video_info.has_value());
        dialogs().path_replies.enqueue(output_folder());
        (*window)->btn_select_output->click();
        (*window)->combo_format->setCurrentText(format);
        QCOMPARE((*window)->combo_format->currentText(), format);
        dialogs().shown.clear();
    }

    // Starts a long VP9 run (a slow encoder) and waits for its first progress report.
    void start_long_run() {
        ClipSpec spec;
        spec.seconds = 30;
        prepare_video(make_clip(media.path(), QStringLiteral("long.mov"), spec),
                      QStringLiteral("webm"));
        (*window)->btn_convert->click();
        QTRY_VERIFY_WITH_TIMEOUT(!(*window)->label_time_remaining->text().isEmpty(), 20000);
        QVERIFY((*window)->converter.is_converting());
    }

    void wait_for_progress() {
        const int before = (*window)->progress_bar->value();
        QTRY_VERIFY_WITH_TIMEOUT((*window)->progress_bar->value() > before, 20000);
    }

    // Waits for the run's last box, which must be the success box naming `output`.
    void verify_success(const QString& output) {
        QTRY_VERIFY_WITH_TIMEOUT(
            !(*window)->converter.is_converting() && (*window)->btn_stop->isHidden(), 30000);
        const ShownDialog box = dialogs().shown.last();
        QCOMPARE(box.kind, QStringLiteral("information"));
        QCOMPARE(box.title, window->text("success"));
        QCOMPARE(box.text, window->text("conversion_complete") + u'\n' + output);
        verify_idle_controls(100);
        QCOMPARE((*window)->label_progress_status->text(), window->text("conversion_complete"));
        QVERIFY(window->error_log().isEmpty());
    }

    // Ready for the next run; the bar full only after a finished file, and no speed or time
    // left of the run still on show.
    void verify_idle_controls(int bar = 0) {
        QVERIFY((*window)->btn_convert->isVisible());
        QVERIFY((*window)->btn_stop->isHidden());
        QCOMPARE((*window)->progress_bar->value(), bar);
    }

private slots:
    void initTestCase() { VTQ_REQUIRE_FFMPEG(); }

    void init() {
        QVERIFY(QDir().mkpath(output_folder()));
        open_window();
    }

    void cleanup() {
        window.reset();
        QCOMPARE(count_child_processes_named(QStringLiteral("ffmpeg")), 0);
        QDir(output_folder()).removeRecursively();
    }

    void dropped_clip_is_converted_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("codecs");
        QTest::newRow("mp4") << "mp4"
                             << "h264,aac";
        QTest::newRow("mkv") << "mkv"
                             << "h264,aac";
        QTest::newRow("webm") << "webm"
                              << "vp9,opus";
    }
    void dropped_clip_is_converted() {
        QFETCH(QString, format);
        QFETCH(QString, codecs);
        prepare_video(make_clip(media.path(), QStringLiteral("clip.mov"), small_clip()), format);

        (*window)->btn_convert->click();
        QVERIFY((*window)->progress_group->isVisible());
        QVERIFY((*window)->btn_convert->isHidden());
        QVERIFY((*window)->btn_stop->isVisible());
        QCOMPARE((*window)->progress_bar->value(), 0);
        QVERIFY((*window)->label_progress_status->text().startsWith(window->text("converting")));
        QVERIFY((*window)->current_worker);

        const QString output = output_of(QStringLiteral("clip_converted.") + format);
        verify_success(output);
        QCOMPARE(dialogs().shown.size(), 1);
        QCOMPARE(stream_codecs(output), codecs);
        QVERIFY((*window)->progress_group->isVisible()); // the last run stays on show
    }

    void start_passes_the_options_as_chosen_data() {
        QTest::addColumn<QString>("resolution"); // item data of the resolution list
        QTest::addColumn<QString>("fps");        // item text of the frame-rate list
        QTest::addColumn<QString>("passed_resolution");
        QTest::addColumn<QString>("passed_frame_rate");
        QTest::newRow("custom size, Auto") << "custom"
                                           << "Auto"
                                           << "1280x720"
                                           << "auto";
        QTest::newRow("listed size, 30") << "854x480"
                                         << "30"
                                         << "854x480"
                                         << "30";
        QTest::newRow("source size, 24") << "auto"
                                         << "24"
                                         << "auto"
                                         << "24";
    }
    void start_passes_the_options_as_chosen() {
        QFETCH(QString, resolution);
        QFETCH(QString, fps);
        QFETCH(QString, passed_resolution);
        QFETCH(QString, passed_frame_rate);
        prepare_video(make_clip(media.path(), QStringLiteral("clip.mov"), small_clip()),
                      QStringLiteral("mkv"));
        (*window)->combo_preset->setCurrentIndex(5); // custom: the bitrates are free
        (*window)->spin_video_bitrate->setValue(900);
        (*window)->spin_audio_bitrate->setValue(96);
        (*window)->combo_resolution->setCurrentIndex(
            (*window)->combo_resolution->findData(resolution));
        (*window)->spin_custom_width->setValue(1280);
        (*window)->spin_custom_height->setValue(720);
        (*window)->combo_fps->setCurrentText(fps);

        (*window)->btn_convert->click();
        const ConversionParams params = (*window)->current_worker->conversion_params;
        QCOMPARE(params.resolution.value_or(QString()), passed_resolution);
        QCOMPARE(params.frame_rate.value_or(QString()), passed_frame_rate);
        QCOMPARE(params.video_bitrate.value_or(0), 900);
        QCOMPARE(params.audio_bitrate.value_or(0), 96);
        QCOMPARE(params.duration.value_or(0), (*window)->video_info->duration);
        verify_success(output_of(QStringLiteral("clip_converted.mkv")));
    }

    void stop_asks_resets_at_once_then_says_stopped() {
        start_long_run();
        dialogs().question_replies.enqueue(true);
        bool moved_under_question = false;
        dialogs().while_open = [&](const ShownDialog&) {
            // As under a real box, the run's reports go on repainting the bar.
            wait_for_progress();
            moved_under_question = true;
        };
        (*window)->btn_stop->click();
        dialogs().while_open = nullptr;
        QVERIFY(moved_under_question);
        QCOMPARE(dialogs().kinds(), QStringList{QStringLiteral("question")});
        QCOMPARE(dialogs().shown[0].title, window->text("stop"));
        QCOMPARE(dialogs().shown[0].text, window->text("cancel_confirmation"));
        QVERIFY((*window)->btn_convert->isVisible()); // before the worker has reported anything
        QVERIFY((*window)->btn_stop->isHidden());

        // A stop is no failure: no box, no log line, a short status.
        QTRY_COMPARE_WITH_TIMEOUT((*window)->label_progress_status->text(),
                                  window->text("conversion_stopped"), 10000);
        QCoreApplication::processEvents();
        QCOMPARE(dialogs().kinds(), QStringList{QStringLiteral("question")});
        QVERIFY(window->error_log().isEmpty());
        QVERIFY((*window)->label_time_remaining->text().isEmpty());
        QCOMPARE(count_child_processes_named(QStringLiteral("ffmpeg")), 0);
        verify_idle_controls();
    }

    // The run ends while the user still reads the stop question: the question goes, and the
    // run's own box tells how it ended.
    void run_ending_under_the_stop_question_closes_it() {
        prepare_video(make_clip(media.path(), QStringLiteral("clip.mov"), small_clip()),
                      QStringLiteral("mp4"));
        (*window)->btn_convert->click();
        dialogs().question_replies.enqueue(true); // what the user would have answered later
        dialogs().while_open = [&](const ShownDialog& shown) {
            if (shown.kind == QLatin1String("question"))
                QTRY_VERIFY_WITH_TIMEOUT(dialogs().questions_closed == 1, 30000);
        };
        (*window)->btn_stop->click();
        dialogs().while_open = nullptr;
        QCOMPARE(dialogs().kinds(),
                 (QStringList{QStringLiteral("question"), QStringLiteral("information")}));
        // The closed question answered No: the finished file stays.
        QVERIFY(QFileInfo::exists(output_of(QStringLiteral("clip_converted.mp4"))));
        verify_idle_controls(100);
    }

    // From Start to the end, nothing that defines the run can change: every such control is
    // disabled, a drop is not taken, the Stop button has the focus; at the end each control is
    // as it was.
    void run_controls_are_locked() {
        open_window(Adapter::Nvidia);
        MainWindow& w = **window;
        // Every control a run is made from, in one table.
        const std::map<QString, QWidget*> controls = {{"combo_mode", w.combo_mode},
                                                      {"drop_zone", w.drop_zone},
                                                      {"btn_select_file", w.btn_select_file},
                                                      {"combo_preset", w.combo_preset},
                                                      {"combo_format", w.combo_format},
                                                      {"combo_video_codec", w.combo_video_codec},
                                                      {"combo_audio_codec", w.combo_audio_codec},
                                                      {"spin_video_bitrate", w.spin_video_bitrate},
                                                      {"spin_audio_bitrate", w.spin_audio_bitrate},
                                                      {"combo_resolution", w.combo_resolution},
                                                      {"spin_custom_width", w.spin_custom_width},
                                                      {"spin_custom_height", w.spin_custom_height},
                                                      {"combo_fps", w.combo_fps},
                                                      {"check_use_gpu", w.check_use_gpu},
                                                      {"btn_select_output", w.btn_select_output}};
        prepare_video(make_clip(media.path(), QStringLiteral("clip.mov"), small_clip()),
                      QStringLiteral("mp4"));
        w.combo_resolution->setCurrentIndex(w.combo_resolution->findData("custom"));
        w.check_use_gpu->setChecked(false); // enabled, and the run on the processor
        dialogs().shown.clear();
        std::map<QString, bool> enabled_before;
        for (const auto& [name, widget] : controls)
            enabled_before[name] = widget->isEnabled();
        const QString input = *w.input_file;

        w.btn_convert->click();
        QCOMPARE(w.focusWidget(), w.btn_stop);
        for (const auto& [name, widget] : controls) {
            QVERIFY2(!widget->isEnabled(), qPrintable(name));
            // Keys reach nothing that would change the run.
            QTest::keyClick(widget, Qt::Key_Down);
        }
        QCOMPARE(w.combo_mode->currentData().toString(), QStringLiteral("video"));
        emit w.drop_zone->file_dropped(make_clip(media.path(), "other.mov", small_clip()));
        QCOMPARE(*w.input_file, input);

        verify_success(output_of(QStringLiteral("clip_converted.mp4")));
        for (const auto& [name, widget] : controls)
            QVERIFY2(widget->isEnabled() == enabled_before[name], qPrintable(name));
        QVERIFY(enabled_before["check_use_gpu"] && enabled_before["spin_custom_width"]);
    }

    void stop_answered_no_lets_the_run_go_on() {
        start_long_run();
        (*window)->btn_stop->click(); // no reply queued: the box is closed without a choice
        QVERIFY((*window)->converter.is_converting());
        QVERIFY((*window)->btn_stop->isVisible());
        wait_for_progress();
        QCOMPARE(dialogs().kinds(), QStringList{QStringLiteral("question")});
    }

    void stopped_run_leaves_the_next_run_alone() {
        start_long_run();
        dialogs().question_replies.enqueue(true);
        (*window)->btn_stop->click();
        const QPointer<ConversionWorker> stopped = (*window)->current_worker;

        // Started before the stopped run has reported its end.
        prepare_video(make_clip(media.path(), QStringLiteral("clip.mov"), small_clip()),
                      QStringLiteral("mp4"));
        (*window)->btn_convert->click();
        QVERIFY((*window)->current_worker != stopped);
        verify_success(output_of(QStringLiteral("clip_converted.mp4")));
        QTRY_VERIFY_WITH_TIMEOUT(stopped.isNull() || stopped->isFinished(), 10000);
        QCoreApplication::processEvents(); // the stopped run's last reports
        QCOMPARE(dialogs().kinds(), QStringList{QStringLiteral("information")});
        QVERIFY(window->error_log().isEmpty());
    }

    void ffmpeg_failure_shows_one_box_cause_first_and_logs_two_lines() {
        open_window(Adapter::None,
                    write_fake_program(media.path(), QStringLiteral("ffmpeg"),
                                       QStringLiteral("out Stream #0:0 -> #0:0\\n\n"
                                                      "out Unknown encoder 'libx264'\\n\nexit 1")));
        prepare_video(make_clip(media.path(), QStringLiteral("clip.mov"), small_clip()),
                      QStringLiteral("mp4"));
        (*window)->btn_convert->click();
        QTRY_VERIFY_WITH_TIMEOUT((*window)->btn_stop->isHidden(), 20000);
        QCoreApplication::processEvents();

        QCOMPARE(dialogs().kinds(), QStringList{QStringLiteral("critical")});
        QCOMPARE(dialogs().shown[0].title, window->text("conversion_failed"));
        QCOMPARE(dialogs().shown[0].text,
                 window->text("cause_encoder_missing").replace("{codec}", "libx264"));
        QCOMPARE(dialogs().shown[0].details,
                 QStringLiteral("Stream #0:0 -> #0:0\nUnknown encoder 'libx264'"));
        const QString message = QStringLiteral("FFmpeg a retourné le code 1.\nDernières lignes "
                                               "de sortie :\nStream #0:0 -> #0:0\n"
                                               "Unknown encoder 'libx264'");
        const QString log = window->error_log();
        QVERIFY2(log.contains(QStringLiteral("] Conversion échouée : ") + message),
                 qPrintable(log));
        QVERIFY2(log.contains(QStringLiteral("] Erreur de conversion : ") + message),
                 qPrintable(log));
        QCOMPARE(log.count(QStringLiteral("] ")), 2);
        QCOMPARE((*window)->label_progress_status->text(), window->text("conversion_failed"));
        verify_idle_controls();
    }

    // An output of that name exists: the user chooses before anything starts, and an earlier
    // file is only replaced when they say so.
    void existing_output_is_replaced_kept_or_left_data() {
        QTest::addColumn<ReplaceChoice>("choice");
        QTest::addColumn<QString>("written"); // empty: nothing runs
        QTest::newRow("replace") << ReplaceChoice::Replace << "clip_converted.mp4";
        QTest::newRow("keep both, past the names taken")
            << ReplaceChoice::KeepBoth << "clip_converted (3).mp4";
        QTest::newRow("cancel") << ReplaceChoice::Cancel << "";
    }
    void existing_output_is_replaced_kept_or_left() {
        QFETCH(ReplaceChoice, choice);
        QFETCH(QString, written);
        prepare_video(make_clip(media.path(), QStringLiteral("clip.mov"), small_clip()),
                      QStringLiteral("mp4"));
        const QByteArray earlier("an earlier conversion");
        for (const char* name : {"clip_converted.mp4", "clip_converted (2).mp4"}) {
            QFile file(output_of(QString::fromLatin1(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(earlier);
        }
        dialogs().replace_replies.enqueue(choice);
        (*window)->btn_convert->click();
        const ShownDialog question = dialogs().shown.value(0);
        QCOMPARE(question.kind, QStringLiteral("replace"));
        QCOMPARE(question.title, window->text("output_exists_title"));
        QCOMPARE(question.text,
                 window->text("output_exists")
                     .replace("{path}", output_of(QStringLiteral("clip_converted.mp4"))));
        QCOMPARE(question.details, window->text("replace") + u'|' + window->text("keep_both"));
        const auto contents = [this](const char* name) {
            QFile file(output_of(QString::fromLatin1(name)));
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        if (written.isEmpty()) {
            QVERIFY(!(*window)->converter.is_converting());
            QVERIFY((*window)->btn_stop->isHidden());
            QVERIFY((*window)->progress_group->isHidden());
            QCOMPARE(dialogs().kinds(), QStringList{QStringLiteral("replace")});
        } else {
            verify_success(output_of(written));
            QCOMPARE(stream_codecs(output_of(written)), QStringLiteral("h264,aac"));
        }
        QCOMPARE(contents("clip_converted.mp4") == earlier, choice != ReplaceChoice::Replace);
        QCOMPARE(contents("clip_converted (2).mp4"), earlier);
    }

    void close_during_a_run_asks_then_stops_it() {
        (*window)->resize(1100, 650);
        start_long_run();

        QVERIFY(!(*window)->close()); // no reply queued: No
        QVERIFY((*window)->isVisible());
        QCOMPARE(dialogs().kinds(), QStringList{QStringLiteral("question")});
        QCOMPARE(dialogs().shown[0].title, window->text("stop"));
        QCOMPARE(dialogs().shown[0].text, window->text("cancel_confirmation"));
        wait_for_progress();

        dialogs().question_replies.enqueue(true);
        // The width the window has: fonts wider than these tests' (Wine's) widen its minimum.
        const int width = (*window)->width();
        QVERIFY((*window)->close());
        QVERIFY(!(*window)->isVisible());
        QVERIFY(!(*window)->converter.is_converting());
        QTRY_COMPARE_WITH_TIMEOUT(count_child_processes_named(QStringLiteral("ffmpeg")), 0, 2000);
        QVERIFY(window->stored("window_width") == width);
        QVERIFY(window->stored("window_height") == 650);
        // The stopped run's end is not shown over a closed window.
        QCoreApplication::processEvents();
        QCOMPARE(dialogs().kinds(),
                 (QStringList{QStringLiteral("question"), QStringLiteral("question")}));
        QVERIFY(window->error_log().isEmpty());
    }

#ifndef Q_OS_WIN // Windows has no SIGTERM; a closing session reaches the window through Qt
    // A log-out or shutdown sends SIGTERM: the run ends as a stop does, asking nothing, its
    // ffmpeg ended and its partial file removed.
    void a_termination_request_ends_the_run_as_a_stop() {
        start_long_run();
        platform::watch_termination_requests(&**window,
                                             [this] { (*window)->end_on_termination(); });
        QTRY_VERIFY_WITH_TIMEOUT(!QDir(output_folder()).entryList(QDir::Files).isEmpty(),
                                 10000); // the partial file
        std::raise(SIGTERM);
        QTRY_VERIFY_WITH_TIMEOUT(!(*window)->isVisible(), 5000);
        QCOMPARE(dialogs().kinds(), QStringList{});
        QTRY_COMPARE_WITH_TIMEOUT(count_child_processes_named(QStringLiteral("ffmpeg")), 0, 2000);
        QTRY_COMPARE_WITH_TIMEOUT(QDir(output_folder()).entryList(QDir::Files), QStringList{},
                                  2000);
    }
#endif

    void start_brings_a_codec_the_container_refuses_in_line() {
        prepare_video(make_clip(media.path(), QStringLiteral("clip.mov"), small_clip()),
                      QStringLiteral("webm"));
        {
            // Only a program can pick a disabled item; the controller replaces it.
            const QSignalBlocker blocker((*window)->combo_audio_codec);
            (*window)->combo_audio_codec->setCurrentIndex(
                (*window)->combo_audio_codec->findData(QStringLiteral("aac")));
        }
        (*window)->btn_convert->click();
        QCOMPARE((*window)->combo_audio_codec->currentData().toString(), QStringLiteral("opus"));
        QCOMPARE(dialogs().shown.size(), 1);
        QCOMPARE(dialogs().shown[0].title, window->text("format_codec_adjusted_title"));
        QCOMPARE(dialogs().shown[0].text,
                 window->text("format_codec_adjusted_message")
                     .replace(QStringLiteral("{format}"), QStringLiteral("WEBM"))
                     .replace(QStringLiteral("{details}"),
                              QStringLiteral("- ") +
                                  window->text("format_audio_codec_adjusted")
                                      .replace(QStringLiteral("{codec}"), QStringLiteral("Opus"))));
        verify_success(output_of(QStringLiteral("clip_converted.webm")));
        QCOMPARE(stream_codecs(output_of(QStringLiteral("clip_converted.webm"))),
                 QStringLiteral("vp9,opus"));
    }

    void the_gpu_box_says_what_the_run_does() {
        open_window(Adapter::Nvidia); // H.264 opens on the adapter, H.265 does not
        // A codec chosen in image mode, where the box is parked: back in video mode the box
        // tells at once that H.265 runs on the processor, and Start does just that, without a
        // box contradicting the switch.
        (*window)->_set_mode(QStringLiteral("image"));
        (*window)->combo_video_codec->setCurrentIndex(
            (*window)->combo_video_codec->findData(QStringLiteral("h265")));
        (*window)->_set_mode(QStringLiteral("video"));
        QVERIFY(!(*window)->check_use_gpu->isChecked());
        QVERIFY(!(*window)->check_use_gpu->isEnabled());
        QCOMPARE((*window)->check_use_gpu->text(), QStringLiteral("GPU detected (Disabled)"));
        prepare_video(make_clip(media.path(), QStringLiteral("clip.mov"), small_clip()),
                      QStringLiteral("mp4"));

        (*window)->btn_convert->click();
        QVERIFY(dialogs().shown.isEmpty());
        QCOMPARE((*window)->current_worker->conversion_params.encoder.value_or(QString()),
                 QStringLiteral("libx265"));
        verify_success(output_of(QStringLiteral("clip_converted.mp4")));
        QCOMPARE(stream_codecs(output_of(QStringLiteral("clip_converted.mp4"))),
                 QStringLiteral("hevc,aac"));
    }
};

QTEST_MAIN(TestUiRunThread)
#include "test_ui_run_thread.moc"
