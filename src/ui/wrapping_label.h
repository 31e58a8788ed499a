#pragma once

#include <QLabel>

#include <array>

// A word-wrapped label that remembers the heights it gave for the last few widths. Qt's layouts
// ask a wrapping label for its height at the same widths again and again (the minimum height for
// a width is not cached by Qt), and each answer lays the text out anew: at start-up the three
// wrapped texts of the file card were shaped 74 times.
class WrappingLabel : public QLabel {
    Q_OBJECT

public:
    explicit WrappingLabel(const QString& text = QString(), QWidget* parent = nullptr);

    int heightForWidth(int width) const override;

protected:
    bool event(QEvent* event) override;

private:
    struct Answer {
        int width = -1;
        int height = 0;
    };
    // The text the answers are for: a new text makes them stale.
    mutable QString _measured_text;
    mutable std::array<Answer, 4> _answers;
    mutable std::size_t _next = 0;
};
