#include "core/safe_files.h"

#include <QFileInfo>

namespace {

// Encoders write in small pieces; gathering them spares a system call for each.
constexpr qint64 kBufferSize = 256 * 1024;

} // namespace

PathKind path_kind(const QString& path) {
    const QFileInfo info(path); // follows links; a dangling one names nothing
    if (!info.exists())
        return PathKind::Missing;
    if (info.isFile())
        return PathKind::RegularFile;
    return info.isDir() ? PathKind::Directory : PathKind::Special;
}

bool is_regular_file(const QString& path) {
    return path_kind(path) == PathKind::RegularFile;
}

QString refusal_reason(PathKind kind) {
    switch (kind) {
    case PathKind::Directory:
        return QStringLiteral("Is a directory");
    case PathKind::Special:
        return QStringLiteral("Not a regular file");
    case PathKind::Missing:
    case PathKind::RegularFile:
        break;
    }
    return QString();
}

AtomicFileWriter::AtomicFileWriter(const QString& path) : file_(path) {}

AtomicFileWriter::~AtomicFileWriter() = default;

bool AtomicFileWriter::begin() {
    const QString refused = refusal_reason(path_kind(file_.fileName()));
    if (!refused.isEmpty())
        return fail(refused);
    // Unbuffered: a buffered QSaveFile can lose a short write of its last flush and commit the
    // truncated file as if it were complete; every write is checked here instead.
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail(file_.errorString());
    return QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

bool AtomicFileWriter::commit() {
    if (!isOpen())
        return false;
    if (!flush_buffer() || !file_.commit()) {
        if (!failed_)
            fail(file_.errorString());
        cancel();
        return false;
    }
    close();
    return true;
}

void AtomicFileWriter::cancel() {
    if (file_.isOpen()) {
        file_.cancelWriting();
        file_.commit(); // removes the temporary file now rather than at destruction
    }
    close();
}

qint64 AtomicFileWriter::readData(char*, qint64) {
    return -1;
}

qint64 AtomicFileWriter::writeData(const char* data, qint64 size) {
    if (failed_)
        return -1;
    buffer_.append(data, size);
    if (buffer_.size() >= kBufferSize && !flush_buffer())
        return -1;
    return size;
}

// Writes the gathered bytes, going on after a partial write until all are written or the system
// reports why not (a full disk, a file-size limit, an input/output error).
bool AtomicFileWriter::flush_buffer() {
    const char* data = buffer_.constData();
    qint64 left = buffer_.size();
    while (left > 0 && !failed_) {
        const qint64 written = file_.write(data, left);
        if (written <= 0)
            return fail(file_.error() == QFileDevice::NoError ? QStringLiteral("Short write")
                                                              : file_.errorString());
        data += written;
        left -= written;
    }
    buffer_.clear();
    return !failed_;
}

bool AtomicFileWriter::fail(const QString& reason) {
    failed_ = true;
    setErrorString(reason);
    return false;
}
