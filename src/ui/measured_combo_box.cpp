/*
 * Keeps the combo box's size hint in _hint, where an invalid QSize means that it has to be
 * measured. Changes to the items empty it only until the first show event, a font or style change
 * at any time, and the next sizeHint() fills it again.
 */
#include "ui/measured_combo_box.h"

#include <QAbstractItemModel>
#include <QEvent>

MeasuredComboBox::MeasuredComboBox(QWidget* parent) : QComboBox(parent) {
    QAbstractItemModel* items = model();
    connect(items, &QAbstractItemModel::rowsInserted, this, &MeasuredComboBox::_forget_until_shown);
    connect(items, &QAbstractItemModel::rowsRemoved, this, &MeasuredComboBox::_forget_until_shown);
    connect(items, &QAbstractItemModel::dataChanged, this, &MeasuredComboBox::_forget_until_shown);
    connect(items, &QAbstractItemModel::modelReset, this, &MeasuredComboBox::_forget_until_shown);
}

QSize MeasuredComboBox::sizeHint() const {
    if (!_hint.isValid())
        _hint = QComboBox::sizeHint();
    return _hint;
}

QSize MeasuredComboBox::minimumSizeHint() const {
    // With a minimum contents length the two hints differ, so the kept one cannot serve for both.
    return minimumContentsLength() == 0 ? sizeHint() : QComboBox::minimumSizeHint();
}

void MeasuredComboBox::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        _hint = QSize();
    // _hint is already empty here, so a hint asked for while the base class handles the change is
    // not the old one.
    QComboBox::changeEvent(event);
}

void MeasuredComboBox::showEvent(QShowEvent* event) {
    _shown = true;
    QComboBox::showEvent(event);
}

void MeasuredComboBox::_forget_until_shown() {
    if (!_shown)
        _hint = QSize();
}
