#pragma once

#include "core/conversion_worker.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <optional>
#include <utility>

// What one run reported, gathered on the test's thread through queued connections, as the
// window receives them. Errors and the completion are also kept as the error log words them:
// (succeeded, the output path or the log's text).
struct Reports {
    QList<ProgressReport> progress;
    QStringList errors;
    std::optional<std::pair<bool, QString>> completion;
    std::optional<Outcome> outcome;
    int signals_after_completion = 0;
};

// Gathers the reports of `worker` into `reports`, delivered to `receiver`'s thread.
void record(ConversionWorker& worker, QObject& receiver, Reports& reports);

// Runs a worker to its end and returns what it reported.
Reports run_to_end(ConversionWorker& worker);

// One run watched from the test's thread: its reports gathered as `record` does, and its
// progress reports counted as the worker's own thread emits them, before and after a stop()
// made through stop() here has returned.
class WatchedRun {
public:
    explicit WatchedRun(ConversionWorker& worker);
    void stop();
    int reports_before_stop() const { return before_; }
    int reports_after_stop() const { return after_; }

    Reports reports;

private:
    QObject receiver_; // after `reports`, so that its connections go first
    ConversionWorker& worker_;
    std::atomic<bool> stop_returned_{false};
    std::atomic<int> before_{0};
    std::atomic<int> after_{0};
};
