// The reader of ffmpeg's progress lines on arbitrary output. The first four bytes choose the
// probed duration (in milliseconds, 0 for unknown); the rest is ffmpeg's merged output, read
// line by line as the worker reads it. Reports must stay within the progress bar's range and
// only ffmpeg's end line may say 100.
#include "core/conversion_worker.h"
#include "core/process_runner.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    uint32_t milliseconds = 0;
    const size_t header = std::min(size, sizeof milliseconds);
    std::memcpy(&milliseconds, data, header);
    const double total_duration = milliseconds / 1000.0;
    const QString output = QString::fromUtf8(reinterpret_cast<const char*>(data + header),
                                             static_cast<qsizetype>(size - header));

    ConversionWorker worker(QStringLiteral("in.mp4"), QStringLiteral("out.mp4"), {});
    for (const QString& line : split_lines(output)) {
        const std::optional<ProgressReport> report = worker._parse_progress(line, total_duration);
        if (!report)
            continue;
        const bool end = line.trimmed().startsWith(QStringLiteral("progress=end"));
        if (report->percent > (end ? 100 : 99) || report->time_remaining.isEmpty())
            std::abort();
    }
    return 0;
}
