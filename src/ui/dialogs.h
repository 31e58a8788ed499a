#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// The window's message boxes and file dialogs, behind one small interface so that tests can
// answer them without a nested event loop. Every box is modal with the window as parent.
class Dialogs {
public:
    virtual ~Dialogs() = default;

    virtual void warning(QWidget* parent, const QString& title, const QString& text) = 0;
    virtual void critical(QWidget* parent, const QString& title, const QString& text) = 0;
    virtual void information(QWidget* parent, const QString& title, const QString& text) = 0;
    // Yes and No; true for Yes. A box closed without a choice answers No.
    virtual bool question(QWidget* parent, const QString& title, const QString& text) = 0;

    // An information box with `actions` beside its OK button; the index of the action chosen,
    // or -1 for OK and for a box closed without a choice.
    virtual int information_with_actions(QWidget* parent, const QString& title, const QString& text,
                                         const QStringList& actions) = 0;
    // A question with the answers given, in order; the index of the one chosen, or `escape`
    // for a box closed without a choice.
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
    void critical(QWidget* parent, const QString& title, const QString& text) override;
    void information(QWidget* parent, const QString& title, const QString& text) override;
    bool question(QWidget* parent, const QString& title, const QString& text) override;
    int information_with_actions(QWidget* parent, const QString& title, const QString& text,
                                 const QStringList& actions) override;
    int choose(QWidget* parent, const QString& title, const QString& text,
               const QStringList& answers, int escape) override;
    QString getOpenFileName(QWidget* parent, const QString& caption, const QString& dir,
                            const QString& filter) override;
    QStringList getOpenFileNames(QWidget* parent, const QString& caption, const QString& dir,
                                 const QString& filter) override;
    QString getExistingDirectory(QWidget* parent, const QString& caption,
                                 const QString& dir) override;
    void open_folder(const QString& folder) override;
    void show_file(const QString& path) override;
    void notify(QWidget* parent, const QString& title, const QString& body) override;
};
