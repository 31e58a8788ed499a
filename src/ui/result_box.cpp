/*
 * Tells the user through Dialogs how a run ended, in a box with follow-up actions or in a desktop
 * notice.
 */
#include "ui/result_box.h"

#include "ui/dialogs.h"
#include "utils/translations.h"

#include <QDir>
#include <QWidget>

void show_result_box(Dialogs& dialogs, QWidget* parent, const TranslationManager& tr,
                     const QString& title, const QString& text, const QString& folder,
                     const QString& file) {
    QStringList actions = {tr(QStringLiteral("open_folder"))};
    if (!file.isEmpty())
        actions << tr(QStringLiteral("show_file"));
    // The answer is treated as a position in actions, so the folder must stay first and the file
    // second. Any other value closes the matter without opening anything.
    switch (dialogs.information_with_actions(parent, title, text, actions)) {
    case 0:
        dialogs.open_folder(QDir::toNativeSeparators(folder));
        break;
    case 1:
        dialogs.show_file(file);
        break;
    default:
        break;
    }
}

void notify_if_away(Dialogs& dialogs, QWidget* window, const QString& title, const QString& body) {
    if (!window->isActiveWindow())
        dialogs.notify(window, title, body);
}
