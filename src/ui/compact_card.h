#pragma once

#include <QFrame>
#include <QString>

class QLayout;
class QVBoxLayout;

// A titled card, the container of every section of the window: a bold header label above a
// body frame whose layout the window fills.
class CompactCard : public QFrame {
    Q_OBJECT

public:
    // Creates the body's layout; pass &CompactCard::make_layout<QGridLayout> for a grid body.
    using LayoutFactory = QLayout* (*)();

    template <class Layout> static QLayout* make_layout() { return new Layout; }

    explicit CompactCard(const QString& title,
                         LayoutFactory body_layout_cls = &make_layout<QVBoxLayout>,
                         QWidget* parent = nullptr);
    CompactCard(const QString& title, QWidget* parent);

    // body_layout as the class it was created with (nullptr for another class).
    template <class Layout> Layout* body_as() const { return qobject_cast<Layout*>(body_layout); }

    QFrame* body_frame = nullptr;
    QLayout* body_layout = nullptr;
};
