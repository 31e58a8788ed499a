// The window's work off the interface thread: the hardware detection beside the shown window,
// with the GPU box saying so and Start waiting for it only when the GPU is wanted, and the probe
// of a dropped video, which a new drop stops.

#include "core/process_runner.h"
#include "ui/compact_card.h"
#include "ui/drop_zone.h"
#include "window_harness.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <memory>

// Most tests take a window from checking_window and then end the detection in one of two ways: by
// letting the event loop run, or by calling _finish_hardware_detection at a chosen moment. What is
// checked before either of these sees the window while the detection is still open, so the order
// of the lines matters.
class TestUiBackgroundThread : public QObject {
    Q_OBJECT

    QTemporaryDir media;
    QString clip_;
    QString fake_ffmpeg_; // writes its output and ends well, whatever the encoder
    // Numbers the output folders, out1, out2 and so on, so that one test does not find the
    // clip_converted.mp4 of another.
    int windows_ = 0;

    // A window whose hardware detection has not been handed over yet, with an output folder of
    // its own.
    std::unique_ptr<WindowHarness> checking_window(Adapter adapter, bool use_gpu = true) {
        const QString output = media.filePath(QStringLiteral("out%1").arg(++windows_));
        QDir().mkpath(output);
        // With the fake ffmpeg a run with h264_nvenc can end well on a machine without such a
        // card. The last argument, false, leaves the detection open when the window is returned.
        return std::make_unique<WindowHarness>(
            adapter,
            [use_gpu, output](SettingsManager& settings) {
                settings.set(QStringLiteral("use_gpu"), use_gpu);
                settings.set(QStringLiteral("last_output_folder"), output.toStdString());
            },
            fake_ffmpeg_, false);
    }

private slots:
    void initTestCase() {
        VTQ_REQUIRE_FFMPEG();
        // The clip is a real one because the window probes it; only the conversions go through the
        // fake program.
        clip_ = make_clip(media.path(), QStringLiteral("clip.mp4"), {0.2, true, true});
        QVERIFY(!clip_.isEmpty());
        fake_ffmpeg_ = write_fake_program(media.path(), QStringLiteral("ffmpeg"), "output");
    }

    void the_gpu_box_says_checking_until_the_detection_ends_data() {
        QTest::addColumn<Adapter>("adapter");
        QTest::addColumn<bool>("enabled_after");
        QTest::addColumn<QString>("text_after");
        QTest::newRow("nvidia") << Adapter::Nvidia << true << "GPU detected (Enabled)";
        QTest::newRow("no adapter") << Adapter::None << false << "GPU not available";
    }
    void the_gpu_box_says_checking_until_the_detection_ends() {
        QFETCH(Adapter, adapter);
        QFETCH(bool, enabled_after);
        QFETCH(QString, text_after);
        const auto window = checking_window(adapter);
        WindowHarness& w = *window;
        // These checks come before any wait: the first turn of the event loop may deliver the
        // result and change the box.
        QVERIFY(!w->hardware.is_detected());
        QCOMPARE(w->check_use_gpu->text(), w.text("gpu_checking"));
        QVERIFY(w->check_use_gpu->isChecked()); // the preference, until the detection tells
        QVERIFY(w->check_use_gpu->isEnabled());
        QVERIFY(w->label_gpu_name->isHidden());

        QTRY_VERIFY_WITH_TIMEOUT(w->hardware.is_detected(), 30000); // through the event loop
        QCOMPARE(w->check_use_gpu->text(), text_after);
        QCOMPARE(w->check_use_gpu->isEnabled(), enabled_after);
        // Without an adapter the box is unticked as well as disabled, although the stored
        // preference was on.
        QCOMPARE(w->check_use_gpu->isChecked(), enabled_after);
        QCOMPARE(w->label_gpu_name->isHidden(), !enabled_after);
        QVERIFY(w.dialogs->shown.isEmpty());
    }

    void start_with_the_gpu_ticked_waits_for_the_detection() {
        const auto window = checking_window(Adapter::Nvidia);
        WindowHarness& w = *window;
        take_file(w, clip_);
        // Start is offered during the detection; the waiting begins only with the click.
        QVERIFY(w->btn_convert->isEnabled());
        w->btn_convert->click();
        // No run yet: the encoder depends on what the detection finds.
        QVERIFY(w->current_worker.isNull());
        QVERIFY(!w->progress_group->isHidden());
        QCOMPARE(w->label_progress_status->text(), w.text("waiting_for_gpu_check"));
        QVERIFY(!w->btn_convert->isEnabled());

        // Ends the detection within this call, and the waiting start goes on before it returns, so
        // the worker can be looked at right away, before the event loop runs and the conversion
        // can end.
        w->_finish_hardware_detection();
        QVERIFY(!w->current_worker.isNull());
        QCOMPARE(w->current_worker->conversion_params.encoder.value_or(QString()),
                 QStringLiteral("h264_nvenc"));
        // Compares the whole list, so an error box in place of the message, or beside it, fails
        // the test.
        QTRY_COMPARE_WITH_TIMEOUT(w.dialogs->kinds(), QStringList{QStringLiteral("information")},
                                  30000);
        QVERIFY(QFile::exists(QDir(w->label_output_folder->text()).filePath("clip_converted.mp4")));
    }

    void a_mode_switch_gives_up_a_start_waiting_for_the_detection() {
        const auto window = checking_window(Adapter::Nvidia);
        WindowHarness& w = *window;
        take_file(w, clip_);
        w->btn_convert->click();
        // Away and back again: the window ends in video mode, so the wrong mode cannot be the
        // reason that nothing starts.
        w->_set_mode(QStringLiteral("image"));
        w->_set_mode(QStringLiteral("video"));
        QVERIFY(w->progress_group->isHidden());
        // The same call starts the run in the test above; here the switch has already dropped the
        // waiting start.
        w->_finish_hardware_detection();
        QVERIFY(w->current_worker.isNull()); // nothing starts behind the user's back
        QVERIFY(w.dialogs->shown.isEmpty());
    }

    void unticking_the_gpu_while_start_waits_starts_at_once() {
        const auto window = checking_window(Adapter::Nvidia);
        WindowHarness& w = *window;
        take_file(w, clip_);
        w->btn_convert->click();
        QVERIFY(w->current_worker.isNull());
        w->check_use_gpu->click(); // the user would rather not wait
        // Checked with no wait in between: the click itself starts the run, with the software
        // encoder although the adapter is an Nvidia one.
        QVERIFY(!w->current_worker.isNull());
        QCOMPARE(w->current_worker->conversion_params.encoder.value_or(QString()),
                 QStringLiteral("libx264"));
        QTRY_COMPARE_WITH_TIMEOUT(w.dialogs->kinds(), QStringList{QStringLiteral("information")},
                                  30000);
    }

    void start_without_the_gpu_runs_at_once() {
        const auto window = checking_window(Adapter::Nvidia, false);
        WindowHarness& w = *window;
        take_file(w, clip_);
        w->btn_convert->click();
        // Still open after the click, so Start neither waited for the detection nor forced it to
        // end.
        QVERIFY(!w->hardware.is_detected());
        QVERIFY(!w->current_worker.isNull());
        // A copy, so the values stay readable whatever becomes of the worker.
        const ConversionParams params = w->current_worker->conversion_params;
        QCOMPARE(params.encoder.value_or(QString()), QStringLiteral("libx264"));
        QCOMPARE(params.threads.value_or(0), 7); // the test machine's eight processors, less one
        QTRY_COMPARE_WITH_TIMEOUT(w.dialogs->kinds(), QStringList{QStringLiteral("information")},
                                  30000);
    }

    void a_new_drop_stops_the_probe_still_running() {
        // An ffprobe that hangs on slow.mp4, as on a slow share, and answers for the clip with
        // what the real one said of it.
        const QString slow = QDir(media.path()).filePath(QStringLiteral("slow.mp4"));
        // The same video under a second name, so that only the path tells the two probes apart.
        QVERIFY(QFile::copy(clip_, slow));
        const QString answer = QDir(media.path()).filePath(QStringLiteral("clip.json"));
        {
            const ProcessResult real =
                run_process(ffprobe_tool(),
                            {"-v", "quiet", "-print_format", "json", "-show_format",
                             "-show_streams", ffmpeg_file_argument(clip_)},
                            {30000, false});
            QFile file(answer);
            QVERIFY(real.succeeded() && file.open(QIODevice::WriteOnly));
            // The file is closed at the end of this block, which puts the answer on disk before
            // the fake ffprobe has to read it.
            file.write(real.standard_output.toUtf8());
        }
        const QString pid_file = QDir(media.path()).filePath(QStringLiteral("slow.pid"));
        // Called for slow.mp4, the script writes its process number to slow.pid and then sleeps;
        // for another file it prints clip.json. The path goes through ffmpeg_file_argument because
        // it has to match the argument in the form the window passes it.
        const QString ffprobe =
            write_fake_program(media.path(), QStringLiteral("ffprobe-slow"),
                               QStringLiteral("when %1\npid %2\nsleep 60000\notherwise\ncat %3")
                                   .arg(ffmpeg_file_argument(slow), pid_file, answer));
        WindowHarness w(Adapter::None, {}, fake_ffmpeg_, true, ffprobe);

        w->_on_file_dropped(slow);
        QVERIFY(w->_is_probing());
        // The file can exist before the number is in it, hence the check of its size.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(pid_file) && QFile(pid_file).size() > 0, 30000);
        QFile pid_text(pid_file);
        QVERIFY(pid_text.open(QIODevice::ReadOnly));
        const qint64 pid = pid_text.readAll().trimmed().toLongLong();
        // Proves that the process was there; otherwise the later check that it is gone would pass
        // for nothing.
        QVERIFY(is_process_running(pid));

        // Dropped while the first probe hangs, so the wait below can only succeed if the window no
        // longer depends on that one.
        w->_on_file_dropped(clip_);
        QTRY_VERIFY_WITH_TIMEOUT(!w->_is_probing(), 30000);
        QVERIFY(w->video_info.has_value());
        QCOMPARE(w->video_info->file_path, clip_);
        QCOMPARE(w->label_selected_file->text(), QStringLiteral("<b>clip.mp4</b>"));
        QVERIFY(w->btn_convert->isEnabled());
        // The first probe's ffprobe is gone, and its answer never comes.
        QTRY_VERIFY_WITH_TIMEOUT(!is_process_running(pid), 10000);
        // Gives a late answer of the first probe time to arrive through the event loop before the
        // path is checked again.
        QTest::qWait(50);
        QCOMPARE(w->video_info->file_path, clip_);
        QVERIFY(w.dialogs->shown.isEmpty());
    }
};

QTEST_MAIN(TestUiBackgroundThread)
#include "test_ui_background_thread.moc"
