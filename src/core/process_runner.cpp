#include "core/process_runner.h"

#include "core/platform/process_platform.h"

#include <QProcess>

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
    if (!process.waitForFinished(options.timeout_ms)) {
        process.kill();
        process.waitForFinished(-1);
        result.timed_out = true;
        result.error_description = QStringLiteral("timed out after %1 ms").arg(options.timeout_ms);
    }
    result.crashed = !result.timed_out && process.exitStatus() == QProcess::CrashExit;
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
