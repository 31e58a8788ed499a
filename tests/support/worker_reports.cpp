/*
 * Gathers what a ConversionWorker emits during one run. record() queues its three signals to the
 * receiver's thread, run_to_end() waits the run out before delivering them, and WatchedRun adds a
 * direct connection that counts on the emitting thread.
 */
#include "worker_reports.h"

#include <QCoreApplication>

void record(ConversionWorker& worker, QObject& receiver, Reports& reports) {
    QObject::connect(
        &worker, &ConversionWorker::progress_update, &receiver,
        [&reports](const ProgressReport& report) {
            // Adding the bool counts one if a completion is already stored, so a report arriving
            // too late shows as a nonzero total.
            reports.signals_after_completion += reports.completion.has_value();
            reports.progress.append(report);
        },
        Qt::QueuedConnection);
    QObject::connect(
        &worker, &ConversionWorker::error_occurred, &receiver,
        [&reports](const Outcome& outcome) {
            reports.signals_after_completion += reports.completion.has_value();
            reports.errors.append(log_text(outcome));
        },
        Qt::QueuedConnection);
    QObject::connect(
        &worker, &ConversionWorker::conversion_complete, &receiver,
        [&reports](const Outcome& outcome) {
            reports.signals_after_completion += reports.completion.has_value();
            reports.completion = {outcome.succeeded(),
                                  outcome.succeeded() ? outcome.output_path : log_text(outcome)};
            reports.outcome = outcome;
        },
        Qt::QueuedConnection);
}

Reports run_to_end(ConversionWorker& worker) {
    QObject receiver;
    Reports reports;
    record(worker, receiver, reports);
    worker.start();
    worker.wait();
    // wait() blocks this thread without an event loop, so the queued reports are delivered only
    // here.
    QCoreApplication::processEvents();
    return reports;
}

WatchedRun::WatchedRun(ConversionWorker& worker) : worker_(worker) {
    record(worker, receiver_, reports);
    QObject::connect(
        &worker, &ConversionWorker::progress_update, &worker,
        [this](const ProgressReport&) { ++(stop_returned_ ? after_ : before_); },
        Qt::DirectConnection);
}

void WatchedRun::stop() {
    worker_.stop();
    // Set after the call, so a report emitted while stop() still runs counts as before.
    stop_returned_ = true;
}
