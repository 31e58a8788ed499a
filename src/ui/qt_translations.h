#pragma once

#include <QString>
#include <QStringList>
#include <QTranslator>

#include <memory>

// Qt's own texts (message-box buttons, file dialogs, context menus) in the window's language,
// from Qt's catalogues. The program's own texts come from its catalogue alone.
class QtTranslations {
public:
    // Loads the catalogue of `language` ("fr", "en"), as load() does.
    explicit QtTranslations(const QString& language, const QStringList& search_folders = folders());

    // Replaces the catalogue in use by that of `language`: the first of qtbase_<language>.qm
    // or qt_<language>.qm (windeployqt's combined one) in the first of `search_folders` that holds
    // one. False when none is found: Qt's English texts show.
    bool load(const QString& language, const QStringList& search_folders = folders());

    // Where the catalogues are looked for, in order: a translations/ folder beside the
    // executable (the Windows build ships one), then Qt's own translations folder (Debian's
    // qt6-translations-l10n).
    static QStringList folders();

private:
    // Installed on the application while it lives; its destructor uninstalls it.
    std::unique_ptr<QTranslator> translator_;
};
