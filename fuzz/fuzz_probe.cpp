// The reader of ffprobe's JSON on arbitrary output, followed by what the window does with the
// record: the display formatters, the presets and one size estimate. A document it cannot use
// must end in an exception (the probe's diagnostic), never in a crash or undefined behaviour.
#include "core/analyzer.h"
#include "core/json_reading.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString output =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        // Read as analyze_video reads ffprobe's output.
        const auto document = parse_json_bounded(output.toStdString());
        const MediaInfo info =
            VideoAnalyzer::_parse_video_info(document, QStringLiteral("in.mp4"), 1 << 20);
        VideoAnalyzer::format_duration(info.duration);
        VideoAnalyzer::format_bitrate(static_cast<double>(info.bitrate));
        VideoAnalyzer::suggest_quality_presets(info);
        VideoAnalyzer::estimate_output_size(info, 0, 0);
    } catch (const std::exception&) {
    }
    return 0;
}
