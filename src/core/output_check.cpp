/*
 * Asks ffprobe for a finished output's stream count and duration, then corrects the conversion's
 * outcome from the answer. check_written_output searches ffmpeg's own lines first, so an output
 * they already call empty costs no probe; otherwise it goes through read_written_output. The
 * outcome is changed in place, and stays as the caller passed it when the probe is stopped or
 * cannot finish.
 */
#include "core/output_check.h"

#include "core/json_reading.h"
#include "core/numbers.h"
#include "core/process_runner.h"

#include <algorithm>
#include <cmath>

using json = nlohmann::ordered_json;

namespace {

constexpr int kCheckTimeLimitMs = 30000;
// Audio priming and the last frame's length make a good output a little shorter or longer.
constexpr double kShortestComplete = 0.95;

} // namespace

WrittenOutput read_written_output(const QString& ffprobe, const QString& path,
                                  const std::atomic<bool>* stop) {
    ProcessOptions options;
    options.timeout_ms = kCheckTimeLimitMs;
    options.stop = stop;
    const ProcessResult probe =
        run_process(ffprobe,
                    {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-print_format"),
                     QStringLiteral("json"), QStringLiteral("-show_entries"),
                     QStringLiteral("format=duration:stream=index"), ffmpeg_file_argument(path)},
                    options);
    WrittenOutput output;
    // Set before the early return: a probe that ran to its end without succeeding is checked but
    // not readable, which the caller takes as an empty output.
    output.checked = probe.started && !probe.timed_out && !probe.stopped && !probe.crashed;
    if (!probe.succeeded())
        return output;
    try {
        const json document = parse_json_bounded(probe.standard_output.toStdString());
        const json streams = document.value("streams", json::array());
        output.streams = streams.is_array() ? static_cast<int>(streams.size()) : 0;
        const json format = document.value("format", json::object());
        // A duration that is absent, not a JSON string or not a number leaves 0; the file still
        // counts as readable.
        if (format.is_object() && format.contains("duration") && format["duration"].is_string())
            output.duration =
                parse_decimal(QString::fromStdString(format["duration"].get<std::string>()))
                    .value_or(0.0);
        output.readable = true;
    } catch (const std::exception&) {
        output.readable = false;
    }
    return output;
}

void check_written_output(Outcome& outcome, const QStringList& ffmpeg_lines, const QString& ffprobe,
                          const QString& path, double source_seconds,
                          const std::atomic<bool>* stop) {
    const auto fail_empty = [&] {
        // The order matters: fail_from_output sets the cause it recognises in the lines, which is
        // then replaced.
        fail_from_output(outcome, ffmpeg_lines, 0);
        outcome.cause = FailureCause::EmptyOutput;
    };
    // Line by line: a line showing another cause first must not hide this one.
    const bool said_empty =
        std::any_of(ffmpeg_lines.begin(), ffmpeg_lines.end(), [](const QString& line) {
            return recognise_cause({line}).cause == FailureCause::EmptyOutput;
        });
    if (said_empty)
        return fail_empty();
    const WrittenOutput output = read_written_output(ffprobe, path, stop);
    if (!output.checked)
        return; // no ffprobe to ask: ffmpeg's own word stands
    if (!output.readable || output.streams == 0)
        return fail_empty();
    // For a 100 s source the limit is 95 s: 94 s is recorded as short, 96 s passes. A source
    // length of 0 skips the comparison.
    const bool short_output = source_seconds > 0 && std::isfinite(output.duration) &&
                              output.duration < source_seconds * kShortestComplete;
    if (short_output) {
        outcome.converted_seconds = output.duration;
        outcome.source_seconds = source_seconds;
    }
}
