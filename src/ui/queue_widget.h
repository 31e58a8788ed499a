#pragma once

#include <QWidget>

class ConversionQueue;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableView;
class TranslationManager;

// The list of a batch under the drop zone: one row per file (name, duration or size, state),
// the buttons that remove the selected rows or clear the list, and the batch's overall progress
// and time left. Rows that have started cannot be removed; nothing can while the batch runs,
// but the rows still waiting.
class QueueWidget : public QWidget {
    Q_OBJECT

public:
    QueueWidget(ConversionQueue& queue, const TranslationManager& tr, QWidget* parent = nullptr);

    // While the batch runs: Clear is off, the overall line shows.
    void set_running(bool running);
    // The overall bar (`fraction` of the batch done, the file under way counted in part) and
    // line: files ended of those that run, and the time left when known.
    void show_overall(double fraction, int ended, int total, const QString& time_left);

    QTableView* view = nullptr;
    QPushButton* btn_remove = nullptr;
    QPushButton* btn_clear = nullptr;
    QProgressBar* overall_bar = nullptr;
    QLabel* label_overall = nullptr;

signals:
    // The list was changed by the user (rows removed or cleared).
    void edited();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _remove_selected();
    void _update_buttons();

    ConversionQueue& _queue;
    const TranslationManager& _tr;
    bool _running = false;
};
