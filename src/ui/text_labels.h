#pragma once

#include <QLabel>

#include <array>

// Labels that lay their text out fewer times than Qt's own. Laying out is shaping the text with
// the font's rules, the main cost of the window's start: Qt's label lays its text out three
// times for its size hints, and anew for every height a layout asks of a wrapped one. Both
// classes measure exactly as QLabel does; a new text, font, style or margin measures again.

// A label of one line of plain text, measured once: its size hint is its minimum as well (a
// text that does not wrap is as wide at any width). A text that QLabel would read otherwise (rich
// text, a mnemonic) is left to QLabel.
class LineLabel : public QLabel {
    Q_OBJECT

public:
    explicit LineLabel(const QString& text = QString(), QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;

private:
    bool _measured_as_qt() const;
    QSize _measure() const;

    mutable QString _measured_text;
    mutable QSize _hint;
};

// A word-wrapped label that remembers the heights it gave for the last few widths: Qt's layouts
// ask again and again at the same widths (the minimum height for a width is not cached by Qt).
// At start-up the three wrapped texts of the file card were laid out 74 times.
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
    mutable QString _measured_text;
    mutable std::array<Answer, 4> _answers;
    mutable std::size_t _next = 0;
};
