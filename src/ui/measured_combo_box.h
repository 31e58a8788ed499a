#pragma once

#include <QComboBox>

// A combo box that measures its items once. Qt's own measures every item's text for the size
// hint, again for the minimum size hint (the same figure while no minimum contents length is
// set) and once more at the first show, with the items it measured already: at start-up that was
// a third of the window's text shaping. Like Qt's, the width follows the items until the first
// show and is kept from then on; a change of font or style measures again.
class MeasuredComboBox : public QComboBox {
    Q_OBJECT

public:
    explicit MeasuredComboBox(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void _forget_until_shown();

    mutable QSize _hint;
    bool _shown = false;
};
