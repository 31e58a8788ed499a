#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The program's facts about media, held once: the containers it reads and writes, the codecs and
// the encoders that write them, the picture formats and the conversions between them. The engine
// and the window read them from here; adding an extension or a picture pair is one row.

// The codec rules of one output container; an absent list allows every codec of its table.
struct ContainerRules {
    std::optional<QStringList> video_codecs;
    std::optional<QStringList> audio_codecs;
    std::optional<QString> default_video;
    std::optional<QString> default_audio;
    std::optional<bool> force_defaults; // the window switches to the defaults on every change
};

// One container, as an input (its file extensions) and, when it has rules, as an output.
struct ContainerFormat {
    QString name;                        // the id, and the extension of an output: "mp4"
    QStringList extensions;              // input file extensions, lower case without the dot
    bool offered = false;                // listed among the window's output formats
    std::optional<ContainerRules> rules; // none: read, never written
    double size_overhead = 1.05;         // container bytes over the raw streams
    QString text_subtitle_encoder;       // for text subtitles; empty: carries no subtitles
    QStringList subtitles_kept;          // subtitle codecs it takes as they are
    bool hevc_hvc1_tag = false; // HEVC tagged hvc1, which Apple's players and many TVs require
};

struct VideoCodec {
    QString id;           // "h265"
    QString display_name; // "H.265 (HEVC)"
    QString probe_name;   // ffprobe's codec_name for it: "hevc"
    double size_factor;   // output size relative to H.264 at the same quality
};

struct AudioCodec {
    QString id;              // "opus"
    QString display_name;    // "Opus"
    QString encoder;         // the ffmpeg encoder that writes it: "libopus"
    QString channel_layouts; // the layouts that encoder takes, for aformat to pick the nearest
    double size_factor;      // output size relative to AAC at the same quality
};

// One ffmpeg video encoder. A hardware encoder names its vendor and the decoding acceleration
// that feeds it; a software encoder has the vendor "cpu".
struct VideoEncoder {
    QString name;    // "hevc_nvenc"
    QString codec;   // the codec id it writes: "h265"
    QString vendor;  // "nvidia", "amd", "intel" or "cpu"
    QString hwaccel; // ffmpeg's -hwaccel for it; empty for a software encoder
};

struct PictureFormat {
    QString id;           // the extension and the format name: "jpg"
    QByteArray qt_format; // Qt's image I/O name: "jpeg"
    bool own_writer;      // written here (ICO from PNGs Qt encodes, WebP through libwebp)
    QString label_key;    // catalogue key of its name in the window; empty: the id in capitals
};

// How a picture is written for one conversion.
enum class ImageEncoding {
    Jpeg,         // RGB at the JPEG encoder's default quality
    Png,          // RGB, or RGBA when the picture has an alpha band
    PngSmallest,  // the same at zlib's strongest level, for re-compressing a PNG
    WebpLossy,    // photos: RGB at the converter's photo quality
    WebpLossless, // drawings, screenshots and icons: every pixel kept, transparency included
    Ico,          // RGBA square layers, each a PNG stream
};

struct PictureConversion {
    QString source;
    QString target;
    bool offered; // the window offers it (the converter accepts every row)
    ImageEncoding encoding;
};

class MediaFormats {
public:
    static const std::vector<ContainerFormat>& containers();
    static const std::vector<VideoCodec>& video_codecs();
    static const std::vector<AudioCodec>& audio_codecs();
    // By codec, then NVIDIA, AMD, Intel and the processor: the order of the hardware probes.
    static const std::vector<VideoEncoder>& video_encoders();
    // Subtitle codecs that decode to text; the others (PGS, DVD, DVB) are pictures.
    static const QStringList& text_subtitle_codecs();
    static const std::vector<PictureFormat>& picture_formats();
    // In the order the window offers each source's targets.
    static const std::vector<PictureConversion>& picture_conversions();

    // The container by name, any case; null for one outside the table.
    static const ContainerFormat* container(const QString& name);
    // Every video input extension, in table order.
    static QStringList video_input_extensions();
    static bool is_video_input_extension(const QString& extension);
    // The containers the window offers as outputs, in table order.
    static QStringList offered_containers();

    static const VideoEncoder* video_encoder(const QString& name);
    static bool is_hardware_encoder(const QString& name);
    // The processor's encoder for a codec id; libx264 for an unknown id.
    static QString software_encoder(const QString& codec);
    // The encoder for an audio codec id; an unknown id is passed to ffmpeg as it is.
    static QString audio_encoder(const QString& codec);

    static const PictureFormat* picture_format(const QString& id);
    static bool is_picture_extension(const QString& extension);
    // The targets the window offers for a source format, any case.
    static QStringList offered_picture_targets(const QString& source);
    static bool is_picture_conversion(const QString& source, const QString& target);
    // The row of a conversion between normalised format names; null when there is none.
    static const PictureConversion* picture_conversion(const QString& source,
                                                       const QString& target);

    // "*.mp4 *.mov" for a file dialog's filter.
    static QString file_patterns(const QStringList& extensions);
};
