/*
 * Answers repeated height questions of a wrapped label from four remembered widths, laying the
 * text out just for a width it does not hold. A text that differs from the measured one, or an
 * event that alters the layout, empties the memory.
 */
#include "ui/wrapping_label.h"

#include <QEvent>

WrappingLabel::WrappingLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setWordWrap(true);
}

int WrappingLabel::heightForWidth(int width) const {
    if (text() != _measured_text) {
        _measured_text = text();
        _answers.fill({});
    }
    for (const Answer& answer : _answers) {
        if (answer.width == width)
            return answer.height;
    }
    const int height = QLabel::heightForWidth(width);
    // Replaces the oldest answer once all four slots are filled.
    _answers[_next] = {width, height};
    _next = (_next + 1) % _answers.size();
    return height;
}

bool WrappingLabel::event(QEvent* event) {
    // What else decides the height: the font, the style sheet's padding and the margins.
    switch (event->type()) {
    case QEvent::Polish:
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::ContentsRectChange:
        // Cleared before QLabel handles the event, which may lead to new height questions.
        _answers.fill({});
        break;
    default:
        break;
    }
    return QLabel::event(event);
}
