/*
 * Shows the program's messages and questions in Qt boxes and turns the button clicked into an
 * index, an enum value or a bool. ask() builds the boxes with a free list of answers for choose()
 * and information_with_actions(); the other methods build their own or use Qt's ready ones.
 * Message texts pass through with_drives_joined() on the way. Requests to show a file or folder
 * are passed to the desktop.
 */
#include "ui/dialogs.h"

#include "core/platform/desktop_platform.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QUrl>

#include <vector>

// Puts U+2060, an invisible word joiner, between the drive and its separator so that a line does
// not break there: "C:\Videos" becomes "C:", the joiner, "\Videos". The result is for display
// only, since as a path it would name something else.
QString with_drives_joined(const QString& text) {
    // A lone letter and its colon before a separator (C:\ or d:/), not a word's end (Note:/).
    static const QRegularExpression drive(
        QStringLiteral("(?<![\\p{L}\\p{N}])([A-Za-z]:)(?=[\\\\/])"));
    QString joined = text;
    return joined.replace(drive, QStringLiteral("\\1") + QChar(0x2060));
}

namespace {

// A box of `icon` with a button per answer in order (the first the default, unless an OK button
// follows them); the index of the button clicked, or -1 for none. Escape presses the answer
// `escape`, or else OK, or else a Cancel button of its own, so a keyboard always gets out.
int ask(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
        const QStringList& answers, QMessageBox::ButtonRole role, bool with_ok, int escape) {
    QMessageBox box(icon, title, with_drives_joined(text), QMessageBox::NoButton, parent);
    std::vector<QPushButton*> buttons;
    for (const QString& answer : answers)
        buttons.push_back(box.addButton(answer, role));
    if (with_ok) {
        QPushButton* ok = box.addButton(QMessageBox::Ok);
        box.setDefaultButton(ok);
        box.setEscapeButton(ok);
    } else {
        if (!buttons.empty())
            box.setDefaultButton(buttons.front());
        // With three answers, an `escape` of 2 takes the third button; -1, or an index past the
        // end, adds the Cancel button.
        box.setEscapeButton(escape >= 0 && escape < int(buttons.size())
                                ? buttons[size_t(escape)]
                                : box.addButton(QMessageBox::Cancel));
    }
    box.exec();
    for (size_t i = 0; i < buttons.size(); ++i)
        if (box.clickedButton() == buttons[i])
            return int(i);
    // The OK and Cancel buttons are not in `buttons`, so clicking them ends here too.
    return -1;
}

} // namespace

void QtDialogs::warning(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::warning(parent, title, with_drives_joined(text));
}

void QtDialogs::critical(QWidget* parent, const QString& title, const QString& text,
                         const QString& details) {
    QMessageBox box(QMessageBox::Critical, title, with_drives_joined(text), QMessageBox::Ok,
                    parent);
    box.setDetailedText(details);
    box.exec();
}

void QtDialogs::information(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::information(parent, title, with_drives_joined(text));
}

// No is both the default and the Escape button, so only a deliberate Yes returns true.
bool QtDialogs::question(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::Question, title, with_drives_joined(text),
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    // The box lives in this call; the member lets close_question() reach it while exec() is
    // waiting.
    _open_question = &box;
    const int answer = box.exec();
    return answer == QMessageBox::Yes;
}

void QtDialogs::close_question() {
    // Ends the waiting exec() with No, so the caller of question() gets false, as if the user had
    // declined.
    if (_open_question)
        _open_question->done(QMessageBox::No);
}

// Cancel is the default and the Escape button, so pressing Enter at once replaces nothing. Any
// result other than the two named buttons counts as Cancel.
ReplaceChoice QtDialogs::ask_replace(QWidget* parent, const QString& title, const QString& text,
                                     const QString& replace_text, const QString& keep_both_text) {
    QMessageBox box(QMessageBox::Question, title, with_drives_joined(text), QMessageBox::NoButton,
                    parent);
    QPushButton* replace = box.addButton(replace_text, QMessageBox::DestructiveRole);
    QPushButton* keep_both = box.addButton(keep_both_text, QMessageBox::AcceptRole);
    QPushButton* cancel = box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == replace)
        return ReplaceChoice::Replace;
    if (box.clickedButton() == keep_both)
        return ReplaceChoice::KeepBoth;
    return ReplaceChoice::Cancel;
}

// Returns the index of the action clicked, or -1 when the user just confirms with OK or presses
// Escape.
int QtDialogs::information_with_actions(QWidget* parent, const QString& title, const QString& text,
                                        const QStringList& actions) {
    return ask(parent, QMessageBox::Information, title, text, actions, QMessageBox::ActionRole,
               true, -1);
}

int QtDialogs::choose(QWidget* parent, const QString& title, const QString& text,
                      const QStringList& answers, int escape) {
    const int chosen = ask(parent, QMessageBox::Question, title, text, answers,
                           QMessageBox::AcceptRole, false, escape);
    // Callers see their own `escape` value instead of ask()'s -1. BatchRun::start() passes -1 and
    // so can tell a closed question from its answers 0 to 2.
    return chosen < 0 ? escape : chosen;
}

QString QtDialogs::getOpenFileName(QWidget* parent, const QString& caption, const QString& dir,
                                   const QString& filter) {
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QString QtDialogs::getExistingDirectory(QWidget* parent, const QString& caption,
                                        const QString& dir) {
    return QFileDialog::getExistingDirectory(parent, caption, dir);
}

QStringList QtDialogs::getOpenFileNames(QWidget* parent, const QString& caption, const QString& dir,
                                        const QString& filter) {
    return QFileDialog::getOpenFileNames(parent, caption, dir, filter);
}

void QtDialogs::open_folder(const QString& folder) {
    // fromLocalFile() makes a file URL of the path; parsed as a plain URL, a drive letter would be
    // taken for the scheme.
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

void QtDialogs::show_file(const QString& path) {
    // When the platform cannot show the file itself, its folder is opened instead.
    if (!platform_show_file_in_folder(path))
        open_folder(QFileInfo(path).absolutePath());
}

void QtDialogs::notify(QWidget* parent, const QString& title, const QString& body) {
    // The identifier is that of the top-level window holding `parent`, which must not be null.
    platform_notify(title, body, parent->window()->winId());
}
