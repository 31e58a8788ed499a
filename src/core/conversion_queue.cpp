/*
 * Holds the list of files to convert as a table model and moves each through its states. A row
 * starts as Waiting, may become Converting, and ends as Done, Failed, Stopped or Skipped; no
 * method here takes it back. Calls that don't fit the row's current state are ignored, so late
 * reports do no harm. Each change is announced to the views, and totals and the remaining time are
 * computed from the rows on request.
 */
#include "core/conversion_queue.h"

#include <QFileInfo>

#include <algorithm>

ConversionQueue::ConversionQueue(QObject* parent) : QAbstractTableModel(parent) {}

void ConversionQueue::set_wording(Wording wording) {
    _wording = std::move(wording);
    // An empty table has no last row to name in the signal, but its header still needs the new
    // wording.
    if (!_items.empty())
        emit dataChanged(index(0, 0), index(size() - 1, COLUMN_COUNT - 1));
    emit headerDataChanged(Qt::Horizontal, 0, COLUMN_COUNT - 1);
}

int ConversionQueue::rowCount(const QModelIndex& parent) const {
    // A table's cells have no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : size();
}

int ConversionQueue::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : COLUMN_COUNT;
}

QVariant ConversionQueue::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= size())
        return {};
    const QueueItem& item = at(index.row());
    if (role == Qt::ToolTipRole)
        return item.path;
    if (role != Qt::DisplayRole)
        return {};
    if (index.column() == NameColumn)
        return QFileInfo(item.path).fileName();
    return _wording ? _wording(&item, index.column()) : QString();
}

QVariant ConversionQueue::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || !_wording)
        return QAbstractTableModel::headerData(section, orientation, role);
    // A null item asks the wording function for the column's title instead of a cell's text.
    return _wording(nullptr, section);
}

void ConversionQueue::add(const QString& path, qint64 input_size) {
    // The new row's number is the size before the insertion, and views must be told before the
    // list changes.
    beginInsertRows({}, size(), size());
    QueueItem item;
    item.path = path;
    item.input_size = input_size;
    _items.push_back(std::move(item));
    endInsertRows();
}

void ConversionQueue::add_skipped(const QString& path, qint64 input_size, SkipReason reason) {
    // The row enters as Waiting, the one state that skip accepts.
    add(path, input_size);
    skip(size() - 1, reason);
}

bool ConversionQueue::remove_rows(std::vector<int> rows) {
    // From the last, so that the rows still to remove keep their numbers.
    std::sort(rows.begin(), rows.end(), std::greater<>());
    // A repeated number would remove a second file: with 2 given twice, the former row 3 would
    // have moved into row 2 and gone too.
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    bool removed = false;
    for (int row : rows) {
        if (row < 0 || row >= size())
            continue;
        const QueueState state = at(row).state;
        // The converting file and those that have run stay. Removing a row above the converting
        // one shifts it: from row 3 to 2 when row 1 goes. Ask converting_row() again after a
        // removal.
        if (state != QueueState::Waiting && state != QueueState::Skipped)
            continue;
        beginRemoveRows({}, row, row);
        _items.erase(_items.begin() + row);
        endRemoveRows();
        removed = true;
    }
    return removed;
}

bool ConversionQueue::clear() {
    // Refused during a conversion, whose later reports would otherwise name a row that is gone.
    if (converting_row())
        return false;
    beginResetModel();
    _items.clear();
    endResetModel();
    return true;
}

void ConversionQueue::set_duration(int row, double seconds) {
    // at() throws for a row outside the list; a negative row becomes a huge index and throws as
    // well.
    _items.at(size_t(row)).duration = seconds;
    _changed(row);
}

// The lowest waiting row comes first, so files run in the order they were added.
std::optional<int> ConversionQueue::next_waiting() const {
    for (int row = 0; row < size(); ++row)
        if (at(row).state == QueueState::Waiting)
            return row;
    return std::nullopt;
}

std::optional<int> ConversionQueue::converting_row() const {
    for (int row = 0; row < size(); ++row)
        if (at(row).state == QueueState::Converting)
            return row;
    return std::nullopt;
}

int ConversionQueue::waiting_count() const {
    return int(std::count_if(_items.begin(), _items.end(), [](const QueueItem& item) {
        return item.state == QueueState::Waiting;
    }));
}

void ConversionQueue::start(int row) {
    QueueItem& item = _items.at(size_t(row));
    if (item.state != QueueState::Waiting || converting_row())
        return; // one file at a time, and only one that has not run
    item.state = QueueState::Converting;
    item.percent = 0;
    _changed(row);
}

void ConversionQueue::set_progress(int row, int percent) {
    QueueItem& item = _items.at(size_t(row));
    // The percentage kept below is the highest reported: after 40, a report of 35 leaves 40, and
    // 130 counts as 100.
    if (item.state != QueueState::Converting)
        return; // a late report of a file that has ended
    // Progress never goes back.
    item.percent = std::clamp(std::max(item.percent, percent), 0, 100);
    _changed(row);
}

void ConversionQueue::finish(int row, const QString& output_path, qint64 output_size) {
    QueueItem& item = _items.at(size_t(row));
    if (item.state != QueueState::Converting)
        return;
    item.state = QueueState::Done;
    item.percent = 100;
    item.output_path = output_path;
    item.output_size = output_size;
    _changed(row);
}

void ConversionQueue::fail(int row, const QString& cause) {
    QueueItem& item = _items.at(size_t(row));
    // A file may also fail before its turn: its probe found it unreadable.
    if (item.state != QueueState::Converting && item.state != QueueState::Waiting)
        return;
    item.state = QueueState::Failed;
    item.cause = cause;
    _changed(row);
}

void ConversionQueue::stop(int row) {
    QueueItem& item = _items.at(size_t(row));
    if (item.state != QueueState::Converting)
        return;
    // The percentage stays where the conversion stopped, unlike in finish, which sets it to 100.
    item.state = QueueState::Stopped;
    _changed(row);
}

void ConversionQueue::skip(int row, SkipReason reason) {
    QueueItem& item = _items.at(size_t(row));
    if (item.state != QueueState::Waiting)
        return;
    item.state = QueueState::Skipped;
    item.skip_reason = reason;
    _changed(row);
}

void ConversionQueue::skip_waiting() {
    // skip ignores rows in other states, so the file being converted carries on.
    for (int row = 0; row < size(); ++row)
        skip(row, SkipReason::StoppedBefore);
}

std::optional<double> ConversionQueue::remaining_seconds() const {
    double seconds = 0;
    for (const QueueItem& item : _items) {
        if (item.state != QueueState::Waiting && item.state != QueueState::Converting)
            continue;
        // One unknown duration makes the whole sum unknown, rather than too small.
        if (!item.duration)
            return std::nullopt;
        // A 200-second file at 25 percent counts 150 seconds; with a waiting one of 60 the sum is
        // 210. These are seconds of the files' durations, not of working time.
        seconds += *item.duration * (100 - item.percent) / 100.0;
    }
    // Zero when nothing is waiting or converting, which differs from no value.
    return seconds;
}

int ConversionQueue::ended_count() const {
    return int(std::count_if(_items.begin(), _items.end(), [](const QueueItem& item) {
        // Skipped rows are left out here and in run_count, so the two fit together as progress:
        // two Done, one Converting, one Waiting and one Skipped give 2 of 4.
        return item.state == QueueState::Done || item.state == QueueState::Failed ||
               item.state == QueueState::Stopped;
    }));
}

int ConversionQueue::run_count() const {
    return int(std::count_if(_items.begin(), _items.end(), [](const QueueItem& item) {
        return item.state != QueueState::Skipped;
    }));
}

QueueSummary ConversionQueue::summary() const {
    QueueSummary summary;
    for (const QueueItem& item : _items) {
        switch (item.state) {
        case QueueState::Done:
            ++summary.converted;
            // Sizes are summed for converted files alone, so both totals cover the same files.
            summary.bytes_before += item.input_size;
            summary.bytes_after += item.output_size;
            break;
        case QueueState::Failed:
            ++summary.failed;
            summary.failures << QFileInfo(item.path).fileName() + QStringLiteral(": ") + item.cause;
            break;
        case QueueState::Skipped:
        // A stopped file is reported as skipped here, although ended_count counts it as ended.
        case QueueState::Stopped:
            ++summary.skipped;
            break;
        case QueueState::Waiting:
        // Unfinished files appear in no count, so the summary covers the whole queue only once the
        // run is over.
        case QueueState::Converting:
            break;
        }
    }
    return summary;
}

void ConversionQueue::_changed(int row) {
    emit dataChanged(index(row, 0), index(row, COLUMN_COUNT - 1));
}
