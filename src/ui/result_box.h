#pragma once

#include <QString>

class Dialogs;
class QWidget;
class TranslationManager;

// The box that tells of a file written, with the way to it: "Open folder" and, for one file,
// "Show file" (selected in the file manager where the desktop allows). An empty `file` offers
// the folder alone.
void show_result_box(Dialogs& dialogs, QWidget* parent, const TranslationManager& tr,
                     const QString& title, const QString& text, const QString& folder,
                     const QString& file = QString());

// Tells the desktop that a run has ended, when the user is looking elsewhere: the window is not
// the active one.
void notify_if_away(Dialogs& dialogs, QWidget* window, const QString& title, const QString& body);
