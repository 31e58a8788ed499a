/*
 * Shows the conversion queue in a table and turns the user's remove and clear actions into calls
 * on it. The queue is the table's model and its answers decide whether edited() is emitted. The
 * widget holds the queue and the translations by reference, so both must outlive it.
 * _update_buttons() works out both buttons afresh from the selection, the running flag and the
 * queue.
 */
#include "ui/queue_widget.h"

#include "core/conversion_queue.h"
#include "utils/translations.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <vector>

namespace {

// Enough rows to see the batch at a glance; the list scrolls beyond.
constexpr int kVisibleRows = 6;

} // namespace

QueueWidget::QueueWidget(ConversionQueue& queue, const TranslationManager& tr, QWidget* parent)
    : QWidget(parent), _queue(queue), _tr(tr) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);

    // Created without a parent, like the widgets below; adding them to the layout makes them
    // children of this widget, which then deletes them.
    view = new QTableView;
    view->setModel(&queue);
    view->setObjectName(QStringLiteral("queueView"));
    view->setAccessibleName(tr(QStringLiteral("queue_list")));
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setShowGrid(false);
    view->setAlternatingRowColors(true);
    view->setWordWrap(false);
    view->verticalHeader()->hide();
    view->horizontalHeader()->setSectionResizeMode(ConversionQueue::NameColumn,
                                                   QHeaderView::Stretch);
    view->horizontalHeader()->setSectionResizeMode(ConversionQueue::DetailsColumn,
                                                   QHeaderView::ResizeToContents);
    view->horizontalHeader()->setSectionResizeMode(ConversionQueue::StateColumn,
                                                   QHeaderView::ResizeToContents);
    // The vertical header sets the row height even while hidden. With a font 16 pixels high a row
    // gets 24, and the minimum height below is 6 * 24 = 144.
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 8);
    view->setMinimumHeight(view->verticalHeader()->defaultSectionSize() * kVisibleRows);
    view->installEventFilter(this);
    layout->addWidget(view);

    auto* buttons = new QHBoxLayout;
    btn_remove = new QPushButton(tr(QStringLiteral("queue_remove")));
    btn_clear = new QPushButton(tr(QStringLiteral("queue_clear")));
    buttons->addWidget(btn_remove);
    buttons->addWidget(btn_clear);
    buttons->addStretch();
    layout->addLayout(buttons);

    overall_bar = new QProgressBar;
    overall_bar->setRange(0, 100);
    overall_bar->setFormat(tr(QStringLiteral("percent_of_bar")));
    overall_bar->setAccessibleName(tr(QStringLiteral("batch_progress")));
    label_overall = new QLabel;
    label_overall->setWordWrap(true);
    layout->addWidget(overall_bar);
    layout->addWidget(label_overall);
    // Hidden until a run starts; set_running(false) does not hide them again, so the last figures
    // can still be read.
    overall_bar->hide();
    label_overall->hide();

    connect(btn_remove, &QPushButton::clicked, this, &QueueWidget::_remove_selected);
    connect(btn_clear, &QPushButton::clicked, this, [this] {
        if (_queue.clear())
            emit edited();
    });
    // setModel() gives the view a new selection model, so this connection has to come after it.
    connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &QueueWidget::_update_buttons);
    // A reset clears the selection without a selectionChanged signal, so Remove would stay enabled
    // if only the selection were watched.
    connect(&queue, &QAbstractItemModel::modelReset, this, &QueueWidget::_update_buttons);
    // New rows leave the selection alone but can end the empty state that keeps Clear off.
    connect(&queue, &QAbstractItemModel::rowsInserted, this, &QueueWidget::_update_buttons);
    _update_buttons();
}

void QueueWidget::set_running(bool running) {
    _running = running;
    if (running) {
        overall_bar->show();
        label_overall->show();
    }
    // Reads _running, so it has to come after the assignment above.
    _update_buttons();
}

void QueueWidget::show_overall(double fraction, int ended, int total, const QString& time_left) {
    // The cast drops the fraction: 0.999 shows as 99, and 100 appears only when the whole batch is
    // done.
    overall_bar->setValue(int(fraction * 100));
    QString text = _tr(QStringLiteral("batch_overall"))
                       .replace(QStringLiteral("{done}"), QString::number(ended))
                       .replace(QStringLiteral("{total}"), QString::number(total));
    // An empty time_left means that it is not known; the dash is then left out with it.
    if (!time_left.isEmpty())
        text += QStringLiteral(" \u2013 ") +
                _tr(QStringLiteral("batch_time_left")).replace(QStringLiteral("{time}"), time_left);
    label_overall->setText(text);
}

bool QueueWidget::eventFilter(QObject* watched, QEvent* event) {
    // Delete removes the selected rows, as in a file manager.
    if (watched == view && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        _remove_selected();
        // The key is consumed even when nothing was removed, so the table does not handle it as
        // well.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void QueueWidget::_remove_selected() {
    std::vector<int> rows;
    // selectedRows() gives one index per row, not one per cell. The numbers are collected before
    // the removal, which would shift them.
    for (const QModelIndex& index : view->selectionModel()->selectedRows())
        rows.push_back(index.row());
    if (_queue.remove_rows(rows))
        emit edited();
}

void QueueWidget::_update_buttons() {
    // Remove does not look at _running, since waiting rows may still go during a batch; which rows
    // can be removed is left to remove_rows().
    btn_remove->setEnabled(view->selectionModel()->hasSelection());
    btn_clear->setEnabled(!_running && !_queue.is_empty());
}
