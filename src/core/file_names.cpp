/*
 * Splits file names at the extension dot and finds an unused path for an output file. The
 * extension, stem and numbering functions share one dot test, so they agree on where a name ends.
 * The free-path search builds its candidates from the original path, so numbers never pile up as
 * "a (2) (3).mp4".
 */
#include "core/file_names.h"

#include <QFileInfo>

namespace {

// The position of the dot that starts the name's extension, or -1.
qsizetype extension_dot(const QString& name) {
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > 0 && dot < name.size() - 1 ? dot : -1;
}

} // namespace

QString file_name_extension(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = extension_dot(name);
    return dot < 0 ? QString() : name.mid(dot + 1);
}

QString file_name_stem(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = extension_dot(name);
    return dot < 0 ? name : name.left(dot);
}

QString numbered_path(const QString& path, int number) {
    const QFileInfo info(path);
    const QString name = info.fileName();
    const qsizetype dot = extension_dot(name);
    const QString stem = dot < 0 ? name : name.left(dot);
    const QString extension = dot < 0 ? QString() : name.mid(dot);
    const QString numbered =
        QStringLiteral("%1 (%2)%3").arg(stem, QString::number(number), extension);
    // The folder part is kept as written, separators included: "out/a.mp4" has 9 characters and
    // its name 5, so the first 4, "out/", stay.
    const qsizetype folder_end = path.size() - name.size();
    return path.left(folder_end) + numbered;
}

QString first_free_path(const QString& path) {
    constexpr int LAST_NUMBER = 10000;
    const auto taken = [](const QString& candidate) {
        const QFileInfo info(candidate);
        // exists() follows a link to its target, so a dangling link shows up only through
        // isSymLink().
        return info.exists() || info.isSymLink();
    };
    if (!taken(path))
        return path;
    for (int number = 2; number <= LAST_NUMBER; ++number) {
        const QString candidate = numbered_path(path, number);
        if (!taken(candidate))
            return candidate;
    }
    return {};
}
