#pragma once

#include "core/analyzer.h"
#include "core/conversion_worker.h"
#include "core/size_sampling.h"

#include <QDir>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>
#include <optional>
#include <vector>

class QProcess;
class QTemporaryDir;

// What to measure: the input, its probe, and the options Start would hand its worker.
struct SampleJob {
    QString input_file;
    MediaInfo source;
    QString container; // the output's extension, which picks the muxer
    ConversionParams params;
    QString ffmpeg_path = ffmpeg_tool();
    QString ffprobe_path = ffprobe_tool();
};

// Measures the size a conversion will have by encoding samples of the source with the very
// command Start runs, one ffmpeg at a time at the lowest priority, into a temporary folder of its
// own, and ffprobe's packet listing of each. Works through the event loop of the thread it
// lives on, never blocking it for longer than a child takes to start.
//
// A sample that reaches its time limit, or a later one what is left of the processor time (read
// as the child runs), is ended as ffmpeg ends a run on "q", with the file's end written, and
// counts with what it encoded, unless that is too short to tell the rate (see
// extrapolate_output_size).
//
// A measurement ends with exactly one of measured or not_measured, unless cancelled first;
// cancel() (also called by start() and the destructor) ends the child at once, waits for it to
// go and removes the folder, and nothing is reported afterwards.
class SizeSampler : public QObject {
    Q_OBJECT

public:
    explicit SizeSampler(QObject* parent = nullptr);
    ~SizeSampler() override;

    void start(const SampleJob& job);
    void cancel();
    bool is_running() const { return _job.has_value(); }
    // The folder the samples go to while a measurement runs; empty otherwise.
    QString temporary_folder() const;
    // Takes every second of source sampled to cost `seconds` of wall and of CPU time instead of
    // timing the children, and ends no sample by the clock: where the samples go then no longer
    // depends on how busy the machine is. For tests.
    void set_fixed_cost(double seconds) { _fixed_cost = seconds; }
    // Whether the children run at the lowest priority (the default), so that a measurement never
    // slows the user's own work. A test that waits for a figure on a machine kept busy by other
    // tests turns it off: a child at the lowest priority may then get no processor for minutes.
    void set_lowest_priority(bool lowest) { _lowest_priority = lowest; }
    // How long the first sample may take before it is ended. For tests.
    void set_first_sample_time_limit(int milliseconds) { _first_time_limit_ms = milliseconds; }

    // A new folder for samples under `parent`, named with this process's id
    // ("vantorq-sample-<pid>-XXXXXX"), so that a later start can tell it from one in use.
    static std::unique_ptr<QTemporaryDir> make_folder(const QString& parent = QDir::tempPath());
    // Removes the sample folders under `parent` that a killed program left: those whose id is
    // no running process's (not only the program samples: a tool or a test may, at the same
    // time). Links are left alone. Returns how many went.
    static int remove_stale_folders(const QString& parent = QDir::tempPath());

signals:
    void measured(const SizeMeasurement& measurement);
    // No sample could be encoded or read: no ffmpeg, a source it cannot read, a budget too
    // small for even one sample.
    void not_measured();

private:
    // Finds a keyframe near a picture's window, then encodes it.
    void _encode(const SampleWindow& window);
    void _on_keyframe_listed(const SampleWindow& planned);
    void _encode_window(const SampleWindow& window);
    // Asks ffmpeg to end the sample where it is; a child that has not ended after
    // STOP_GRACE_MS is killed, and the measurement ends with the samples it has.
    void _stop_encoding();
    void _watch_cpu();
    void _on_encoded();
    void _on_listed();
    void _next_or_finish();
    void _finish();
    // `merged`: standard error joins standard output, where ffmpeg's last lines are kept;
    // `takes_commands`: its standard input is a pipe, for the "q" that ends it.
    bool _start_child(const QString& program, const QStringList& arguments, bool merged,
                      bool takes_commands = false);
    void _end_child();
    QString _sample_path() const;

    std::optional<SampleJob> _job;
    std::unique_ptr<QTemporaryDir> _folder;
    std::unique_ptr<QProcess> _child;
    QTimer _time_limit; // ends a sample that outruns the budget, then one that does not stop
    QTimer _cpu_watch;  // reads the encoding child's processor time
    QElapsedTimer _clock;
    QString _child_output;
    std::vector<SampleWindow> _pending;
    std::vector<SampleMeasure> _samples;
    SampleMeasure _current;
    OutputModel _model; // the encoder's and the container's
    SampleBudget _budget;
    double _spent_wall = 0;
    double _spent_cpu = 0;
    std::optional<double> _fixed_cost;
    int _first_time_limit_ms;
    bool _lowest_priority = true;
};
