#pragma once

#include "core/analyzer.h"
#include "core/background_tasks.h"
#include "core/conversion_worker.h"
#include "core/image_conversion_job.h"
#include "core/outcome.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <set>

class ConversionQueue;
class MainWindow;

// Runs the files of the queue one after another with the options the window shows, each named
// as a single file would be: probing the videos' durations beforehand (one at a time, off the
// interface thread), asking once what to do with outputs that exist, moving on past a failure,
// and ending with a summary that offers the output folder.
class BatchRun : public QObject {
public:
    // What to do with the outputs that already exist, asked once for the whole batch.
    enum class Existing { Replace, KeepBoth, Skip };

    BatchRun(MainWindow& window, ConversionQueue& queue);
    ~BatchRun() override;

    // Probes the durations of the videos listed and not probed yet.
    void probe_durations();
    // Forgets the probes under way and done (the list was cleared or the mode changed).
    void forget_probes();

    bool is_running() const { return _running; }
    // Asks about existing outputs, then runs every waiting file into `output_folder`.
    void start(const QString& output_folder);
    // The Stop button: stop this file and go on, stop all, or continue.
    void ask_stop();
    // The window closes: nothing more starts, the file under way is stopped.
    void abandon();

private:
    void _next();
    // Starts the row, already marked converting, writing `output`.
    void _run_video(int row, const QString& output);
    void _run_image(int row, const QString& output, const QString& target);
    // The output a row is named to, as for a single file; empty when no format is chosen.
    QString _planned_output(int row) const;
    // The output a row is written to, by the batch's answer about existing files; empty: the
    // row is skipped.
    QString _chosen_output(int row) const;
    void _on_progress(int row, const ProgressReport& report);
    void _on_video_done(int row, const Outcome& outcome);
    void _on_image_done(int row, const QString& output, const ImageConversionJob::Outcome& done);
    void _ended(int row);
    void _show_overall();
    void _finish();

    MainWindow& _window;
    ConversionQueue& _queue;
    std::unique_ptr<BackgroundTasks> _probe_tasks;
    std::set<QString> _probing;
    std::map<QString, MediaInfo> _probes; // by path
    // Numbers the batches: the reports of an abandoned one reach nothing.
    quint64 _serial = 0;
    bool _running = false;
    bool _stop_all = false;
    QString _output_folder;
    Existing _existing = Existing::Replace;
    std::set<QString> _written; // the outputs of this batch, which no later file replaces
    QElapsedTimer _clock;       // since the batch started
    double _media_seconds_done = 0;
};
