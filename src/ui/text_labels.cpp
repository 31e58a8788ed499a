/*
 * Measures label text once and answers later layout questions from a cache. LineLabel keeps a
 * single size hint, WrappingLabel the heights for four widths, both in mutable members filled by
 * const methods. A cached value holds until the text differs from the one measured or event() sees
 * a change that changes_measure() recognises.
 */
#include "ui/text_labels.h"

#include <QEvent>
#include <QStyle>
#include <QTextDocument>

namespace {

// Whether `event` changes what a label's text measures: the font, the style sheet's padding, the
// margins.
bool changes_measure(const QEvent* event) {
    switch (event->type()) {
    case QEvent::Polish:
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::ContentsRectChange:
        return true;
    default:
        return false;
    }
}

} // namespace

LineLabel::LineLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {}

QSize LineLabel::sizeHint() const {
    if (_measured_as_qt())
        return QLabel::sizeHint();
    // An invalid size marks an empty cache. The text is compared here because changes_measure()
    // lists no event for a new text.
    if (!_hint.isValid() || text() != _measured_text) {
        // Polishing can change the font and send events that clear _hint, so it comes before the
        // measuring.
        ensurePolished();
        _measured_text = text();
        _hint = _measure();
    }
    return _hint;
}

QSize LineLabel::minimumSizeHint() const {
    return _measured_as_qt() ? QLabel::minimumSizeHint() : sizeHint();
}

bool LineLabel::event(QEvent* event) {
    // Cleared before QLabel handles the event, so that a size asked for during the handling is
    // measured anew.
    if (changes_measure(event))
        _hint = QSize();
    return QLabel::event(event);
}

// Any '&' counts, even in "A & B", since QLabel may read it as a mnemonic.
bool LineLabel::_measured_as_qt() const {
    const bool plain = textFormat() == Qt::PlainText ||
                       (textFormat() == Qt::AutoText && !Qt::mightBeRichText(text()));
    return !plain || wordWrap() || text().contains(QLatin1Char('&')) || !pixmap().isNull();
}

// QLabel's measure of a text that does not wrap, with its margin and indent.
QSize LineLabel::_measure() const {
    const QFontMetrics metrics = fontMetrics();
    const int align = QStyle::visualAlignment(layoutDirection(), alignment());
    int horizontal = 2 * margin();
    int vertical = horizontal;
    int indentation = indent();
    // A negative indent means automatic, and counts just when there is a frame. With a margin of 2
    // and an 'x' 7 wide, it is 7 - 4 = 3, and horizontal grows from 4 to 7 for left-aligned text.
    if (indentation < 0 && frameWidth() != 0)
        indentation = metrics.horizontalAdvance(QLatin1Char('x')) - margin() * 2;
    if (indentation > 0) {
        if ((align & Qt::AlignLeft) != 0 || (align & Qt::AlignRight) != 0)
            horizontal += indentation;
        if ((align & Qt::AlignTop) != 0 || (align & Qt::AlignBottom) != 0)
            vertical += indentation;
    }
    const QMargins margins = contentsMargins();
    const QSize around(margins.left() + margins.right(), margins.top() + margins.bottom());
    const int flags = align & ~(Qt::AlignVCenter | Qt::AlignHCenter);
    const QRect box =
        metrics.boundingRect(0, 0, 2000 - horizontal - around.width(), 2000, flags, text());
    // An explicit minimum size still wins over a smaller text.
    return (QSize(box.width() + horizontal, box.height() + vertical) + around)
        .expandedTo(minimumSize());
}

WrappingLabel::WrappingLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setWordWrap(true);
}

int WrappingLabel::heightForWidth(int width) const {
    // Empty slots have width -1, which no laid-out width equals, so clearing them forces a new
    // measure.
    if (text() != _measured_text) {
        _measured_text = text();
        _answers.fill({});
    }
    for (const Answer& answer : _answers) {
        if (answer.width == width)
            return answer.height;
    }
    const int height = QLabel::heightForWidth(width);
    // The slots are used in a ring: a fifth width overwrites the oldest of the four.
    _answers[_next] = {width, height};
    _next = (_next + 1) % _answers.size();
    return height;
}

bool WrappingLabel::event(QEvent* event) {
    if (changes_measure(event))
        _answers.fill({});
    return QLabel::event(event);
}
