#pragma once

#include "core/image_converter.h"

#include <QString>

#include <functional>
#include <memory>

class QObject;
class QThread;

// One image conversion on a thread of its own, so that the caller's event loop goes on (the
// window repaints) while a large picture is decoded and written. The outcome reaches the caller
// on its own thread, through its event loop.
class ImageConversionJob {
public:
    struct Outcome {
        enum class Kind { Written, Unsupported, Failed };
        Kind kind = Kind::Written;
        QString description; // the failure's description; empty when written
    };
    using Done = std::function<void(const Outcome&)>;

    ImageConversionJob();
    // Waits for a conversion still running, so that no half-written file is left behind.
    ~ImageConversionJob();
    ImageConversionJob(const ImageConversionJob&) = delete;
    ImageConversionJob& operator=(const ImageConversionJob&) = delete;

    // Starts `converter`'s convert (a stateless converter, copied to the thread); `done` runs
    // later on the thread of `context` (a QObject living on the caller's thread), unless
    // `context` has gone by then. One conversion at a time: only while is_running() is false.
    void start(const ImageConverter& converter, const QString& input_path,
               const QString& output_path, const QString& target_format, QObject* context,
               Done done);

    // From start() until `done` has been called.
    bool is_running() const { return *_running; }

    // Blocks until the conversion's thread has ended; `done` still arrives through the loop.
    void wait();

private:
    std::unique_ptr<QThread> _thread;
    // Touched on the caller's thread only; shared with the outcome on its way, which may arrive
    // after the job has gone.
    std::shared_ptr<bool> _running = std::make_shared<bool>(false);
};
