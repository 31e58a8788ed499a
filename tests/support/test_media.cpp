/*
 * Makes and alters media files for tests, and looks after the processes that tests leave running.
 * make_clip turns a ClipSpec into ffmpeg arguments and hands them to make_media, which runs ffmpeg
 * and fails the current test if that goes wrong. The functions that alter an MP4 read the whole
 * file into memory, search its bytes and write the result back. A fake program is a copy of one
 * tool with its script next to it. Outside Windows, the state of a process is read from /proc.
 */
#include "test_media.h"

#include "core/platform/paths_platform.h"
#include "core/process_runner.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QStandardPaths>
#include <QTest>
#include <QtEndian>

#include <cmath>

#include <functional>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <csignal>
#endif

bool has_real_ffmpeg() {
#ifdef Q_OS_WIN
    return !QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty();
#else
    return true;
#endif
}

namespace {

// The encoders ffmpeg lists: its -encoders lines read " V....D name  description" after a legend
// that ends with " ------".
QStringList listed_encoders() {
    const ProcessResult result =
        run_process(ffmpeg_tool(), {QStringLiteral("-hide_banner"), QStringLiteral("-encoders")},
                    {60000, true});
    QStringList names;
    bool listing = false;
    for (const QString& line : result.standard_output.split(u'\n')) {
        // simplified() drops the leading space, so " V....D mpeg4  MPEG-4 part 2" has its name at
        // index 1.
        const QStringList words = line.simplified().split(u' ');
        if (listing && words.size() >= 2)
            names << words.at(1);
        // Set only after the line has been looked at, so neither the legend nor the "------" line
        // gives a name. split() returns at least one word even for an empty line, so first() has
        // something to read.
        listing = listing || words.first() == QStringLiteral("------");
    }
    return names;
}

} // namespace

QString missing_encoder(const QStringList& arguments) {
    // ffmpeg is asked once per process, and later calls use the stored list.
    static const QStringList encoders = listed_encoders();
    // Looks at neighbouring pairs, so an option at the very end, with no value after it, is passed
    // over. In "-c:v libx264 -c:a copy" only libx264 is looked up, since copying needs no encoder.
    for (qsizetype i = 0; i + 1 < arguments.size(); ++i) {
        const QString& option = arguments.at(i);
        const QString& codec = arguments.at(i + 1);
        const bool names_codec = option == QStringLiteral("-c") || option.startsWith("-c:");
        if (names_codec && codec != QStringLiteral("copy") && !encoders.contains(codec))
            return codec;
    }
    return {};
}

QString make_clip(const QString& dir, const QString& name, const ClipSpec& spec) {
    const QString seconds = QString::number(spec.seconds, 'f', 3);
    QStringList args;
    // The inputs go in before the codec arguments, because ffmpeg applies options to the next file
    // named on its command line.
    if (spec.video)
        args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
             << QStringLiteral("testsrc2=size=%1:rate=%2:duration=%3")
                    .arg(spec.size)
                    .arg(spec.rate)
                    .arg(seconds);
    if (spec.audio)
        args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
             << QStringLiteral("sine=frequency=440:sample_rate=48000:duration=%1").arg(seconds);
    args += spec.codec_args;
    if (!spec.video)
        args << QStringLiteral("-vn");
    if (!spec.audio)
        args << QStringLiteral("-an");
    return make_media(dir, name, args);
}

QString make_media(const QString& dir, const QString& name, const QStringList& arguments) {
    const QString path = QDir(dir).filePath(name);
    // With -y ffmpeg replaces a file that is already there, where it would otherwise ask or give
    // up.
    QStringList args = {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                        QStringLiteral("error"), QStringLiteral("-y")};
    args += arguments;
    args << ffmpeg_file_argument(path);
    const ProcessResult result = run_process(ffmpeg_tool(), args, {60000, true});
    if (!result.succeeded()) {
        QTest::qFail(qPrintable(QStringLiteral("ffmpeg could not make %1: %2 %3")
                                    .arg(path, result.error_description, result.standard_output)),
                     __FILE__, __LINE__);
        return {};
    }
    return path;
}

bool set_display_rotation(const QString& path, int degrees) {
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray data = file.readAll();
    const qsizetype type = data.indexOf("tkhd");
    if (type < 4 || type + 60 > data.size())
        return false;
    // After the version and flags come the times, the track id and the duration (32-bit fields
    // in version 0, some 64-bit in version 1), 16 bytes of layer, group and volume, then the
    // 3x3 matrix of 16.16 fixed-point numbers (the last column 2.30).
    const bool version1 = data.at(type + 4) == 1;
    // Counted from the type name: 4 bytes of name, 4 of version and flags, the fields, then 16.
    // That makes 44 in version 0 and 56 in version 1.
    const qsizetype matrix = type + 4 + 4 + (version1 ? 32 : 20) + 16;
    // The matrix turns the opposite way to ffprobe's sign. For -90 the cosine is 0 and the sine
    // 65536, so the first row is 0, 65536, 0 and the second -65536, 0, 0.
    const double radians = -degrees * 3.14159265358979323846 / 180.0;
    const auto fixed = [](double value) {
        return static_cast<qint32>(std::lround(value * 65536));
    };
    const qint32 cosine = fixed(std::cos(radians));
    const qint32 sine = fixed(std::sin(radians));
    const qint32 values[9] = {cosine, sine, 0, -sine, cosine, 0, 0, 0, 1 << 30};
    for (int i = 0; i < 9; ++i)
        qToBigEndian(values[i], data.data() + matrix + 4 * i);
    // The length has not changed, so writing from the start covers all the old bytes.
    return file.seek(0) && file.write(data) == data.size();
}

namespace {

bool rewrite(const QString& path, const std::function<bool(QByteArray&)>& change) {
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray data = file.readAll();
    // When `change` returns false nothing is written, and the file stays as it was even if the
    // bytes in memory were altered.
    if (!change(data))
        return false;
    // Emptied first, so that a shorter result leaves no old bytes at the end.
    return file.resize(0) && file.seek(0) && file.write(data) == data.size();
}

// The offset of the box `type` at or after `from`, its 4-byte size first; -1 when absent.
qsizetype box_at(const QByteArray& data, const char* type, qsizetype from = 0) {
    // A name found at offset 40 gives the box at 36, where its size begins. A name before offset 4
    // has no room for a size and counts as absent.
    const qsizetype found = data.indexOf(type, from + 4);
    return found < 4 ? -1 : found - 4;
}

quint32 box_size(const QByteArray& data, qsizetype box) {
    // The size includes the size field and the name, so `box` plus this value is the offset just
    // after the box.
    return qFromBigEndian<quint32>(data.constData() + box);
}

} // namespace

bool replace_in_file(const QString& path, const QList<QPair<QByteArray, QByteArray>>& changes) {
    return rewrite(path, [&](QByteArray& data) {
        for (const auto& [from, to] : changes) {
            // Boxes carry their own sizes and MP4 tables hold file offsets, so a change of length
            // would put both out of step. One pair that does not fit drops the earlier
            // replacements too, as rewrite() then writes nothing.
            if (from.size() != to.size() || !data.contains(from))
                return false;
            data.replace(from, to);
        }
        return true;
    });
}

bool move_cover_first(const QString& path) {
    return rewrite(path, [](QByteArray& data) {
        const qsizetype moov = box_at(data, "moov");
        const qsizetype header = box_at(data, "mvhd", moov);
        const qsizetype user_data = box_at(data, "udta", moov);
        // An absent udta is -1 and so also smaller than `header`; the same test turns down a udta
        // that already comes before mvhd.
        if (moov < 0 || header < 0 || user_data < header)
            return false;
        // Copied before it is removed. The removed bytes lie after mvhd, so `header` still holds
        // for the insertion, and the size of moov stays right because the box only moves within
        // it.
        const QByteArray moved = data.mid(user_data, box_size(data, user_data));
        data.remove(user_data, moved.size());
        data.insert(header + box_size(data, header), moved);
        return true;
    });
}

bool set_track_duration(const QString& path, quint32 units) {
    return rewrite(path, [&](QByteArray& data) {
        const qsizetype header = box_at(data, "mdhd");
        // size, type, version and flags, two times, the time scale, then the duration
        if (header < 0 || data.at(header + 8) != 0 || header + 28 > data.size())
            return false;
        // 4 + 4 + 4 + 8 + 4 = 24 bytes come before the duration, which takes 4 bytes in version 0.
        qToBigEndian(units, data.data() + header + 24);
        return true;
    });
}

QString program_path(const QString& dir, const QString& name) {
#ifdef Q_OS_WIN
    return QDir(dir).filePath(name + QStringLiteral(".exe"));
#else
    return QDir(dir).filePath(name);
#endif
}

QString write_fake_program(const QString& dir, const QString& name, const QString& script) {
    const QString tool =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral(VTQ_FAKE_TOOL));
    const QString path = program_path(dir, name);
    QFile behaviour(QDir(dir).filePath(name + QStringLiteral(".fake")));
    // QFile::copy() does not overwrite, so the old program has to go before the new one is copied.
    QFile::remove(path); // a fake of the same name from an earlier case
    // A name with a dot is turned down before anything is copied. flush() is part of the condition
    // because write() may only fill a buffer, and a full disk would show up later.
    if (name.contains(u'.') || !QFile::copy(tool, path) ||
        !behaviour.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        behaviour.write(script.toUtf8() + '\n') < 0 || !behaviour.flush()) {
        QTest::qFail(qPrintable(QStringLiteral("could not make the fake program %1").arg(path)),
                     __FILE__, __LINE__);
        return {};
    }
    return path;
}

#ifdef Q_OS_WIN
bool is_process_running(qint64 pid) {
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
    if (!process)
        return false;
    // A process handle is signalled once the process ends, so a wait of 0 ms that times out means
    // it still runs. Opening it proves too little: an ended process can be opened while another
    // handle to it exists.
    const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return running;
}

void kill_process(qint64 pid) {
    HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(pid));
    if (!process)
        return;
    TerminateProcess(process, 1);
    CloseHandle(process);
}
#else
bool is_process_running(qint64 pid) {
    // "pid (comm) state ...": the state follows the command name, which may hold spaces.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QString text = QString::fromLocal8Bit(stat.readAll());
    // The last ")" is the one to look for, as the name may contain one too: in "12 (a) b) S 1" the
    // state is S, two characters further on. Z marks a process that has ended but is not yet
    // reaped.
    return text.mid(text.lastIndexOf(u')') + 2, 1) != QLatin1String("Z");
}

void kill_process(qint64 pid) {
    if (is_process_running(pid))
        ::kill(static_cast<pid_t>(pid), SIGKILL);
}
#endif

namespace {

// The live processes named `name`, each passed to `counts` with its /proc/<pid>/stat line.
int count_processes(const QString& name, const std::function<bool(const QString&)>& counts) {
    int count = 0;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& entry : entries) {
        bool numeric = false;
        // Only the folders with a number for a name are processes; "self" and the like do not
        // convert.
        entry.toInt(&numeric);
        if (!numeric)
            continue;
        QFile comm(QStringLiteral("/proc/%1/comm").arg(entry));
        // A process may end between the listing and this read, and is then skipped. The kernel
        // keeps at most 15 characters of the name here, so a longer `name` finds nothing.
        if (!comm.open(QIODevice::ReadOnly) ||
            QString::fromLocal8Bit(comm.readAll()).trimmed() != name)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (stat.open(QIODevice::ReadOnly) && counts(QString::fromLocal8Bit(stat.readAll())))
            ++count;
    }
    return count;
}

} // namespace

int count_processes_named(const QString& name) {
    return count_processes(name, [](const QString&) { return true; });
}

int count_child_processes_named(const QString& name) {
    // "pid (comm) state ppid ...": the fields after the command name, which may hold spaces.
    const QString own_pid = QString::number(QCoreApplication::applicationPid());
    return count_processes(name, [&](const QString& stat) {
        const QStringList fields =
            stat.mid(stat.lastIndexOf(u')') + 2).split(u' ', Qt::SkipEmptyParts);
        // Index 0 is the state and index 1 the parent: "77 (ffmpeg) S 42 ..." counts when this
        // process is 42.
        return fields.size() > 1 && fields[0] != QLatin1String("Z") && fields[1] == own_pid;
    });
}

QString write_plain_picture(const QString& dir, const QString& name, const char* format,
                            const QSize& size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    const QString path = QDir(dir).filePath(name);
    // `format` decides how the picture is encoded, whatever extension `name` has.
    return image.save(path, format) ? path : QString();
}
