/*
 * Makes a stack take its size from its current page. A page change or a new page leads to
 * _fit_to_current_page(), which sets the policies and asks for a new layout; the size methods then
 * answer for the current page, or as QStackedWidget does when there is none.
 */
#include "ui/page_sized_stack.h"

PageSizedStack::PageSizedStack(QWidget* parent) : QStackedWidget(parent) {
    connect(this, &QStackedWidget::currentChanged, this, &PageSizedStack::_fit_to_current_page);
}

void PageSizedStack::add_page(QWidget* page) {
    addWidget(page);
    // A page added after the first does not become current, so no currentChanged signal would set
    // its policy.
    _fit_to_current_page();
}

// Hidden pages are ignored by the layouts around, so that they neither widen nor lengthen it.
void PageSizedStack::_fit_to_current_page() {
    for (int i = 0; i < count(); ++i) {
        const auto policy = i == currentIndex() ? QSizePolicy::Preferred : QSizePolicy::Ignored;
        widget(i)->setSizePolicy(policy, policy);
    }
    updateGeometry();
}

QSize PageSizedStack::sizeHint() const {
    const QWidget* page = currentWidget();
    return page != nullptr ? page->sizeHint() : QStackedWidget::sizeHint();
}

QSize PageSizedStack::minimumSizeHint() const {
    const QWidget* page = currentWidget();
    return page != nullptr ? page->minimumSizeHint() : QStackedWidget::minimumSizeHint();
}

bool PageSizedStack::hasHeightForWidth() const {
    const QWidget* page = currentWidget();
    return page != nullptr && page->hasHeightForWidth();
}

int PageSizedStack::heightForWidth(int width) const {
    const QWidget* page = currentWidget();
    return page != nullptr ? page->heightForWidth(width) : QStackedWidget::heightForWidth(width);
}

int StackPage::heightForWidth(int width) const {
    // isHidden() is about the page's own state: the current page of a window not yet shown still
    // gives its height.
    return isHidden() ? -1 : QWidget::heightForWidth(width);
}
