/*
 * Turns numbers into text for display: the engine formats them with a decimal point, and
 * with_separator() swaps that point for the language's own.
 */
#include "ui/number_text.h"

#include "core/analyzer.h"
#include "core/numbers.h"
#include "utils/translations.h"

namespace {

// The engine's texts have a decimal point; the window's language may want a comma.
QString with_separator(const TranslationManager& tr, QString text) {
    // Replaces every point, so the text passed in must hold none but the decimal one.
    return text.replace(u'.', tr(QStringLiteral("decimal_separator")));
}

} // namespace

QString decimal_text(const TranslationManager& tr, double value, int decimals) {
    return with_separator(tr, fixed_decimals(value, decimals));
}

QString size_text(const TranslationManager& tr, double size_bytes) {
    const VideoAnalyzer::ScaledSize scaled = VideoAnalyzer::scale_size(size_bytes);
    // The unit is translated too: "MB" looks up size_unit_mb, so each unit that scale_size() gives
    // needs such a key.
    return decimal_text(tr, scaled.value, 2) + u' ' +
           tr(QStringLiteral("size_unit_") + QString(scaled.unit).toLower());
}

QString bitrate_text(const TranslationManager& tr, double bitrate_bps) {
    return with_separator(tr, VideoAnalyzer::format_bitrate(bitrate_bps));
}
