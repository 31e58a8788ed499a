#include "core/image_conversion_job.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <exception>
#include <utility>

namespace {

ImageConversionJob::Outcome convert_catching(const ImageConverter& converter,
                                             const QString& input_path, const QString& output_path,
                                             const QString& target_format) {
    using Kind = ImageConversionJob::Outcome::Kind;
    try {
        converter.convert(input_path, output_path, target_format);
        return {Kind::Written, QString()};
    } catch (const UnsupportedConversionError& error) {
        return {Kind::Unsupported, error.message()};
    } catch (const std::exception& error) {
        // ImageIoError, and anything unforeseen (memory exhausted), reported alike.
        return {Kind::Failed, QString::fromUtf8(error.what())};
    }
}

} // namespace

ImageConversionJob::ImageConversionJob() = default;

ImageConversionJob::~ImageConversionJob() {
    wait();
}

void ImageConversionJob::start(const ImageConverter& converter, const QString& input_path,
                               const QString& output_path, const QString& target_format,
                               QObject* context, Done done) {
    wait(); // the previous thread has handed its outcome over already, it may still be ending
    *_running = true;
    _thread.reset(QThread::create([running = _running, converter, input_path, output_path,
                                   target_format, context, done = std::move(done)] {
        const Outcome outcome = convert_catching(converter, input_path, output_path, target_format);
        // Queued onto the context's thread; dropped with the context if it is destroyed first.
        QMetaObject::invokeMethod(
            context,
            [running, outcome, done] {
                *running = false;
                done(outcome);
            },
            Qt::QueuedConnection);
    }));
    _thread->start();
}

void ImageConversionJob::wait() {
    if (_thread)
        _thread->wait();
}
