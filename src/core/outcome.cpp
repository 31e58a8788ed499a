/*
 * Works out why a run failed from the lines it printed, and words the result for the log. One
 * table ties each cause to its name and, where output can reveal it, to a pattern; its order
 * decides which cause wins when several match. fail_from_output() stores the recognised cause, the
 * codec and the end of the output in an Outcome, from which log_text() later builds a French
 * message.
 */
#include "core/outcome.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

// One row per cause: its name, and the pattern of the output line that shows it (none for the
// causes the engine knows without reading any output). A pattern's first capture, when it has
// one, is the codec the line names. Rows are in order of precedence: a full disk also makes a
// write fail; a graphics device that cannot open makes ffmpeg say "Operation not permitted" and
// the encoder's opening fail.
struct CauseRow {
    FailureCause cause;
    const char* name;
    const char* pattern;
};

// Moving a row changes which cause is reported. Groups that do not capture a codec are written
// (?:...), as in the hardware row: a plain group there would make named_codec() return "nvenc" as
// if it were a codec.
const CauseRow CAUSES[] = {
    {FailureCause::Unrecognised, "unrecognised", nullptr},
    {FailureCause::ProgramNotStarted, "program_not_started", nullptr},
    {FailureCause::ProbeTimedOut, "probe_timed_out", nullptr},
    {FailureCause::InputMissing, "input_missing", nullptr},
    {FailureCause::InputNotRegular, "input_not_regular", nullptr},
    {FailureCause::OutputNotReplaceable, "output_not_replaceable", nullptr},
    {FailureCause::OutputNotWritten, "output_not_written", nullptr},
    {FailureCause::DiskFull, "disk_full", R"(No space left on device|Disk quota exceeded)"},
    {FailureCause::NameTooLong, "name_too_long", R"(File name too long|Filename too long)"},
    {FailureCause::HardwareEncoderFailed, "hardware_encoder_failed",
     R"(\[\w+_(?:nvenc|qsv|amf|vaapi|videotoolbox) @|\[AVHWDeviceContext @|Cannot load (?:libcuda|nvcuda|nvEncodeAPI)|No NVENC capable devices|Device creation failed)"},
    {FailureCause::FolderNotWritable, "folder_not_writable",
     R"(Permission denied|Read-only file system)"},
    {FailureCause::PictureTooLarge, "picture_too_large",
     R"(dimensions too large|Picture size \d+x\d+ is invalid|Picture size \d+x\d+ is too large)"},
    {FailureCause::EncoderMissing, "encoder_missing",
     R"(Unknown encoder '([^']*)'|Encoder \(codec (\w+)\) not found|Encoder not found)"},
    {FailureCause::UndecodableSource, "undecodable_source",
     R"(Decoder \(codec (\w+)\) not found|no decoder found for:? *(\w+)?)"},
    {FailureCause::DamagedSource, "damaged_source",
     R"(Invalid data found when processing input|moov atom not found|error reading header|Invalid NAL unit|corrupt)"},
    {FailureCause::EmptyOutput, "empty_output", R"(Output file is empty)"},
};

struct CompiledRow {
    FailureCause cause;
    QRegularExpression pattern;
};

// Compiles the patterns once, on the first call, and keeps the order of CAUSES, on which
// recognise_cause() relies. Rows without a pattern are left out, so they can never be recognised
// from output.
const std::vector<CompiledRow>& compiled_rows() {
    static const std::vector<CompiledRow> rows = [] {
        std::vector<CompiledRow> compiled;
        for (const CauseRow& row : CAUSES)
            if (row.pattern)
                compiled.push_back(
                    {row.cause, QRegularExpression(QString::fromLatin1(row.pattern),
                                                   QRegularExpression::CaseInsensitiveOption)});
        return compiled;
    }();
    return rows;
}

// The first non-empty capture: the codec a line names. ffmpeg says "codec none" for a stream
// whose codec it does not know at all, which names nothing.
QString named_codec(const QRegularExpressionMatch& match) {
    // Group 0 is the whole match, so the search starts at 1. With alternatives the filled group
    // need not be the first: "Encoder (codec av1) not found" leaves group 1 empty and puts "av1"
    // in group 2. A pattern without captures skips the loop.
    for (int group = 1; group <= match.lastCapturedIndex(); ++group) {
        const QString codec = match.captured(group);
        if (!codec.isEmpty())
            return codec == QLatin1String("none") ? QString() : codec;
    }
    return {};
}

} // namespace

bool output_write_failed(const QStringList& lines) {
    // The two literals join into one pattern; the bar that ends the first keeps its last
    // alternative apart from the next. Unlike the patterns of the table, this one respects case.
    static const QRegularExpression write_error(
        QStringLiteral(R"(Error writing trailer|Error closing file|av_interleaved_write_frame\(\)|)"
                       R"(Error muxing a packet|Error submitting a packet to the muxer)"));
    return std::any_of(lines.begin(), lines.end(),
                       [](const QString& line) { return write_error.match(line).hasMatch(); });
}

RecognisedCause recognise_cause(const QStringList& lines) {
    // Causes form the outer loop, so precedence beats position in the output: if "Invalid data
    // found when processing input" comes first and "No space left on device" later, the result is
    // still DiskFull. Swapping the loops would let the earliest line win.
    for (const CompiledRow& row : compiled_rows())
        for (const QString& line : lines) {
            const QRegularExpressionMatch match = row.pattern.match(line);
            if (match.hasMatch())
                return {row.cause, named_codec(match)};
        }
    return {};
}

// Leaves output_path and detail as they were. The cause is sought in all the lines, not just in
// the ones kept.
void fail_from_output(Outcome& outcome, const QStringList& lines, std::optional<int> exit_status) {
    outcome.code = OutcomeCode::Failed;
    const RecognisedCause recognised = recognise_cause(lines);
    outcome.cause = recognised.cause;
    outcome.codec = recognised.codec;
    outcome.exit_status = exit_status;
    // With fewer lines than LAST_LINES_KEPT the difference is negative; raising it to 0 keeps them
    // all.
    outcome.last_lines = lines.mid(std::max<qsizetype>(0, lines.size() - Outcome::LAST_LINES_KEPT));
}

// The final return serves a cause that has no row in the table.
QString cause_name(FailureCause cause) {
    for (const CauseRow& row : CAUSES)
        if (row.cause == cause)
            return QString::fromLatin1(row.name);
    return QStringLiteral("unrecognised");
}

// Follows table order and includes the causes without a pattern.
std::vector<FailureCause> all_causes() {
    std::vector<FailureCause> causes;
    for (const CauseRow& row : CAUSES)
        causes.push_back(row.cause);
    return causes;
}

// The order of the tests matters: a stop hides everything else, and the two output causes come
// before the exit status because their messages name the path. The status is tested for presence,
// not for being non-zero, so a stored 0 is reported as code 0.
QString log_text(const Outcome& outcome) {
    if (outcome.stopped())
        return QStringLiteral("Conversion annulée");
    QString text;
    if (outcome.cause == FailureCause::OutputNotReplaceable)
        text = QStringLiteral("La sortie n'est pas un fichier ordinaire : ") + outcome.output_path;
    else if (outcome.cause == FailureCause::OutputNotWritten)
        text = QStringLiteral("Impossible d'écrire ") + outcome.output_path +
               QStringLiteral(" : ") + outcome.detail;
    else if (outcome.exit_status)
        text = QStringLiteral("FFmpeg a retourné le code %1.").arg(*outcome.exit_status);
    else
        text = outcome.detail;
    // Added after whichever message was chosen, but never after a stop, which has already
    // returned.
    if (!outcome.last_lines.isEmpty())
        text += QStringLiteral("\nDernières lignes de sortie :\n") + outcome.last_lines.join(u'\n');
    return text;
}
