/*
 * Keeps at most one Qt catalogue installed, owned by translator_. Loading tries both names in a
 * folder before going on to the next.
 */
#include "ui/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>

QtTranslations::QtTranslations(const QString& language, const QStringList& search_folders) {
    load(language, search_folders);
}

bool QtTranslations::load(const QString& language, const QStringList& search_folders) {
    // Destroying the old translator also uninstalls it, so a failed load does not leave the former
    // language in place.
    translator_.reset();
    auto translator = std::make_unique<QTranslator>();
    const QStringList names = {QStringLiteral("qtbase_") + language,
                               QStringLiteral("qt_") + language};
    // The folder outranks the name: qt_fr in the first folder wins over qtbase_fr in the second.
    for (const QString& folder : search_folders) {
        for (const QString& name : names) {
            if (translator->load(name, folder)) {
                QCoreApplication::installTranslator(translator.get());
                // The move leaves the translator at the same address, so the installed pointer
                // stays valid.
                translator_ = std::move(translator);
                return true;
            }
        }
    }
    return false;
}

QStringList QtTranslations::folders() {
    return {QCoreApplication::applicationDirPath() + QStringLiteral("/translations"),
            QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
}
