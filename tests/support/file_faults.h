#pragma once

// Faults of the file system for tests: special files and small file systems made in the test's
// own temporary folder, a file-size limit, and a guard against readers blocked on a pipe. What a
// system cannot make is refused: Windows has no FIFOs, device nodes, Unix sockets, small file
// systems or file-size limits, and makes symbolic links only where it lets the user.

#include <QByteArray>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

// The Linux memory devices, recreated as nodes of our own: one reads zeros without end, the
// other takes no byte ("no space left on device").
constexpr int kZeroDeviceMinor = 5;
constexpr int kFullDeviceMinor = 7;

bool make_fifo(const QString& path);
// A character device node with the memory devices' major number; false unless the system lets
// us (root).
bool make_memory_device(const QString& path, int minor);
// A Unix socket bound at path (and closed again: the node stays).
bool make_socket(const QString& path);
// A symbolic link at path to target (relative to the link's folder unless absolute).
bool make_link(const QString& target, const QString& path);
// Whether make_link works here: always on Linux; on Windows only with the right to make links
// (developer mode, or an administrator), and not under Wine.
bool links_possible();
// Why a test that needs links does not run here.
constexpr const char* kNoLinksReason = "this system does not let us make symbolic links";

// The kinds of file a "special files" table names, made at path: "fifo", "zero device",
// "full device", "socket", "directory", "dangling link", or any of these behind a link
// ("link to fifo"). False when the system refuses (device nodes need root) or has no such kind.
bool make_special(const QString& path, const QString& kind);
// Whether this system has that kind of file at all: on Linux every kind (device nodes still
// need root); on Windows folders, and links to them where links are possible.
bool system_has(const QString& kind);
// Why make_special(path, kind) refused, for a QSKIP.
QByteArray cannot_make_reason(const QString& kind);

// The reason our readers and writers give for a path of that kind: "Is a directory" for a
// folder or a link to one, "No such file or directory" for a dangling link, "Not a regular
// file" for the others.
QString refusal_for(const QString& kind);

// For a QTest _data function: the columns "kind" and "reason" and one row per kind, named by
// it, with refusal_for(kind) as the reason.
void add_special_file_rows(const QStringList& kinds);

// What lies at path, without following a last link: "missing", "regular", "directory", "fifo",
// "character device", "socket", "other", or "link to " and what the link reaches.
QString node_description(const QString& path);

// A tmpfs of the given size mounted on a folder (created when missing) for the guard's
// lifetime, read-only if asked; mounted() is false when the system refuses (not root, no mount
// rights, Windows).
class SmallTmpfs {
public:
    SmallTmpfs(const QString& folder, qint64 bytes, bool read_only = false);
    ~SmallTmpfs();
    SmallTmpfs(const SmallTmpfs&) = delete;
    SmallTmpfs& operator=(const SmallTmpfs&) = delete;
    bool mounted() const { return mounted_; }

private:
    QString folder_;
    bool mounted_ = false;
};

// After a grace period, keeps opening the FIFO at path (or behind the link there) for writing
// and closing it again, so that a reader blocked on it gets an end of file and the test goes on;
// fired() tells that it had to. Does nothing for a path that is no pipe, nor on Windows.
class FifoWatchdog {
public:
    FifoWatchdog(const QString& path, int grace_ms);
    ~FifoWatchdog();
    FifoWatchdog(const FifoWatchdog&) = delete;
    FifoWatchdog& operator=(const FifoWatchdog&) = delete;
    bool fired() const { return fired_; }

private:
    void run(const QString& fifo, int grace_ms);

    std::mutex mutex_;
    std::condition_variable stop_requested_;
    bool stopping_ = false;
    std::atomic<bool> fired_{false};
    std::thread thread_;
};

// Lowers the largest file this process may write, the way a full disk stops a write midway;
// the signal the system sends at the limit is ignored meanwhile, so that the write fails. Does
// nothing where available() is false (Windows has no such limit).
class FileSizeLimit {
public:
    explicit FileSizeLimit(qint64 bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    static bool available();

private:
    quint64 saved_ = 0; // the limit before
    void (*previous_handler_)(int) = nullptr;
};

// Why a test that needs a full disk does not run here.
constexpr const char* kNoFullDiskReason = "no small file system or file-size limit on this system";

// Room for at most `bytes` more in folder (created when missing): a tmpfs of that size mounted on
// it when the system allows, else a file-size limit for the process.
class FullDisk {
public:
    FullDisk(const QString& folder, qint64 bytes);
    bool is_tmpfs() const { return tmpfs_.mounted(); }
    // Whether this system can make one: the file-size limit stands in for any tmpfs.
    static bool available() { return FileSizeLimit::available(); }

private:
    SmallTmpfs tmpfs_;
    std::optional<FileSizeLimit> limit_;
};
