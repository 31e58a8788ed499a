#include "file_faults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

bool make_fifo(const QString& path) {
    return mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

bool make_memory_device(const QString& path, int minor) {
    return mknod(QFile::encodeName(path).constData(), S_IFCHR | 0600, makedev(1, minor)) == 0;
}

bool make_socket(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address{};
    if (size_t(name.size()) >= sizeof(address.sun_path))
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    const bool bound =
        fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0)
        close(fd);
    return bound;
}

bool make_special(const QString& path, const QString& kind) {
    const QString link_prefix = QStringLiteral("link to ");
    if (kind.startsWith(link_prefix)) {
        const QString target = path + QStringLiteral(".target");
        return make_special(target, kind.mid(link_prefix.size())) &&
               QFile::link(QFileInfo(target).fileName(), path);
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
        return QFile::link(QStringLiteral("nothing-here"), path);
    qFatal("unknown kind of special file: %s", qPrintable(kind));
}

namespace {

QString kind_of(mode_t mode) {
    if (S_ISREG(mode))
        return QStringLiteral("regular");
    if (S_ISDIR(mode))
        return QStringLiteral("directory");
    if (S_ISFIFO(mode))
        return QStringLiteral("fifo");
    if (S_ISCHR(mode))
        return QStringLiteral("character device");
    if (S_ISSOCK(mode))
        return QStringLiteral("socket");
    return QStringLiteral("other");
}

} // namespace

QString node_description(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat node {};
    if (lstat(name.constData(), &node) != 0)
        return QStringLiteral("missing");
    if (!S_ISLNK(node.st_mode))
        return kind_of(node.st_mode);
    struct stat target {};
    return QStringLiteral("link to ") + (stat(name.constData(), &target) == 0
                                             ? kind_of(target.st_mode)
                                             : QStringLiteral("missing"));
}

QString refusal_for(const QString& kind) {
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

SmallTmpfs::SmallTmpfs(const QString& folder, qint64 bytes) : folder_(folder) {
    const QByteArray options = "size=" + QByteArray::number(bytes);
    mounted_ = QDir().mkpath(folder) && mount("tmpfs", QFile::encodeName(folder).constData(),
                                              "tmpfs", 0, options.constData()) == 0;
}

SmallTmpfs::~SmallTmpfs() {
    if (mounted_)
        umount2(QFile::encodeName(folder_).constData(), MNT_DETACH);
}

FifoWatchdog::FifoWatchdog(const QString& fifo, int grace_ms)
    : thread_([this, fifo, grace_ms] { run(fifo, grace_ms); }) {}

FifoWatchdog::~FifoWatchdog() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    stop_requested_.notify_all();
    thread_.join();
}

void FifoWatchdog::run(const QString& fifo, int grace_ms) {
    const QByteArray name = QFile::encodeName(fifo);
    std::unique_lock<std::mutex> lock(mutex_);
    if (stop_requested_.wait_for(lock, std::chrono::milliseconds(grace_ms),
                                 [this] { return stopping_; }))
        return;
    struct stat node {};
    if (stat(name.constData(), &node) != 0 || !S_ISFIFO(node.st_mode))
        return; // not a pipe, or not one any more: nobody can wait on it
    // Opening for writing without blocking succeeds only while someone has it open for reading.
    while (!stop_requested_.wait_for(lock, std::chrono::milliseconds(20),
                                     [this] { return stopping_; })) {
        const int fd = open(name.constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) {
            fired_ = true;
            close(fd);
        }
    }
}

FileSizeLimit::FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    previous_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previous_handler_);
}

FullDisk::FullDisk(const QString& folder, qint64 bytes) : tmpfs_(folder, bytes) {
    if (!tmpfs_.mounted())
        limit_.emplace(rlim_t(bytes));
}
