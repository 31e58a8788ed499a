#include "core/process_runner.h"

#include "core/platform/process_platform.h"

#include <algorithm>

#include <QDeadlineTimer>
#include <QProcess>

namespace {

// How often a child whose caller may stop it is looked at.
constexpr int STOP_POLL_MS = 20;

enum class Wait { Finished, TimedOut, Stopped };

// Waits for the child to end within the time limit, watching the stop flag when there is one.
Wait wait_for_child(QProcess& process, const ProcessOptions& options) {
    if (options.stop == nullptr)
        return process.waitForFinished(options.timeout_ms) ? Wait::Finished : Wait::TimedOut;
    const QDeadlineTimer deadline(options.timeout_ms < 0 ? QDeadlineTimer::Forever
                                                         : QDeadlineTimer(options.timeout_ms));
    while (!*options.stop) {
        const qint64 left = deadline.remainingTime(); // -1: no limit
        if (left == 0)
            return Wait::TimedOut;
        const int slice = left < 0 ? STOP_POLL_MS : int(std::min<qint64>(left, STOP_POLL_MS));
        if (process.waitForFinished(slice) || process.state() == QProcess::NotRunning)
            return Wait::Finished;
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
    const Wait end = wait_for_child(process, options);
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
    result.standard_output = QString::fromLocal8Bit(process.readAllStandardOutput());
    if (!options.merge_channels) // QProcess warns when asked for a channel it merged
        result.standard_error = QString::fromLocal8Bit(process.readAllStandardError());
    if (result.crashed)
        result.error_description = process.errorString();
    return result;
}

bool start_process(QProcess& process, const QString& program, const QStringList& arguments,
                   const ProcessOptions& options, platform::ChildHandle& child) {
    process.setProcessChannelMode(options.merge_channels ? QProcess::MergedChannels
                                                         : QProcess::SeparateChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    platform::prepare_child(process, options.lowest_priority ? platform::ChildPriority::Lowest
                                                             : platform::ChildPriority::Normal);
    process.start(program, arguments, QIODevice::ReadOnly);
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
            lines.append(pending_);
            pending_.clear();
            pending_cr_ = c == u'\r';
        } else {
            pending_.append(c);
        }
    }
    return lines;
}

QStringList LineSplitter::finish() {
    QStringList lines;
    if (!pending_.isEmpty())
        lines.append(pending_);
    pending_.clear();
    pending_cr_ = false;
    return lines;
}

QString ffmpeg_file_argument(const QString& path) {
    return QStringLiteral("file:") + path;
}
