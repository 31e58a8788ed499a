/*
 * Tells a test which special kinds of file it can have on Windows, and makes the one kind that is
 * possible here, the symbolic link. Whether links work is found out by making one, and both
 * system_has and cannot_make_reason rest on that answer. The functions for pipes, devices and
 * sockets just return false, and the file size limit reports itself as not available.
 */
#include "file_faults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <string>

#ifndef _WIN32_WINNT
#define _WIN32_WINNT 0x0A00 // links without the administrator's right need no less
#endif
#include <windows.h>

// Windows has no FIFOs, device nodes or file-system sockets that a test could make.

bool make_fifo(const QString&) {
    return false;
}

bool make_memory_device(const QString&, int) {
    return false;
}

bool make_socket(const QString&) {
    return false;
}

bool make_link(const QString& target, const QString& path) {
    // A relative target counts from the folder of the link, not from the current folder: with the
    // path "C:/t/link", the target "target" is looked up as C:/t/target.
    const QFileInfo reached(QFileInfo(path).dir(), target);
    DWORD flags = SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
    // Windows tells links to folders from links to files when they are made, so the target is
    // looked at first. One that does not exist yet gets a file link.
    if (reached.isDir())
        flags |= SYMBOLIC_LINK_FLAG_DIRECTORY;
    const std::wstring link = QDir::toNativeSeparators(path).toStdWString();
    const std::wstring to = QDir::toNativeSeparators(target).toStdWString();
    // Wine 8 answers yes and makes nothing: the link counts once it is there.
    return CreateSymbolicLinkW(link.c_str(), to.c_str(), flags) && QFileInfo(path).isSymbolicLink();
}

bool links_possible() {
    // The trial runs on the first call only, and later calls return the stored answer. The
    // temporary folder goes away with its contents when the lambda ends.
    static const bool possible = [] {
        const QTemporaryDir dir;
        QFile target(dir.filePath(QStringLiteral("target")));
        return target.open(QIODevice::WriteOnly) &&
               make_link(QStringLiteral("target"), dir.filePath(QStringLiteral("link")));
    }();
    return possible;
}

bool system_has(const QString& kind) {
    const QString link_prefix = QStringLiteral("link to ");
    // Takes the prefix off and asks again about the rest: "link to directory" needs working links
    // and then "directory", which holds, while "link to fifo" ends as false.
    if (kind.startsWith(link_prefix))
        return links_possible() && system_has(kind.mid(link_prefix.size()));
    if (kind == QLatin1String("dangling link"))
        return links_possible();
    return kind == QLatin1String("directory");
}

QByteArray cannot_make_reason(const QString& kind) {
    const QString link_prefix = QStringLiteral("link to ");
    // Where links work, the obstacle must be the kind of the target, so "link to fifo" gets the
    // reason for "fifo". Where they do not, the next test names links as the cause.
    if (kind.startsWith(link_prefix) && links_possible())
        return cannot_make_reason(kind.mid(link_prefix.size()));
    if (kind.startsWith(link_prefix) || kind == QLatin1String("dangling link"))
        return kNoLinksReason;
    if (kind == QLatin1String("fifo"))
        return "Windows has no FIFOs";
    if (kind.endsWith(QLatin1String("device")))
        return "Windows has no device nodes";
    if (kind == QLatin1String("socket"))
        return "Unix socket files are not made on Windows";
    return "this system refused to make that kind of file";
}

namespace {

QString kind_of(const QFileInfo& info) { // follows links
    if (!info.exists())
        return QStringLiteral("missing");
    if (info.isDir())
        return QStringLiteral("directory");
    return info.isFile() ? QStringLiteral("regular") : QStringLiteral("other");
}

} // namespace

QString node_description(const QString& path) {
    const QFileInfo info(path);
    // kind_of looks through the link, so one whose target is gone reads "link to missing".
    return info.isSymbolicLink() ? QStringLiteral("link to ") + kind_of(info) : kind_of(info);
}

SmallTmpfs::SmallTmpfs(const QString& folder, qint64, bool) : folder_(folder) {
    QDir().mkpath(folder); // and no file system of its own: mounted() stays false
}

SmallTmpfs::~SmallTmpfs() = default;

FifoWatchdog::FifoWatchdog(const QString&, int) {} // no pipe to wait on

FileSizeLimit::FileSizeLimit(qint64) {}

FileSizeLimit::~FileSizeLimit() = default;

bool FileSizeLimit::available() {
    return false;
}
