#pragma once

#include <QStackedWidget>

// A stacked widget as large as its current page. Qt's own is as large as its largest page, so
// a short page would spread its rows over the room of a tall one.
class PageSizedStack : public QStackedWidget {
    Q_OBJECT

public:
    explicit PageSizedStack(QWidget* parent = nullptr);

    // addWidget for a page, which is then sized like the others. A page added before it is
    // filled is not laid out yet; the first is shown at once.
    void add_page(QWidget* page);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

private:
    void _fit_to_current_page();
};

// A page for a PageSizedStack whose rows wrap their text. Qt's stacked layout asks every page,
// hidden or not, how tall it would be at a width; a hidden StackPage answers that it has no
// such height, so that it does not lengthen the current one.
class StackPage : public QWidget {
    Q_OBJECT

public:
    using QWidget::QWidget;

    int heightForWidth(int width) const override;
};
