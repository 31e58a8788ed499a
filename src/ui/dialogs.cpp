#include "ui/dialogs.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

void QtDialogs::warning(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::warning(parent, title, text);
}

void QtDialogs::critical(QWidget* parent, const QString& title, const QString& text,
                         const QString& details) {
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok, parent);
    box.setDetailedText(details);
    box.exec();
}

void QtDialogs::information(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::information(parent, title, text);
}

bool QtDialogs::question(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, parent);
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    _open_question = &box;
    const int answer = box.exec();
    return answer == QMessageBox::Yes;
}

void QtDialogs::close_question() {
    if (_open_question)
        _open_question->done(QMessageBox::No);
}

ReplaceChoice QtDialogs::ask_replace(QWidget* parent, const QString& title, const QString& text,
                                     const QString& replace_text, const QString& keep_both_text) {
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, parent);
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

QString QtDialogs::getOpenFileName(QWidget* parent, const QString& caption, const QString& dir,
                                   const QString& filter) {
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QString QtDialogs::getExistingDirectory(QWidget* parent, const QString& caption,
                                        const QString& dir) {
    return QFileDialog::getExistingDirectory(parent, caption, dir);
}
