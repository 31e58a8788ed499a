#pragma once

// For window tests only (needs the window library): a Dialogs double that records every box
// and answers from queued replies at once, without a nested event loop.

#include "ui/dialogs.h"

#include <QList>
#include <QQueue>
#include <QString>
#include <functional>

struct ShownDialog {
    QString kind; // "warning", "critical", "information", "question", "open_file", "directory"
    QString title;
    QString text;
};

class ScriptedDialogs : public Dialogs {
public:
    QList<ShownDialog> shown;
    QQueue<bool> question_replies; // an empty queue answers No, like a box closed unanswered
    QQueue<QString> path_replies;  // file and folder dialogs; an empty queue cancels
    // Runs while a box is "open", after it is recorded: lets a test handle queued events there,
    // as the nested event loop of a real box would.
    std::function<void(const ShownDialog&)> while_open;

    void warning(QWidget*, const QString& title, const QString& text) override {
        record({QStringLiteral("warning"), title, text});
    }
    void critical(QWidget*, const QString& title, const QString& text) override {
        record({QStringLiteral("critical"), title, text});
    }
    void information(QWidget*, const QString& title, const QString& text) override {
        record({QStringLiteral("information"), title, text});
    }
    bool question(QWidget*, const QString& title, const QString& text) override {
        record({QStringLiteral("question"), title, text});
        return !question_replies.isEmpty() && question_replies.dequeue();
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
};
