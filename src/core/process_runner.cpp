#include "core/process_runner.h"

#include "core/platform/process_platform.h"

#include <algorithm>

#include <QDeadlineTimer>
#include <QProcess>

namespace {

// How often a child whose caller may stop it is looked at.
constexpr int STOP_POLL_MS = 20;

enum class Wait { Finished, TimedOut, Stopped };

// The last `limit` bytes of a channel. Cut once it holds twice that, so that keeping the tail of
// a long flood costs a copy now and then, not one per read.
class OutputTail {
public:
    explicit OutputTail(qint64 limit) : limit_(limit) {}
    void append(const QByteArray& more) {
        bytes_ += more;
        if (bytes_.size() > 2 * limit_)
            cut();
    }
    QByteArray take() {
        if (bytes_.size() > limit_)
            cut();
        return std::move(bytes_);
    }
    bool was_cut() const { return cut_ || bytes_.size() > limit_; }

private:
    void cut() {
        bytes_.remove(0, bytes_.size() - limit_);
        cut_ = true;
    }
    qint64 limit_;
    QByteArray bytes_;
    bool cut_ = false;
};

// Waits for the child to end within the time limit, watching the stop flag when there is one,
// and keeps the tail of its output as it comes, so that QProcess never holds more than a read's
// worth.
Wait wait_for_child(QProcess& process, const ProcessOptions& options, OutputTail& out,
                    OutputTail& err) {
    const auto drain = [&] {
        out.append(process.readAllStandardOutput());
        if (!options.merge_channels) // QProcess warns when asked for a channel it merged
            err.append(process.readAllStandardError());
    };
    const QDeadlineTimer deadline(options.timeout_ms < 0 ? QDeadlineTimer::Forever
                                                         : QDeadlineTimer(options.timeout_ms));
    while (!(options.stop && *options.stop)) {
        const qint64 left = deadline.remainingTime(); // -1: no limit
        if (left == 0)
            return Wait::TimedOut;
        const int slice = left < 0 ? STOP_POLL_MS : int(std::min<qint64>(left, STOP_POLL_MS));
        process.waitForReadyRead(slice);
        drain();
        if (process.state() == QProcess::NotRunning) {
            process.waitForFinished(-1);
            drain();
            return Wait::Finished;
        }
    }
    return Wait::Stopped;
}

} // namespace

ProcessResult run_process(const QString& program, const QStringList& arguments,
                          const ProcessOptions& options) {
    ProcessResult result;
    QProcess process;
    platform::ChildHandle child;
    if (!start_process(process, program, arguments, options, child)) {
        result.error_description = process.errorString();
        return result;
    }
    result.started = true;
    OutputTail out(options.max_output_bytes);
    OutputTail err(options.max_output_bytes);
    const Wait end = wait_for_child(process, options, out, err);
    if (end != Wait::Finished) {
        process.kill();
        process.waitForFinished(-1);
        result.timed_out = end == Wait::TimedOut;
        result.stopped = end == Wait::Stopped;
        result.error_description =
            result.timed_out ? QStringLiteral("timed out after %1 ms").arg(options.timeout_ms)
                             : QStringLiteral("stopped");
    }
    result.crashed = end == Wait::Finished && process.exitStatus() == QProcess::CrashExit;
    result.exit_code = process.exitCode();
    result.output_cut = out.was_cut() || err.was_cut();
    result.standard_output = QString::fromLocal8Bit(out.take());
    result.standard_error = QString::fromLocal8Bit(err.take());
    if (result.crashed)
        result.error_description = process.errorString();
    return result;
}

bool start_process(QProcess& process, const QString& program, const QStringList& arguments,
                   const ProcessOptions& options, platform::ChildHandle& child) {
    process.setProcessChannelMode(options.merge_channels ? QProcess::MergedChannels
                                                         : QProcess::SeparateChannels);
    if (!options.command_input)
        process.setStandardInputFile(QProcess::nullDevice());
    platform::prepare_child(process, options.lowest_priority ? platform::ChildPriority::Lowest
                                                             : platform::ChildPriority::Normal);
    process.start(program, arguments,
                  options.command_input ? QIODevice::ReadWrite : QIODevice::ReadOnly);
    if (!process.waitForStarted(-1))
        return false;
    child = platform::adopt_child(process);
    return true;
}

QStringList split_lines(const QString& text) {
    LineSplitter splitter;
    QStringList lines = splitter.feed(text);
    lines += splitter.finish();
    return lines;
}

QStringList LineSplitter::feed(const QString& chunk) {
    QStringList lines;
    for (const QChar c : chunk) {
        if (pending_cr_) {
            pending_cr_ = false;
            if (c == u'\n')
                continue; // the LF of a CR LF pair: the line has already ended
        }
        if (c == u'\n' || c == u'\r') {
            lines.append(pending_.right(LONGEST_LINE));
            pending_.clear();
            pending_cr_ = c == u'\r';
        } else {
            pending_.append(c);
            if (pending_.size() > 2 * LONGEST_LINE) // cut now and then, not at every character
                pending_.remove(0, pending_.size() - LONGEST_LINE);
        }
    }
    return lines;
}

QStringList LineSplitter::finish() {
    QStringList lines;
    if (!pending_.isEmpty())
        lines.append(pending_.right(LONGEST_LINE));
    pending_.clear();
    pending_cr_ = false;
    return lines;
}

QString ffmpeg_file_argument(const QString& path) {
    return QStringLiteral("file:") + path;
}
