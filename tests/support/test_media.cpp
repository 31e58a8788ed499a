#include "test_media.h"

#include "core/process_runner.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTest>
#include <QtEndian>

#include <cmath>

#include <functional>

QString make_clip(const QString& dir, const QString& name, const ClipSpec& spec) {
    const QString seconds = QString::number(spec.seconds, 'f', 3);
    QStringList args;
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
    QStringList args = {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                        QStringLiteral("error"), QStringLiteral("-y")};
    args += arguments;
    args << ffmpeg_file_argument(path);
    const ProcessResult result = run_process(QStringLiteral("ffmpeg"), args, {60000, true});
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
    const qsizetype matrix = type + 4 + 4 + (version1 ? 32 : 20) + 16;
    const double radians = -degrees * 3.14159265358979323846 / 180.0;
    const auto fixed = [](double value) {
        return static_cast<qint32>(std::lround(value * 65536));
    };
    const qint32 cosine = fixed(std::cos(radians));
    const qint32 sine = fixed(std::sin(radians));
    const qint32 values[9] = {cosine, sine, 0, -sine, cosine, 0, 0, 0, 1 << 30};
    for (int i = 0; i < 9; ++i)
        qToBigEndian(values[i], data.data() + matrix + 4 * i);
    return file.seek(0) && file.write(data) == data.size();
}

QString write_fake_program(const QString& dir, const QString& name, const QString& body) {
    const QString path = QDir(dir).filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    file.write("#!/bin/sh\n");
    file.write(body.toUtf8());
    file.write("\n");
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

namespace {

// The live processes named `name`, each passed to `counts` with its /proc/<pid>/stat line.
int count_processes(const QString& name, const std::function<bool(const QString&)>& counts) {
    int count = 0;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& entry : entries) {
        bool numeric = false;
        entry.toInt(&numeric);
        if (!numeric)
            continue;
        QFile comm(QStringLiteral("/proc/%1/comm").arg(entry));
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
        return fields.size() > 1 && fields[0] != QLatin1String("Z") && fields[1] == own_pid;
    });
}

QString write_plain_picture(const QString& dir, const QString& name, const char* format,
                            const QSize& size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    const QString path = QDir(dir).filePath(name);
    return image.save(path, format) ? path : QString();
}
