#pragma once

#include "core/image_conversion_job.h"
#include "core/size_sampler.h"
#include "utils/translations.h"

#include <QLabel>
#include <QTimer>

#include <memory>
#include <optional>

class QTemporaryDir;

// The output size the user reads before Start. A video's first guess (from the bitrates) shows
// at once, marked "≈"; once the options have been still for a moment the size is measured by
// encoding samples, and the measured size replaces it, its tooltip telling how it was found.
// When it cannot be measured, the first guess stays, marked as such. A picture's size is
// measured by converting it, off the interface thread.
class SizeEstimateLabel : public QLabel {
public:
    enum class State { Empty, FirstGuess, Measuring, Measured, Unsure };
    // How long the options must stay unchanged before measuring starts.
    static constexpr int SETTLE_MS = 600;

    explicit SizeEstimateLabel(const TranslationManager& tr, QWidget* parent = nullptr);
    ~SizeEstimateLabel() override;

    // A video's first guess for the current options; `job` is measured once the options have
    // been still for SETTLE_MS. Without a job (nothing to measure with) the guess stays, unsure.
    void show_first_guess(qint64 first_guess, std::optional<SampleJob> job);
    // A picture's size, from converting `input_path` to `target_format`.
    void measure_image(const ImageConverter& converter, const QString& input_path,
                       const QString& target_format);
    // Stops any measuring (Start, closing): the first guess stays, marked as unsure.
    void stop();
    // Stops and shows nothing (no input).
    void reset();

    State state() const { return _state; }
    SizeSampler& sampler() { return _sampler; }

private:
    void _show(State state, const QString& text, const QString& tooltip);
    void _show_guess(State state);
    void _on_measured(const SizeMeasurement& measurement);
    void _start_image_job();
    QString _measured_tooltip(const SizeMeasurement& measurement) const;

    const TranslationManager& _tr;
    SizeSampler _sampler;
    QTimer _settle;
    State _state = State::Empty;
    qint64 _first_guess = 0;
    std::optional<SampleJob> _job;

    // Pictures: one conversion at a time; a request made meanwhile waits for it, and only the
    // latest request's size is shown.
    struct ImageRequest {
        ImageConverter converter;
        QString input_path;
        QString target_format;
    };
    // The folder goes after the job: destroying the job waits for the picture being written.
    std::unique_ptr<QTemporaryDir> _image_folder;
    ImageConversionJob _image_job;
    std::optional<ImageRequest> _image_waiting;
    quint64 _image_serial = 0;
};
