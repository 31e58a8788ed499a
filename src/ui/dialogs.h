#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>

class QMessageBox;
class QWidget;

// `text` with each drive letter bound to the path after it by a WORD JOINER (U+2060): the line
// breaker would otherwise end a line right after "C:", the only break inside a Windows path
// without spaces, and leave the drive alone at the end of a line.
QString with_drives_joined(const QString& text);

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

    // An information box with `actions` beside its OK button; the index of the action chosen,
    // or -1 for OK and for a box closed without a choice.
    virtual int information_with_actions(QWidget* parent, const QString& title, const QString& text,
                                         const QStringList& actions) = 0;
    // A question with the answers given, in order; the index of the one chosen, or `escape`
    // for a box closed without a choice. Escape presses the answer `escape`; when that is no
    // answer's index, the box has a Cancel button for it.
    virtual int choose(QWidget* parent, const QString& title, const QString& text,
                       const QStringList& answers, int escape) = 0;

    // The chosen path, or an empty text when the dialog was cancelled.
    virtual QString getOpenFileName(QWidget* parent, const QString& caption, const QString& dir,
                                    const QString& filter) = 0;
    // The chosen paths, none when the dialog was cancelled.
    virtual QStringList getOpenFileNames(QWidget* parent, const QString& caption,
                                         const QString& dir, const QString& filter) = 0;
    virtual QString getExistingDirectory(QWidget* parent, const QString& caption,
                                         const QString& dir) = 0;

    // The way from a result to the desktop: the file manager on a folder, or on a file with
    // that file selected where the desktop can (the folder otherwise); a desktop notification
    // (the notification area's message on Windows).
    virtual void open_folder(const QString& folder) = 0;
    virtual void show_file(const QString& path) = 0;
    virtual void notify(QWidget* parent, const QString& title, const QString& body) = 0;
};

// The real boxes and dialogs: QMessageBox and QFileDialog.
class QtDialogs : public Dialogs {
public:
    void warning(QWidget* parent, const QString& title, const QString& text) override;
    void critical(QWidget* parent, const QString& title, const QString& text,
                  const QString& details) override;
    void information(QWidget* parent, const QString& title, const QString& text) override;
    bool question(QWidget* parent, const QString& title, const QString& text) override;
    int information_with_actions(QWidget* parent, const QString& title, const QString& text,
                                 const QStringList& actions) override;
    int choose(QWidget* parent, const QString& title, const QString& text,
               const QStringList& answers, int escape) override;
    void close_question() override;
    ReplaceChoice ask_replace(QWidget* parent, const QString& title, const QString& text,
                              const QString& replace_text, const QString& keep_both_text) override;
    QString getOpenFileName(QWidget* parent, const QString& caption, const QString& dir,
                            const QString& filter) override;
    QStringList getOpenFileNames(QWidget* parent, const QString& caption, const QString& dir,
                                 const QString& filter) override;
    QString getExistingDirectory(QWidget* parent, const QString& caption,
                                 const QString& dir) override;
    void open_folder(const QString& folder) override;
    void show_file(const QString& path) override;
    void notify(QWidget* parent, const QString& title, const QString& body) override;

private:
    QPointer<QMessageBox> _open_question;
};
