#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

// Where a file of the queue stands.
enum class QueueState { Waiting, Converting, Done, Failed, Skipped, Stopped };

// Why a file is skipped rather than converted.
enum class SkipReason {
    OtherMode,     // a picture in video mode, or a video in image mode
    Unreadable,    // its kind is not one the program reads
    NoPair,        // its format cannot become the chosen one (a WebP into WebP)
    OutputExists,  // the user chose to leave existing outputs alone
    StoppedBefore, // the batch was stopped before its turn
};

struct QueueItem {
    QString path; // in the system's form
    qint64 input_size = 0;
    std::optional<double> duration; // a video's, in seconds, once probed
    QueueState state = QueueState::Waiting;
    int percent = 0;     // while converting
    QString output_path; // once done
    qint64 output_size = 0;
    std::optional<SkipReason> skip_reason;
    QString cause; // a failure's sentence, in the user's language, as the window worded it
};

// What a finished batch did.
struct QueueSummary {
    int converted = 0;
    int failed = 0;
    int skipped = 0;         // skipped and stopped files
    qint64 bytes_before = 0; // of the converted files
    qint64 bytes_after = 0;  // of their outputs
    QStringList failures;    // "name: cause", in queue order
};

// The files of a batch, in the order they run, with their states: a table model (name, duration
// or size, state) for a view. The transitions are the only way to change an item; each keeps the
// rule "a file that has started is never removed".
class ConversionQueue : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { NameColumn, DetailsColumn, StateColumn, COLUMN_COUNT };
    // The texts of the details and state columns and of the headers, in the window's language:
    // given an item (or none, for a header) and a column.
    using Wording = std::function<QString(const QueueItem* item, int column)>;

    explicit ConversionQueue(QObject* parent = nullptr);

    void set_wording(Wording wording);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    const std::vector<QueueItem>& items() const { return _items; }
    const QueueItem& at(int row) const { return _items.at(size_t(row)); }
    int size() const { return int(_items.size()); }
    bool is_empty() const { return _items.empty(); }

    // Listing.
    void add(const QString& path, qint64 input_size);
    void add_skipped(const QString& path, qint64 input_size, SkipReason reason);
    // Removes the rows given that have not started (waiting or skipped); true when any went.
    bool remove_rows(std::vector<int> rows);
    // Removes every row when none is converting; false (nothing removed) otherwise.
    bool clear();
    void set_duration(int row, double seconds);

    // Running, one file at a time.
    std::optional<int> next_waiting() const;
    std::optional<int> converting_row() const;
    int waiting_count() const;
    void start(int row);
    void set_progress(int row, int percent);
    void finish(int row, const QString& output_path, qint64 output_size);
    // A converting file, or a waiting one found unreadable before its turn.
    void fail(int row, const QString& cause);
    void stop(int row);
    void skip(int row, SkipReason reason);
    // Every waiting file becomes skipped, stopped before its turn.
    void skip_waiting();

    // Seconds of video still to convert, counting the converting file from its percent; none
    // while a waiting or converting video has no known duration.
    std::optional<double> remaining_seconds() const;
    // Files that have ended (done, failed, stopped) and all those that run or will.
    int ended_count() const;
    int run_count() const;
    QueueSummary summary() const;

private:
    void _changed(int row);

    std::vector<QueueItem> _items;
    Wording _wording;
};
