#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QEvent;
class QWidget;

// Row labels that sit in rows of their own yet should form one column, so that the values
// beside them line up: every label is made at least as wide as the widest one needs. The
// width follows the font and style sheet in force, so it is worked out again whenever one of
// the labels is polished or its font or style changes (a theme switch, the application font),
// or, for labels out of sight meanwhile, when they show.
class LabelColumn : public QObject {
    Q_OBJECT

public:
    // `minimum_width`: the narrowest the column gets, however short its labels.
    LabelColumn(int minimum_width, QObject* parent);

    void add(QWidget* label);

    bool eventFilter(QObject* obj, QEvent* event) override;

private:
    void _align_soon();
    void _align();

    int _minimum_width;
    QList<QPointer<QWidget>> _labels;
    bool _align_pending = false;
    bool _stale = false; // the labels have changed since they were last measured
};
