#pragma once

// Faults of the file system for tests: special files and small file systems made in the test's
// own temporary folder, a file-size limit, and a guard against readers blocked on a pipe.

#include <QString>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <sys/resource.h>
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

// The kinds of file a "special files" table names, made at path: "fifo", "zero device",
// "full device", "socket", "directory", "dangling link", or any of these behind a link
// ("link to fifo"). False when the system refuses (device nodes need root).
bool make_special(const QString& path, const QString& kind);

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

// A tmpfs of the given size mounted on a folder for the guard's lifetime; mounted() is false
// when the system refuses (not root, no mount rights).
class SmallTmpfs {
public:
    SmallTmpfs(const QString& folder, qint64 bytes);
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
// fired() tells that it had to. Does nothing for a path that is no pipe.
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
// the signal the system sends at the limit is ignored meanwhile, so that the write fails.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    void (*previous_handler_)(int) = nullptr;
};

// Room for at most `bytes` more in folder (created when missing): a tmpfs of that size mounted on
// it when the system allows, else a file-size limit for the process.
class FullDisk {
public:
    FullDisk(const QString& folder, qint64 bytes);
    bool is_tmpfs() const { return tmpfs_.mounted(); }

private:
    SmallTmpfs tmpfs_;
    std::optional<FileSizeLimit> limit_;
};
