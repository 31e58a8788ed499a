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
