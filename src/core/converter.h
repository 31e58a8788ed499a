#pragma once

#include "core/conversion_worker.h"
#include "core/media_formats.h"
#include "core/platform/paths_platform.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

class HardwareDetector;

// What the controller changed and chose for one conversion.
struct CompatibilityInfo {
    QString container;
    QString video_original;
    QString video_sanitized;
    QString audio_original;
    QString audio_sanitized;
    std::optional<QString> video_encoder; // set by start_conversion
    std::optional<bool> gpu_used;         // set by start_conversion
};

// Owns the vocabulary of containers, codecs and resolutions, and starts and stops conversions:
// it reconciles the codecs with the container, picks the encoder and runs one ConversionWorker.
class VideoConverter : public QObject {
    Q_OBJECT

public:
    using CodecTable = std::vector<std::pair<QString, QString>>; // id to display name
    using ProgressCallback = std::function<void(const ProgressReport&)>;
    using CompleteCallback = std::function<void(const Outcome&)>;
    using ErrorCallback = std::function<void(const Outcome&)>;

    // Views of the media table (MediaFormats) in the shapes the window and the tests read.
    static const QStringList SUPPORTED_FORMATS; // every container that has codec rules
    static const CodecTable VIDEO_CODECS;
    static const CodecTable AUDIO_CODECS;
    static const std::vector<std::pair<QString, ContainerRules>> CONTAINER_COMPATIBILITY;
    static const std::vector<std::pair<QString, QString>> RESOLUTIONS; // id to label

    explicit VideoConverter(HardwareDetector* hardware_detector,
                            const QString& ffmpeg_path = ffmpeg_tool(), QObject* parent = nullptr);
    // Stops any conversion still running and waits for its thread to end.
    ~VideoConverter() override;

    // Starts one conversion on its own thread. The callbacks run on `receiver`'s thread (the
    // controller's when null), queued, in the order the worker reports. The returned worker
    // stays valid until the thread has ended and the controller no longer holds it.
    // `source_probe`, the caller's probe of the input, spares the worker probing it again.
    std::tuple<QPointer<ConversionWorker>, bool, CompatibilityInfo>
    start_conversion(const QString& input_file, const QString& output_file,
                     const QString& video_codec, const QString& audio_codec, int video_bitrate,
                     int audio_bitrate, const QString& resolution = QStringLiteral("auto"),
                     const QString& frame_rate = QStringLiteral("auto"), bool use_gpu = true,
                     double duration = 0, QObject* receiver = nullptr,
                     const ProgressCallback& progress_callback = {},
                     const CompleteCallback& complete_callback = {},
                     const ErrorCallback& error_callback = {},
                     const std::optional<MediaInfo>& source_probe = std::nullopt);
    void stop_conversion();
    bool is_converting() const;

    // The options start_conversion hands its worker for these choices, and what it changed: the
    // codecs `output_file`'s container holds, the encoder the hardware detector picks.
    std::pair<ConversionParams, CompatibilityInfo>
    conversion_params(const QString& output_file, const QString& video_codec,
                      const QString& audio_codec, int video_bitrate, int audio_bitrate,
                      const QString& resolution, const QString& frame_rate, bool use_gpu,
                      double duration) const;

    static ContainerRules get_container_compatibility(const QString& container);
    static std::tuple<QString, QString, CompatibilityInfo>
    _sanitize_codecs_for_container(const QString& container, const QString& video_codec,
                                   const QString& audio_codec);
    static QString get_output_filename(const QString& input_file, const QString& output_format,
                                       const QString& suffix = QStringLiteral("_converted"));
    static bool validate_ffmpeg(const QString& ffmpeg_path = ffmpeg_tool());

    HardwareDetector* const hardware_detector; // not owned
    const QString ffmpeg_path;
    QPointer<ConversionWorker> worker; // the current conversion, null when idle

private:
    void _release_worker();
};
