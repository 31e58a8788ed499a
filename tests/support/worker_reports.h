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
// window receives them.
struct Reports {
    QList<ProgressReport> progress;
    QStringList errors;
    std::optional<std::pair<bool, QString>> completion;
    int signals_after_completion = 0;
};

// Gathers the reports of `worker` into `reports`, delivered to `receiver`'s thread.
void record(ConversionWorker& worker, QObject& receiver, Reports& reports);

// Runs a worker to its end and returns what it reported.
Reports run_to_end(ConversionWorker& worker);

// Counts the progress reports of `worker` as its own thread emits them, before and after a stop()
// made through stop() here has returned.
class ReportsAroundStop {
public:
    explicit ReportsAroundStop(ConversionWorker& worker);
    void stop();
    int before() const { return before_; }
    int after() const { return after_; }

private:
    ConversionWorker& worker_;
    std::atomic<bool> stop_returned_{false};
    std::atomic<int> before_{0};
    std::atomic<int> after_{0};
};
