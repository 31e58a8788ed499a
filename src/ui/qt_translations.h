#pragma once

#include <QString>
#include <QStringList>
#include <QTranslator>

#include <memory>

// Qt's own texts (message-box buttons, file dialogs, context menus) in the window's language,
// from Qt's catalogue qtbase_<language>.qm. The program's own texts come from its catalogue.
class QtTranslations {
public:
    // Loads the catalogue of `language` ("fr", "en"), as load() does.
    explicit QtTranslations(const QString& language);

    // Replaces the catalogue in use by that of `language`. False when none is found: Qt's
    // English texts show.
    bool load(const QString& language);

    // Where the catalogues are looked for, in order: a translations/ folder beside the
    // executable (the Windows build ships one), then Qt's own translations folder (Debian's
    // qt6-translations-l10n).
    static QStringList folders();

private:
    // Installed on the application while it lives; its destructor uninstalls it.
    std::unique_ptr<QTranslator> translator_;
};
