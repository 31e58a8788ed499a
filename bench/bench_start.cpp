// From Start to the first progress report in the window, for a local 10 s 1280x720 clip taken
// in by a drop, with the software encoder; paired with ffmpeg run directly with the same command
// up to its first progress line. Goal: the window's median under 250 ms.
// Usage: bench_start [samples]   (offscreen; reads the build tree's resources/)

#include "bench_support.h"
#include "core/conversion_worker.h"
#include "core/settings.h"
#include "scripted_dialogs.h"
#include "test_media.h"
#include "ui/drop_zone.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

namespace {

// ffmpeg with the command the worker builds, up to its first progress line.
double direct_first_report(QStringList command) {
    QProcess ffmpeg;
    ffmpeg.setStandardErrorFile(QProcess::nullDevice());
    const QString program = command.takeFirst();
    QElapsedTimer timer;
    timer.start();
    ffmpeg.start(program, command);
    double elapsed = -1;
    while (elapsed < 0 && ffmpeg.waitForReadyRead(30000)) {
        while (ffmpeg.canReadLine()) {
            if (ffmpeg.readLine().startsWith("out_time_ms=")) {
                elapsed = double(timer.nsecsElapsed()) / 1e6;
                break;
            }
        }
    }
    ffmpeg.kill();
    ffmpeg.waitForFinished();
    return elapsed;
}

} // namespace

int main(int argc, char** argv) {
    QTemporaryDir home;
    use_offscreen_home(home);
    QApplication app(argc, argv);
    const int samples = sample_count(argc, argv, 9);

    const QString clip = make_clip(home.path(), QStringLiteral("clip.mp4"), phone_sized_clip());
    if (clip.isEmpty())
        return 2;

    SettingsManager settings;
    settings.set(QStringLiteral("last_output_folder"), home.path().toStdString());
    settings.set(QStringLiteral("use_gpu"), false);
    MainWindowServices services;
    auto scripted = std::make_unique<ScriptedDialogs>();
    ScriptedDialogs* dialogs = scripted.get();
    services.dialogs = std::move(scripted);
    MainWindow window(settings, QStringLiteral(VTQ_BINARY_DIR), std::move(services));
    window.show();
    process_events_until([] { return false; }, 1500); // the start-up work beside it ends
    emit window.drop_zone->file_dropped(clip);
    if (!process_events_until([&] { return window.btn_convert->isEnabled(); }))
        return 2;

    std::vector<double> window_ms, direct_ms;
    for (int i = 0; i < samples; ++i) {
        bool reported = false;
        QElapsedTimer timer;
        timer.start();
        window.btn_convert->click();
        // The worker's first report, as the window's own handler gets it: queued onto this
        // thread. ffmpeg takes far longer to start than this connection does.
        QObject::connect(
            window.current_worker, &ConversionWorker::progress_update, &app,
            [&reported](auto&&...) { reported = true; }, Qt::QueuedConnection);
        if (!process_events_until([&reported] { return reported; }))
            return 2;
        window_ms.push_back(double(timer.nsecsElapsed()) / 1e6);
        const QStringList command = window.current_worker->_build_ffmpeg_command(window.video_info);
        // Stopped; the cancellation's box is scripted.
        window.converter.stop_conversion();
        if (!process_events_until([&] { return window.btn_convert->isVisible(); }))
            return 2;
        dialogs->shown.clear();
        QStringList direct = command;
        direct.last() = home.filePath(QStringLiteral("direct.mp4"));
        direct_ms.push_back(direct_first_report(direct));
    }
    const double start = median(window_ms);
    std::printf("%d starts of a 10 s 1280x720 clip with libx264, medians:\n", samples);
    std::printf("  Start to first progress report: %6.1f ms (goal < 250 ms)\n", start);
    std::printf("  ffmpeg alone, same command:      %6.1f ms\n", median(direct_ms));
    return start < 250 ? 0 : 1;
}
