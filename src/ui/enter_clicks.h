#pragma once

#include <QObject>

class QAbstractButton;

// Enter and keypad Enter press the focused button, as Space does: Qt gives Enter to buttons
// in dialogs only. One instance serves every button it is installed on.
class EnterClicks : public QObject {
public:
    using QObject::QObject;
    void install_on(QAbstractButton* button);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
