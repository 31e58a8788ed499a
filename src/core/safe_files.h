#pragma once

#include <QIODevice>
#include <QSaveFile>
#include <QString>

// Readers and writers of the user's files accept regular files only: a pipe blocks a reader for
// ever, a device like the zero one never ends, and renaming a new file over a device node or a
// folder would replace it. Links are followed everywhere.

// What a path names once links are followed.
enum class PathKind { Missing, RegularFile, Directory, Special };

PathKind path_kind(const QString& path);

bool is_regular_file(const QString& path);

// The reason to refuse a path of that kind, worded like the system's own errors; empty for a
// regular file and for a missing one (whose reader or writer reports it).
QString refusal_reason(PathKind kind);

// Writes a file through a temporary one renamed over the target only when every byte reached
// it, so that a kill, a full disk or a failed flush leave the previous file as it was. Refuses a
// target that exists and is not a regular file; a link to a regular file replaces that file.
//
// Usable as a sequential device (an image encoder can stream into it); the first write that
// falls short ends the file: later writes fail and commit() cancels it.
class AtomicFileWriter : public QIODevice {
public:
    explicit AtomicFileWriter(const QString& path);
    ~AtomicFileWriter() override;

    // Creates the temporary file; false with errorString() set when that fails or the target is
    // refused.
    bool begin();
    // Puts the file in place; false with errorString() set, and nothing changed at the target,
    // when a write fell short or the file could not be flushed or renamed.
    bool commit();
    // Drops the temporary file, leaving the target as it was.
    void cancel();

    // A write fell short or the target was refused; errorString() tells why.
    bool has_failed() const { return failed_; }

    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 max_size) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    bool flush_buffer();
    bool fail(const QString& reason);

    QSaveFile file_;
    QByteArray buffer_;
    bool failed_ = false;
};
