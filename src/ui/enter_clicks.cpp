/*
 * Filters a button's events before the button sees them and turns a plain Enter press into a
 * click.
 */
#include "ui/enter_clicks.h"

#include <QAbstractButton>
#include <QKeyEvent>

void EnterClicks::install_on(QAbstractButton* button) {
    button->installEventFilter(this);
}

bool EnterClicks::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    // Enter with a modifier is someone else's shortcut.
    const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    auto* button = qobject_cast<QAbstractButton*>(watched);
    // Holding Enter clicks once: its auto-repeated presses, like every other key press refused
    // here, go on to the button unfiltered.
    if (!enter || !plain || !button || !button->isEnabled() || key->isAutoRepeat())
        return false;
    button->click();
    // Consumes the press, so that neither the button nor its parents handle it again.
    return true;
}
