#pragma once

// For window tests only (needs the window library): a Dialogs double that records every box
// and answers from queued replies at once, without a nested event loop.

#include "ui/dialogs.h"

#include <QList>
#include <QQueue>
#include <QString>
#include <functional>

struct ShownDialog {
    // "warning", "critical", "information", "question", "choice", "replace", "open_file",
    // "directory"; the desktop's "open_folder", "show_file", "notify"
    QString kind;
    QString title;
    QString text;
    QString details = {};     // a critical box's details
    QStringList buttons = {}; // the answers or actions offered besides OK
};

class ScriptedDialogs : public Dialogs {
public:
    QList<ShownDialog> shown;
    QQueue<bool> question_replies;     // an empty queue answers No, like a box closed unanswered
    QQueue<QString> path_replies;      // file and folder dialogs; an empty queue cancels
    QQueue<QStringList> paths_replies; // multi-file dialogs; an empty queue cancels
    QQueue<int> choice_replies; // boxes with several answers; an empty queue closes unanswered
    QQueue<ReplaceChoice> replace_replies; // an empty queue cancels
    int questions_closed = 0;              // questions closed by the window while open
    // Runs while a box is "open", after it is recorded: lets a test handle queued events there,
    // as the nested event loop of a real box would.
    std::function<void(const ShownDialog&)> while_open;

    void warning(QWidget*, const QString& title, const QString& text) override {
        record({QStringLiteral("warning"), title, text});
    }
    void critical(QWidget*, const QString& title, const QString& text,
                  const QString& details) override {
        record({QStringLiteral("critical"), title, text, details});
    }
    void information(QWidget*, const QString& title, const QString& text) override {
        record({QStringLiteral("information"), title, text});
    }
    bool question(QWidget*, const QString& title, const QString& text) override {
        question_open_ = true;
        const int closed_before = questions_closed;
        record({QStringLiteral("question"), title, text});
        question_open_ = false;
        const bool yes = !question_replies.isEmpty() && question_replies.dequeue();
        return yes && questions_closed == closed_before; // a closed box answers No
    }
    void close_question() override { questions_closed += question_open_; }
    ReplaceChoice ask_replace(QWidget*, const QString& title, const QString& text,
                              const QString& replace_text, const QString& keep_both_text) override {
        record({QStringLiteral("replace"), title, text,
                replace_text + QLatin1Char('|') + keep_both_text});
        return replace_replies.isEmpty() ? ReplaceChoice::Cancel : replace_replies.dequeue();
    }
    int information_with_actions(QWidget*, const QString& title, const QString& text,
                                 const QStringList& actions) override {
        record({QStringLiteral("information"), title, text, {}, actions});
        return choice_replies.isEmpty() ? -1 : choice_replies.dequeue();
    }
    int choose(QWidget*, const QString& title, const QString& text, const QStringList& answers,
               int escape) override {
        record({QStringLiteral("choice"), title, text, {}, answers});
        return choice_replies.isEmpty() ? escape : choice_replies.dequeue();
    }
    QStringList getOpenFileNames(QWidget*, const QString& caption, const QString& dir,
                                 const QString& filter) override {
        // The same dialog as for one file, which now takes several: a single path reply
        // answers it too.
        record({QStringLiteral("open_file"), caption, dir + QLatin1Char('|') + filter});
        if (!paths_replies.isEmpty())
            return paths_replies.dequeue();
        const QString path = next_path();
        return path.isEmpty() ? QStringList() : QStringList{path};
    }
    void open_folder(const QString& folder) override {
        record({QStringLiteral("open_folder"), QString(), folder});
    }
    void show_file(const QString& path) override {
        record({QStringLiteral("show_file"), QString(), path});
    }
    void notify(QWidget*, const QString& title, const QString& body) override {
        record({QStringLiteral("notify"), title, body});
    }
    QString getOpenFileName(QWidget*, const QString& caption, const QString& dir,
                            const QString& filter) override {
        record({QStringLiteral("open_file"), caption, dir + QLatin1Char('|') + filter});
        return next_path();
    }
    QString getExistingDirectory(QWidget*, const QString& caption, const QString& dir) override {
        record({QStringLiteral("directory"), caption, dir});
        return next_path();
    }

    QStringList kinds() const {
        QStringList result;
        for (const ShownDialog& dialog : shown) {
            result << dialog.kind;
        }
        return result;
    }

private:
    void record(const ShownDialog& dialog) {
        shown.append(dialog);
        if (while_open) {
            while_open(dialog);
        }
    }
    QString next_path() { return path_replies.isEmpty() ? QString() : path_replies.dequeue(); }
    bool question_open_ = false;
};
