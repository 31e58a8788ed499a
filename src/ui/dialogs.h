#pragma once

#include <QPointer>
#include <QString>

class QMessageBox;
class QWidget;

// The answers to "the output file exists".
enum class ReplaceChoice { Replace, KeepBoth, Cancel };

// The window's message boxes and file dialogs, behind one small interface so that tests can
// answer them without a nested event loop. Every box is modal with the window as parent.
class Dialogs {
public:
    virtual ~Dialogs() = default;

    virtual void warning(QWidget* parent, const QString& title, const QString& text) = 0;
    // `details`, when not empty, goes behind the box's "Show Details..." button.
    virtual void critical(QWidget* parent, const QString& title, const QString& text,
                          const QString& details) = 0;
    virtual void information(QWidget* parent, const QString& title, const QString& text) = 0;
    // Yes and No, No the default; true for Yes. A box closed without a choice answers No.
    virtual bool question(QWidget* parent, const QString& title, const QString& text) = 0;
    // Closes the open question, if any, as if No had been chosen: what it asked about has
    // ended meanwhile.
    virtual void close_question() = 0;
    // The output exists: replace it, keep both, or cancel (the default, also for a box closed
    // without a choice). The buttons carry the given texts.
    virtual ReplaceChoice ask_replace(QWidget* parent, const QString& title, const QString& text,
                                      const QString& replace_text,
                                      const QString& keep_both_text) = 0;

    // The chosen path, or an empty text when the dialog was cancelled.
    virtual QString getOpenFileName(QWidget* parent, const QString& caption, const QString& dir,
                                    const QString& filter) = 0;
    virtual QString getExistingDirectory(QWidget* parent, const QString& caption,
                                         const QString& dir) = 0;
};

// The real boxes and dialogs: QMessageBox and QFileDialog.
class QtDialogs : public Dialogs {
public:
    void warning(QWidget* parent, const QString& title, const QString& text) override;
    void critical(QWidget* parent, const QString& title, const QString& text,
                  const QString& details) override;
    void information(QWidget* parent, const QString& title, const QString& text) override;
    bool question(QWidget* parent, const QString& title, const QString& text) override;
    void close_question() override;
    ReplaceChoice ask_replace(QWidget* parent, const QString& title, const QString& text,
                              const QString& replace_text, const QString& keep_both_text) override;
    QString getOpenFileName(QWidget* parent, const QString& caption, const QString& dir,
                            const QString& filter) override;
    QString getExistingDirectory(QWidget* parent, const QString& caption,
                                 const QString& dir) override;

private:
    QPointer<QMessageBox> _open_question;
};
