#include "ui/label_column.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <algorithm>

LabelColumn::LabelColumn(int minimum_width, QObject* parent)
    : QObject(parent), _minimum_width(minimum_width) {}

void LabelColumn::add(QWidget* label) {
    _labels.append(label);
    label->installEventFilter(this);
    _stale = true;
}

bool LabelColumn::eventFilter(QObject* obj, QEvent* event) {
    switch (event->type()) {
    case QEvent::Polish:
    case QEvent::FontChange:
    case QEvent::StyleChange:
        // Measuring text costs; labels out of sight are measured when they show.
        _stale = true;
        if (static_cast<QWidget*>(obj)->isVisible())
            _align_soon();
        break;
    case QEvent::Show:
        if (_stale)
            _align();
        break;
    default:
        break;
    }
    return QObject::eventFilter(obj, event);
}

void LabelColumn::_align_soon() {
    // The filter sees a font change before the label itself does, whose size hint still has
    // the old font then; and a theme switch changes every label: measure once, afterwards.
    if (_align_pending) {
        return;
    }
    _align_pending = true;
    QTimer::singleShot(0, this, [this] {
        _align_pending = false;
        _align();
    });
}

void LabelColumn::_align() {
    _stale = false;
    // A rich-text label's size hint grows to its minimum width: back to the floor first, so
    // that a column widened for a larger font narrows again.
    int width = _minimum_width;
    for (QWidget* label : std::as_const(_labels)) {
        if (label) {
            label->setMinimumWidth(_minimum_width);
            width = std::max(width, label->sizeHint().width());
        }
    }
    for (QWidget* label : std::as_const(_labels)) {
        if (label) {
            label->setMinimumWidth(width);
        }
    }
}
