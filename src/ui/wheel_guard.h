#pragma once

#include <QObject>
#include <QSet>

class QEvent;
class QWidget;

// Keeps the mouse wheel from changing combo boxes and spin boxes while the user scrolls past
// them: a combo box takes the wheel only while its list is open, a spin box only while it has
// focus, and a widget registered here (or carrying the property "blockWheelAlways") never. A
// blocked event is left unaccepted, so Qt offers it to the parents and a surrounding view keeps
// scrolling.
class WheelGuard : public QObject {
    Q_OBJECT

public:
    explicit WheelGuard(QObject* parent = nullptr);

    // Installs the guard as event filter on `widget`. A widget that Qt focuses on a wheel turn
    // (Qt::WheelFocus, the spin boxes' and combo boxes' default) is moved to Qt::StrongFocus:
    // otherwise the turn would focus an unfocused spin box before the guard sees it.
    void install_on(QWidget* widget);

    void register_always_block(QWidget* widget);
    void unregister_always_block(QWidget* widget);

    bool _should_block_wheel_always(const QObject* obj) const;

    bool eventFilter(QObject* obj, QEvent* event) override;

private:
    bool _blocks_wheel(QObject* obj) const;

    QSet<const QObject*> _always_block_widgets;
};
