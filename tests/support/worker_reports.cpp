#include "worker_reports.h"

#include <QCoreApplication>

void record(ConversionWorker& worker, QObject& receiver, Reports& reports) {
    QObject::connect(
        &worker, &ConversionWorker::progress_update, &receiver,
        [&reports](int percent, const QString& remaining, const QString& speed) {
            reports.signals_after_completion += reports.completion.has_value();
            reports.progress.append({percent, remaining, speed});
        },
        Qt::QueuedConnection);
    QObject::connect(
        &worker, &ConversionWorker::error_occurred, &receiver,
        [&reports](const QString& message) {
            reports.signals_after_completion += reports.completion.has_value();
            reports.errors.append(message);
        },
        Qt::QueuedConnection);
    QObject::connect(
        &worker, &ConversionWorker::conversion_complete, &receiver,
        [&reports](bool success, const QString& message) {
            reports.signals_after_completion += reports.completion.has_value();
            reports.completion = {success, message};
        },
        Qt::QueuedConnection);
}

Reports run_to_end(ConversionWorker& worker) {
    QObject receiver;
    Reports reports;
    record(worker, receiver, reports);
    worker.start();
    worker.wait();
    QCoreApplication::processEvents();
    return reports;
}

WatchedRun::WatchedRun(ConversionWorker& worker) : worker_(worker) {
    record(worker, receiver_, reports);
    QObject::connect(
        &worker, &ConversionWorker::progress_update, &worker,
        [this](int, const QString&, const QString&) { ++(stop_returned_ ? after_ : before_); },
        Qt::DirectConnection);
}

void WatchedRun::stop() {
    worker_.stop();
    stop_returned_ = true;
}
