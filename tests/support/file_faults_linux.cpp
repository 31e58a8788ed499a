/*
 * Makes the special files with Linux system calls and reports a refusal as false. The guards
 * change the state of the system or the process when constructed and put it back when destroyed,
 * so their lifetime must enclose the code under test. The watchdog works on its own thread, which
 * waits on a condition variable so that destruction can interrupt it.
 */
#include "file_faults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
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
    // The name needs a zero byte after it, supplied by the zeroed address, so a name that fills
    // sun_path is refused: with 108 bytes there, 107 is the longest that fits.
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

bool make_link(const QString& target, const QString& path) {
    return QFile::link(target, path);
}

bool links_possible() {
    return true;
}

bool system_has(const QString&) {
    return true;
}

QByteArray cannot_make_reason(const QString&) {
    return "this system does not let us make that kind of file (device nodes need root)";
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
    // lstat looks at the link itself; the stat below follows it, and its failure gives "link to
    // missing" for a dangling link.
    if (lstat(name.constData(), &node) != 0)
        return QStringLiteral("missing");
    if (!S_ISLNK(node.st_mode))
        return kind_of(node.st_mode);
    struct stat target {};
    return QStringLiteral("link to ") + (stat(name.constData(), &target) == 0
                                             ? kind_of(target.st_mode)
                                             : QStringLiteral("missing"));
}

SmallTmpfs::SmallTmpfs(const QString& folder, qint64 bytes, bool read_only) : folder_(folder) {
    const QByteArray options = "size=" + QByteArray::number(bytes);
    mounted_ =
        QDir().mkpath(folder) && mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs",
                                       read_only ? MS_RDONLY : 0, options.constData()) == 0;
}

SmallTmpfs::~SmallTmpfs() {
    // The lazy unmount detaches the folder at once even if a file there is still open, where a
    // plain one would fail as busy.
    if (mounted_)
        umount2(QFile::encodeName(folder_).constData(), MNT_DETACH);
}

// The thread starts during construction, which works because thread_ is declared last: the mutex,
// the condition and the flags it uses already exist.
FifoWatchdog::FifoWatchdog(const QString& fifo, int grace_ms)
    : thread_([this, fifo, grace_ms] { run(fifo, grace_ms); }) {}

void FifoWatchdog::run(const QString& fifo, int grace_ms) {
    const QByteArray name = QFile::encodeName(fifo);
    std::unique_lock<std::mutex> lock(mutex_);
    // True means that a stop was asked for, false that the grace period ran out. The mutex is
    // released while waiting, so the destructor can set the flag.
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
            // Set before the close that gives the reader its end of file, so a test resumed by it
            // already sees fired() true.
            fired_ = true;
            close(fd);
        }
    }
}

static_assert(sizeof(rlim_t) <= sizeof(quint64), "a file-size limit fits the saved one");

FileSizeLimit::FileSizeLimit(qint64 bytes) {
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    saved_ = limit.rlim_cur;
    // Ignored before the limit drops: by default SIGXFSZ ends the process, whereas now the write
    // fails with an error.
    previous_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit moves; the hard one stays, so the destructor can raise the soft limit
    // again without privileges.
    limit.rlim_cur = rlim_t(bytes);
    setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit() {
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = rlim_t(saved_);
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, previous_handler_);
}

bool FileSizeLimit::available() {
    return true;
}
