#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

#include <set>
#include <stdexcept>
#include <utility>
#include <vector>

// What the window shows of a selected image.
struct ImageInfo {
    int width = 0;
    int height = 0;
    QString format;       // detected file format in upper case ("JPEG", "PNG", "WEBP", "ICO")
    qint64 file_size = 0; // bytes on disk; 0 when unknown
    QString extension;    // the file name's extension in lower case, without the dot
};

// Base of the two failures of an image conversion; the message is ready to show.
class ImageConversionError : public std::runtime_error {
public:
    explicit ImageConversionError(const QString& message)
        : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

// The pair of formats is not one the converter accepts.
class UnsupportedConversionError : public ImageConversionError {
public:
    using ImageConversionError::ImageConversionError;
};

// A file could not be read, recognised, decoded or written. The message names the file, then
// gives the library's or the system's description.
class ImageIoError : public ImageConversionError {
public:
    ImageIoError(const QString& path, const QString& description);
    // The description alone, for a text that names the file already.
    QString description() const { return _description; }

private:
    QString _description;
};

// Converts one still image between JPEG, PNG, WebP and multi-size ICO (an ICO source gives its
// largest layer). Holds no state; every call reads and writes synchronously on the caller's
// thread.
class ImageConverter {
public:
    using FormatPair = std::pair<QString, QString>; // (source, target)

    static const std::set<FormatPair> _SUPPORTED; // the media table's picture conversions
    static const std::vector<QSize> _ICO_SIZES;
    // Lossy WebP from photos: the quality (0 to 100), the highest at which a detailed 24 MP
    // photo stays under 60 % of its camera JPEG (quality 92), and libwebp's method (0 fastest
    // to 6), the only one within a few times a JPEG's time.
    static constexpr int WEBP_PHOTO_QUALITY = 84;
    static constexpr int WEBP_PHOTO_METHOD = 0;
    // Lossless WebP: libwebp's effort level (0 fastest to 9 smallest).
    static constexpr int WEBP_LOSSLESS_LEVEL = 1;

    // The pairs of _SUPPORTED sorted by source, then target.
    static std::vector<FormatPair> supported_conversions();

    // Lower case without leading dots: ".PNG" gives "png"; null or empty gives "".
    static QString _normalize_format(const QString& value);

    // The formats ("jpeg", "png", "webp", "ico") that Qt's image I/O cannot read, or for JPEG,
    // PNG and WebP write, here because a plugin is missing; empty when all are present. Meant
    // for a check at start-up.
    static QStringList missing_image_plugins();

    // Reads the picture's size and format without decoding it; throws ImageIoError.
    static ImageInfo read_image_info(const QString& path);

    // Writes input_path converted to target_format (dots and case do not matter) at output_path,
    // replacing any file there, and returns output_path. Throws UnsupportedConversionError for a
    // pair outside _SUPPORTED and ImageIoError when a file cannot be read or written, or when the
    // output is the input file itself; a failed call leaves any existing file at output_path
    // untouched.
    QString convert(const QString& input_path, const QString& output_path,
                    const QString& target_format) const;
};
