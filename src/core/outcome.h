#pragma once

#include <QMetaType>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// How a conversion or a probe ended, as facts: the window words them in the user's language, the
// error log in its own.

enum class OutcomeCode { Succeeded, Stopped, Failed };

// Why a run or a probe failed. Most are recognised from what the program printed (see
// recognise_cause); the others the engine knows itself. Each cause has one row in the table of
// outcome.cpp, which gives its name; the window's text for it is the catalogue key
// "cause_" + that name.
enum class FailureCause {
    Unrecognised,          // none of the others: the details hold the program's last lines
    ProgramNotStarted,     // ffmpeg or ffprobe could not be started (missing, not executable)
    ProbeTimedOut,         // ffprobe gave no answer within its time limit
    InputMissing,          // the input file is gone
    InputNotRegular,       // a folder, pipe or device stands where the input should be
    OutputNotReplaceable,  // a folder, link or device stands where the output goes
    OutputNotWritten,      // the finished file could not be put in its place
    DiskFull,              // "No space left on device"
    FolderNotWritable,     // "Permission denied", "Read-only file system"
    NameTooLong,           // "File name too long"
    HardwareEncoderFailed, // the graphics encoder or device could not be opened
    PictureTooLarge,       // "dimensions too large for MPEG-4"
    EncoderMissing,        // "Unknown encoder 'libfoo'"
    UndecodableSource,     // "Decoder (codec none) not found"
    DamagedSource,         // "Invalid data found when processing input", "moov atom not found"
    EmptyOutput,           // "Output file is empty": ffmpeg wrote a file without any stream
};

struct Outcome {
    static constexpr int LAST_LINES_KEPT = 50;

    OutcomeCode code = OutcomeCode::Succeeded;
    FailureCause cause = FailureCause::Unrecognised; // read only when code is Failed
    std::optional<int> exit_status;                  // the program's status; negative for a crash
    QString input_path;
    QString output_path;
    QString codec;          // the codec a cause names; empty when the program gave none
    QString detail;         // the system's own words for a failure no program printed
    QStringList last_lines; // the program's last lines of output, at most LAST_LINES_KEPT
    // A success whose output is more than 5 % shorter than the source, which then seems damaged:
    // the seconds converted and the source's. Absent for a complete output.
    std::optional<double> converted_seconds;
    double source_seconds = 0;

    bool succeeded() const { return code == OutcomeCode::Succeeded; }
    bool stopped() const { return code == OutcomeCode::Stopped; }
    bool failed() const { return code == OutcomeCode::Failed; }
};
Q_DECLARE_METATYPE(Outcome)

struct RecognisedCause {
    FailureCause cause = FailureCause::Unrecognised;
    QString codec; // for the causes that name one; empty when the line names none
};

// The cause that ffmpeg's or ffprobe's output lines show, by the first row of the cause table
// that one of the lines matches (the rows are in order of precedence).
RecognisedCause recognise_cause(const QStringList& lines);

// Whether ffmpeg's lines tell that writing the output failed. ffmpeg 5.1 still exits with 0
// when the disk fills up as it writes the file's end, having said so.
bool output_write_failed(const QStringList& lines);

// Marks `outcome` failed, with the program's status and the cause recognised from its output
// `lines`, of which it keeps the last ones.
void fail_from_output(Outcome& outcome, const QStringList& lines, std::optional<int> exit_status);

// The cause's name, as in "disk_full"; stable, for the catalogue's keys.
QString cause_name(FailureCause cause);

// Every cause, in the table's order.
std::vector<FailureCause> all_causes();

// The error log's line for an outcome that is not a success, in the log's language (French):
// the program's status and its last lines, or the engine's own sentence.
QString log_text(const Outcome& outcome);
