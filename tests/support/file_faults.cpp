/*
 * Turns the kind names of a test table into files on disk and the refusals expected for them,
 * leaving the actual making to per-system functions. The guards' shared parts are here too:
 * stopping the watchdog's thread, and choosing between a small file system and a file-size limit.
 */
#include "file_faults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

// What both systems share; file_faults_linux.cpp and file_faults_windows.cpp make the files.

bool make_special(const QString& path, const QString& kind) {
    const QString link_prefix = QStringLiteral("link to ");
    if (kind.startsWith(link_prefix)) {
        // The rest of the name is made first, beside the link: "link to fifo" at "p" makes a FIFO
        // "p.target", then a link "p" holding the bare name "p.target", which resolves in the
        // link's own folder.
        const QString target = path + QStringLiteral(".target");
        return make_special(target, kind.mid(link_prefix.size())) &&
               make_link(QFileInfo(target).fileName(), path);
    }
    if (kind == QLatin1String("fifo"))
        return make_fifo(path);
    if (kind == QLatin1String("zero device"))
        return make_memory_device(path, kZeroDeviceMinor);
    if (kind == QLatin1String("full device"))
        return make_memory_device(path, kFullDeviceMinor);
    if (kind == QLatin1String("socket"))
        return make_socket(path);
    if (kind == QLatin1String("directory"))
        return QDir().mkdir(path);
    if (kind == QLatin1String("dangling link"))
        return make_link(QStringLiteral("nothing-here"), path);
    qFatal("unknown kind of special file: %s", qPrintable(kind));
}

QString refusal_for(const QString& kind) {
    // The suffix test covers "link to directory" as well as "directory".
    if (kind.endsWith(QLatin1String("directory")))
        return QStringLiteral("Is a directory");
    if (kind == QLatin1String("dangling link"))
        return QStringLiteral("No such file or directory");
    return QStringLiteral("Not a regular file");
}

void add_special_file_rows(const QStringList& kinds) {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    for (const QString& kind : kinds)
        QTest::newRow(qPrintable(kind)) << kind << refusal_for(kind);
}

FifoWatchdog::~FifoWatchdog() {
    {
        // The flag changes under the mutex so that the thread cannot miss it between checking and
        // sleeping; the lock ends before the join because the waking thread needs it.
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    stop_requested_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

FullDisk::FullDisk(const QString& folder, qint64 bytes) : tmpfs_(folder, bytes) {
    if (!tmpfs_.mounted() && FileSizeLimit::available())
        limit_.emplace(bytes);
}
