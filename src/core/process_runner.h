#pragma once

#include <QString>
#include <QStringList>

#include <atomic>

// The one way the engine launches a helper program (ffmpeg, ffprobe, wmic): an argument list,
// never a shell; an optional time limit after which the child is killed; output decoded as text
// in the system's default encoding. Every child opens no console window on Windows and dies with
// the program (platform::prepare_child).

struct ProcessOptions {
    int timeout_ms = -1;         // -1: no limit
    bool merge_channels = false; // standard error appended to standard output, as one stream
    // When set, the child is killed as soon as the flag reads true (a caller that no longer
    // wants the answer); run_process then reports it as stopped.
    const std::atomic<bool>* stop = nullptr;
    bool lowest_priority = false; // for work that must never slow the user's own
    // Standard input is a pipe the caller writes to (ffmpeg ends a run on "q" there, writing the
    // file's end as at the end of the input) instead of the null device. start_process only.
    bool command_input = false;
    // Of each channel, only the last this many bytes are kept: a child that floods its output
    // costs no more memory than that.
    qint64 max_output_bytes = 16 * 1024 * 1024;
};

struct ProcessResult {
    bool started = false;   // the program could be launched
    bool timed_out = false; // it outlived its limit and was killed
    bool crashed = false;   // it ended on a signal
    bool stopped = false;   // killed because the caller's stop flag was raised
    int exit_code = -1;
    QString standard_output; // the merged stream when merge_channels is set
    QString standard_error;
    bool output_cut = false;   // a channel gave more than max_output_bytes; its start is lost
    QString error_description; // the launcher's words when the invocation failed

    bool succeeded() const {
        return started && !timed_out && !crashed && !stopped && exit_code == 0;
    }
};

ProcessResult run_process(const QString& program, const QStringList& arguments,
                          const ProcessOptions& options = {});

class QProcess;
namespace platform {
class ChildHandle;
}

// Starts a child the way run_process does (channels as asked, standard input from the null
// device unless it takes commands, tied to the program) for a caller that reads its output as it
// comes; `child` then names it for terminating. Returns false when it cannot start;
// process.errorString() then holds the launcher's words.
bool start_process(QProcess& process, const QString& program, const QStringList& arguments,
                   const ProcessOptions& options, platform::ChildHandle& child);

// Splits text at LF, CR and CR LF alike; a final line without an end is kept, an empty tail is
// not.
QStringList split_lines(const QString& text);

// Cuts a stream of text into lines as it arrives, with the same line ends as split_lines. A CR at
// the end of a chunk is held back until the next chunk shows whether an LF follows.
class LineSplitter {
public:
    QStringList feed(const QString& chunk);
    // The last, unterminated line, if any; the splitter is empty afterwards.
    QStringList finish();

    // A line longer than this keeps only its end: a child writing without line ends costs no
    // more than that.
    static constexpr qsizetype LONGEST_LINE = 4096;

private:
    QString pending_;
    bool pending_cr_ = false;
};

// A path handed to ffmpeg or ffprobe as a plain file: without the prefix, a name that begins
// with a dash reads as an option and one holding a colon ("concat:a|b.mp4") as a protocol.
QString ffmpeg_file_argument(const QString& path);
