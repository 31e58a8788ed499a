#pragma once

#include "core/analyzer.h"
#include "core/outcome.h"
#include "core/platform/paths_platform.h"
#include "core/platform/process_platform.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

// The options of one conversion, as the controller fills them. An absent field falls back to
// the worker's default (see _build_ffmpeg_command).
struct ConversionParams {
    std::optional<QString> encoder;     // ffmpeg video encoder, e.g. "libx264", "h264_nvenc"
    std::optional<QString> audio_codec; // ffmpeg audio encoder, e.g. "aac", "libopus"
    std::optional<int> video_bitrate;   // kbps
    std::optional<int> audio_bitrate;   // kbps
    std::optional<QString> resolution;  // "auto" or "1280x720"
    std::optional<QString> frame_rate;  // "auto" or frames per second
    std::optional<bool> use_gpu;        // the encoder is a hardware encoder
    std::optional<bool> gpu_requested;  // the user allowed the graphics processor (not read)
    std::optional<int> threads;         // 0: let ffmpeg decide
    std::optional<QString> preset;      // libx264 preset
    std::optional<double> duration;     // input duration in seconds, 0 when unknown
    // The window's probe of the input: the run reuses it while the file is unchanged.
    std::optional<MediaInfo> source_probe;
};

// One progress report: how far the run is (0 to 99; the end of a successful run is its
// outcome), the wall-clock seconds it still needs and ffmpeg's speed, the last two absent
// until they are known.
struct ProgressReport {
    int percent = 0;
    std::optional<double> time_remaining; // seconds
    std::optional<double> speed;          // media seconds per wall-clock second
};
Q_DECLARE_METATYPE(ProgressReport)

// Runs one ffmpeg conversion on a thread of its own and reports through its three signals:
// any number of progress_update, then error_occurred on failure only, then exactly one
// conversion_complete.
class ConversionWorker : public QThread {
    Q_OBJECT

public:
    static constexpr int RECENT_OUTPUT_CAPACITY = Outcome::LAST_LINES_KEPT;

    ConversionWorker(const QString& input_file, const QString& output_file,
                     const ConversionParams& conversion_params,
                     const QString& ffmpeg_path = ffmpeg_tool(), QObject* parent = nullptr);
    ~ConversionWorker() override;

    // Asks the run to end: callable from any thread, at any time; returns at once. Once it has
    // returned, no progress_update follows. (Reports are emitted under the same lock, so a slot
    // connected directly, on the worker's thread, must not call stop(); connect queued.)
    void stop();

    // The command for this run; `source`, the probe of the input, lets it keep the picture's
    // orientation, aspect, colours and subtitles right.
    QStringList _build_ffmpeg_command(const std::optional<MediaInfo>& source = std::nullopt) const;
    // One line of ffmpeg's output; `now`, the wall-clock seconds of the line, defaults to the
    // time since the run's first line.
    std::optional<ProgressReport> _parse_progress(const QString& line, double total_duration,
                                                  std::optional<double> now = std::nullopt);
    ProgressReport _build_progress_info(double current_time, double total_duration) const;
    static QString _format_time(double seconds);

    const QString input_file;
    const QString output_file;
    const ConversionParams conversion_params;
    const QString ffmpeg_path;
    std::atomic<bool> should_stop{false};

signals:
    void progress_update(const ProgressReport& report);
    void conversion_complete(const Outcome& outcome);
    void error_occurred(const Outcome& outcome);

protected:
    void run() override;

private:
    bool _prepare_output(Outcome& outcome);
    std::optional<MediaInfo> _probe_source() const;
    // The source's length in seconds: the caller's figure, else the probe's; 0 when unknown.
    double _source_duration() const;
    void _settle_output(Outcome& outcome) const;
    void _run_child(Outcome& outcome);
    bool _start_child(class QProcess& process);
    void _release_child();
    void _terminate_child();
    void _handle_line(const QString& line, double total_duration);
    void _emit_progress(const ProgressReport& report);
    void _remember(const QString& line);

    // Guards the child's handle and the progress reports, and is only ever held for a moment:
    // installing, terminating and releasing the handle, emitting one report. The start itself
    // runs outside it, so stop() never waits for a child to come up; a stop during the start
    // finds no handle, and the run, seeing the flag once the handle is in place, ends the child.
    // No report can slip out after stop() has returned.
    std::mutex _child_mutex;
    platform::ChildHandle _child; // the running ffmpeg; empty before it starts and once reaped

    // Set by run before the child starts and read on the worker's thread only: the input's
    // probe and the file ffmpeg writes until it is complete.
    std::optional<MediaInfo> _source;
    QString _partial_file;
    // The partial file's folder, held open: the partial goes even if the folder is moved away.
    std::unique_ptr<FolderHandle> _partial_folder;

    // What the progress lines have told so far: the furthest point of the output reached, so
    // that the bar never goes back; whether -progress lines have come, after which the
    // statistics lines (whose time= can disagree) are not read; the (wall, media) seconds of the
    // recent reports and the speed they show.
    double _furthest_time = 0;
    bool _progress_clock_seen = false;
    QElapsedTimer _wall_clock;
    std::deque<std::pair<double, double>> _recent_clock;
    std::optional<double> _speed;
    double _seconds_since_first_report();
    void _measure_speed(double now);
    std::deque<QString> _recent_output;
};
