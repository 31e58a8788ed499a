#include "core/partial_files.h"

#include "core/file_names.h"
#include "core/platform/paths_platform.h"
#include "core/platform/process_platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace {

const QString PARTIAL_MARK = QStringLiteral(".partial-");

} // namespace

namespace {

// Whether `name` fits as a file name both here and on a folder whose files live on a Unix file
// system, which counts 255 bytes of UTF-8: a Windows share served by Samba, or Wine. A partial's
// name is only temporary, so the stricter count costs nothing and lets it be made wherever its
// target can.
bool fits_everywhere(const QString& name) {
    return platform_file_name_length(name) <= PLATFORM_LONGEST_FILE_NAME &&
           name.toUtf8().size() <= PLATFORM_LONGEST_FILE_NAME;
}

// `stem` shortened, a whole character at a time, until `stem` + `rest` fits as a file name.
QString fitting_stem(QString stem, const QString& rest) {
    while (!stem.isEmpty() && !fits_everywhere(stem + rest)) {
        stem.chop(stem.size() >= 2 && stem.back().isLowSurrogate() ? 2 : 1);
    }
    return stem;
}

} // namespace

QString partial_output_path(const QString& output_file, qint64 owner_pid) {
    const QString extension = file_name_extension(output_file);
    const QString dotted = extension.isEmpty() ? QString() : u'.' + extension;
    const QFileInfo target(output_file);
    const QString stem = target.fileName().chopped(dotted.size());
    const QString marked = PARTIAL_MARK + QString::number(owner_pid) + u'-';
    // A name near the limit still gets its partial: the mark and tag take 15 to 25 characters.
    const QString shortened = fitting_stem(stem, marked + QStringLiteral("000000") + dotted);
    const QString folder = output_file.chopped(target.fileName().size());
    const QString owned = folder + shortened + marked;
    for (;;) {
        const QString tag = QString::number(QRandomGenerator::global()->bounded(0x1000000), 16)
                                .rightJustified(6, u'0');
        const QString candidate = owned + tag + dotted;
        if (!QFileInfo::exists(candidate) && !QFileInfo(candidate).isSymLink())
            return candidate;
    }
}

std::optional<qint64> partial_file_owner(const QString& file_name) {
    static const QRegularExpression pattern(
        QStringLiteral(R"(^.+\.partial-([1-9][0-9]{0,9})-[0-9a-f]{6}(\.[^.]+)?$)"));
    const QRegularExpressionMatch match = pattern.match(file_name);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toLongLong();
}

int remove_stale_partial_files(const QString& folder) {
    if (folder.isEmpty())
        return 0;
    int removed = 0;
    const QFileInfoList entries = QDir(folder).entryInfoList(
        {u'*' + PARTIAL_MARK + u'*'}, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        const std::optional<qint64> owner = partial_file_owner(entry.fileName());
        if (!owner || entry.isSymLink() || !entry.isFile())
            continue;
        if (!platform::is_running_instance(*owner) && QFile::remove(entry.absoluteFilePath()))
            ++removed;
    }
    return removed;
}
