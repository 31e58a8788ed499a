/*
 * Filters wheel events on the widgets it is installed on and decides for each event whether the
 * widget may have it. Registered or marked widgets are refused first, then combo boxes and spin
 * boxes are judged by their present state. Registering alone blocks nothing: install_on() must
 * also be called for the events to arrive here.
 */
#include "ui/wheel_guard.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QSpinBox>
#include <QWidget>

WheelGuard::WheelGuard(QObject* parent) : QObject(parent) {}

void WheelGuard::install_on(QWidget* widget) {
    widget->installEventFilter(this);
    if (widget->focusPolicy() == Qt::WheelFocus) {
        widget->setFocusPolicy(Qt::StrongFocus);
    }
}

void WheelGuard::register_always_block(QWidget* widget) {
    // A second registration would connect to destroyed again.
    if (widget == nullptr || _always_block_widgets.contains(widget)) {
        return;
    }
    _always_block_widgets.insert(widget);
    // A destroyed widget's address may be reused by a new one, which must not inherit the block.
    connect(widget, &QObject::destroyed, this,
            [this](QObject* gone) { _always_block_widgets.remove(gone); });
}

void WheelGuard::unregister_always_block(QWidget* widget) {
    // True just for a registered widget, so null or an unknown widget changes nothing.
    if (_always_block_widgets.remove(widget)) {
        disconnect(widget, &QObject::destroyed, this, nullptr);
    }
}

bool WheelGuard::_should_block_wheel_always(const QObject* obj) const {
    if (_always_block_widgets.contains(obj)) {
        return true;
    }
    // A property that was never set reads as false.
    return obj != nullptr && obj->property("blockWheelAlways").toBool();
}

bool WheelGuard::_blocks_wheel(QObject* obj) const {
    if (_should_block_wheel_always(obj)) {
        return true;
    }
    if (auto* combo = qobject_cast<QComboBox*>(obj)) {
        return !combo->view()->isVisible();
    }
    if (auto* spin = qobject_cast<QSpinBox*>(obj)) {
        return !spin->hasFocus();
    }
    return false;
}

bool WheelGuard::eventFilter(QObject* obj, QEvent* event) {
    if (event->type() == QEvent::Wheel && _blocks_wheel(obj)) {
        event->ignore();
        // Returning true keeps the event from the widget itself.
        return true;
    }
    return QObject::eventFilter(obj, event);
}
