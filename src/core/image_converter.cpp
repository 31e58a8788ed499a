#include "core/image_converter.h"

#include "core/file_names.h"
#include "core/image_orientation.h"
#include "core/media_formats.h"
#include "core/safe_files.h"
#include "core/webp_writer.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageIOHandler>
#include <QImageReader>
#include <QImageWriter>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <functional>

const std::set<ImageConverter::FormatPair> ImageConverter::_SUPPORTED = [] {
    std::set<FormatPair> pairs;
    for (const PictureConversion& conversion : MediaFormats::picture_conversions())
        pairs.emplace(conversion.source, conversion.target);
    return pairs;
}();

ImageIoError::ImageIoError(const QString& path, const QString& description)
    : ImageConversionError(
          QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), description)),
      _description(description) {}

const std::vector<QSize> ImageConverter::_ICO_SIZES = {
    {16, 16}, {32, 32}, {64, 64}, {128, 128}, {256, 256}};

namespace {

// Decoded pictures are held as 32-bit pixels; past this a header is refused before decoding, so
// a file claiming enormous dimensions cannot make us allocate without bound.
constexpr int kAllocationLimitMb = 1024;
// What the decoded picture may take at its peak, below 1 GB with the program around it. Turning
// it upright holds a second copy beside the first, so a turned picture may have half the pixels.
constexpr qint64 kPictureBudgetBytes = 900LL * 1000 * 1000;
constexpr qint64 kMaxPixels = kPictureBudgetBytes / 4;

[[noreturn]] void fail_io(const QString& path, const QString& description) {
    throw ImageIoError(path, description);
}

// Qt's own limit guards the decoders whose header size we cannot see beforehand (an ICO entry
// holding a PNG, for instance). Its default (128 MB) would refuse ordinary 40-megapixel photos.
void apply_allocation_limit() {
    static const bool applied = (QImageReader::setAllocationLimit(kAllocationLimitMb), true);
    Q_UNUSED(applied);
}

// Opening a pipe would wait for a writer for ever, and a device may never end.
void open_input(QFile& file) {
    const QString refused = refusal_reason(path_kind(file.fileName()));
    if (!refused.isEmpty())
        fail_io(file.fileName(), refused);
    if (!file.open(QIODevice::ReadOnly))
        fail_io(file.fileName(), file.errorString());
}

// A reader that trusts the content, never the file name, for picking the decoder. Phones store
// the camera's orientation apart from the pixels; a converted copy that dropped that tag would
// show the photo on its side, so the reader applies it to the pixels.
void prepare_reader(QImageReader& reader) {
    apply_allocation_limit();
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
}

void check_dimensions(const QString& path, const QSize& size, bool turned = false) {
    const qint64 most = turned ? kMaxPixels / 2 : kMaxPixels;
    if (size.isValid() && qint64(size.width()) * size.height() > most)
        fail_io(path, QStringLiteral("Image too large: %1x%2 pixels (at most %3 megapixels%4)")
                          .arg(size.width())
                          .arg(size.height())
                          .arg(most / 1000000)
                          .arg(turned ? QStringLiteral(" turned upright") : QString()));
}

// libjpeg fills a picture whose data stop early with grey and only warns, so walk the marker
// structure ourselves: a complete stream reaches its end-of-image marker. Segments are skipped by
// their length (an embedded thumbnail's markers never count) and entropy-coded data end at the
// first marker that is neither a stuffed 0xFF nor a restart marker.
bool jpeg_stream_complete(const uchar* data, qint64 size) {
    qint64 pos = 2; // after the start-of-image marker
    while (pos < size) {
        if (data[pos] != 0xFF) { // stray byte between segments, tolerated like libjpeg does
            ++pos;
            continue;
        }
        while (pos < size && data[pos] == 0xFF)
            ++pos;
        if (pos >= size)
            return false;
        const uchar marker = data[pos++];
        if (marker == 0xD9)
            return true;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8))
            continue; // markers without a length
        if (pos + 2 > size)
            return false;
        const int length = (data[pos] << 8) | data[pos + 1];
        if (length < 2)
            return false;
        pos += length;
        if (marker != 0xDA)
            continue;
        while (pos + 1 < size) { // entropy-coded data of the scan
            const auto* next = static_cast<const uchar*>(std::memchr(data + pos, 0xFF, size - pos));
            if (!next)
                return false;
            pos = next - data;
            if (pos + 1 >= size)
                return false;
            const uchar after = data[pos + 1];
            if (after != 0x00 && !(after >= 0xD0 && after <= 0xD7))
                break;
            pos += 2;
        }
    }
    return false;
}

void check_jpeg_complete(QFile& file) {
    const qint64 size = file.size();
    const uchar* data = size > 2 ? file.map(0, size) : nullptr;
    const bool complete = data && jpeg_stream_complete(data, size);
    if (data)
        file.unmap(const_cast<uchar*>(data));
    if (!complete)
        fail_io(file.fileName(), QStringLiteral("Truncated JPEG data"));
}

// The turn a picture needs to stand upright, and whether Qt's reader applies it itself (JPEG)
// or leaves it to us (PNG and WebP in Qt 6.4).
struct Orientation {
    QImageIOHandler::Transformations turn;
    bool applied_by_qt;
};

Orientation orientation_of(QImageReader& reader, const QString& path) {
    if (reader.supportsOption(QImageIOHandler::ImageTransformation))
        return {reader.transformation(), true};
    return {embedded_orientation(path, reader.format()), false};
}

// An icon holds the same picture at several sizes; the largest is the one to convert. Layers
// are small (256 pixels a side at most in practice), so each is decoded to learn its size.
QImage largest_layer(QImageReader& reader, const QString& path) {
    QImage largest;
    const int count = std::max(reader.imageCount(), 1);
    for (int i = 0; i < count; ++i) {
        if (i > 0 && !reader.jumpToImage(i))
            break;
        check_dimensions(path, reader.size());
        QImage layer = reader.read();
        if (layer.isNull())
            fail_io(path, reader.errorString());
        if (qint64(layer.width()) * layer.height() > qint64(largest.width()) * largest.height())
            largest = std::move(layer);
    }
    return largest;
}

QImage decode(QFile& file) {
    file.seek(0);
    QImageReader reader(&file);
    prepare_reader(reader);
    if (reader.format() == "ico")
        return largest_layer(reader, file.fileName());
    // Asked before reading: the reader forgets the format.
    const bool jpeg = reader.format() == "jpeg";
    const Orientation orientation = orientation_of(reader, file.fileName());
    check_dimensions(file.fileName(), reader.size(),
                     orientation.turn != QImageIOHandler::TransformationNone);
    QImage image = reader.read();
    if (image.isNull())
        fail_io(file.fileName(), reader.errorString());
    if (jpeg)
        check_jpeg_complete(file);
    if (!orientation.applied_by_qt)
        apply_orientation(image, orientation.turn);
    return image;
}

// The format named by the extension, else the one recognised in the content, else "".
QString source_format(QFile& file) {
    const QString extension = file_name_extension(file.fileName());
    if (!extension.isEmpty())
        return ImageConverter::_normalize_format(extension);
    return ImageConverter::_normalize_format(QString::fromLatin1(QImageReader::imageFormat(&file)));
}

// The Qt writer a target is written with: PNG for the layers of an ICO, none for a format
// written here alone (WebP, through libwebp).
QByteArray qt_writer_for(const QString& target) {
    if (target == QLatin1String("ico"))
        return "png";
    const PictureFormat* format = MediaFormats::picture_format(target);
    return format && !format->own_writer ? format->qt_format : QByteArray();
}

// Qt reads JPEG and WebP through plugins; without the plugin a good file would only look
// unreadable, so say what is missing instead.
void require_plugins(const QString& input, const QString& source, const QString& output,
                     const QString& target) {
    const QString missing = QStringLiteral("Qt's image plugin for %1 is not installed");
    if (!QImageReader::supportedImageFormats().contains(source.toLatin1()))
        fail_io(input, missing.arg(source.toUpper()));
    const QByteArray written = qt_writer_for(target);
    if (!written.isEmpty() && !QImageWriter::supportedImageFormats().contains(written))
        fail_io(output, missing.arg(QString::fromLatin1(written).toUpper()));
}

// Whether Qt's writer for the format's Qt name serves some conversion: a target written by Qt,
// or PNG, from which the ICO writer builds its layers.
bool written_by_qt(const PictureFormat& format) {
    if (format.qt_format == "png")
        return true;
    for (const PictureConversion& conversion : MediaFormats::picture_conversions()) {
        const PictureFormat* target = MediaFormats::picture_format(conversion.target);
        if (target && !target->own_writer && target->qt_format == format.qt_format)
            return true;
    }
    return false;
}

QString format_title(const QString& format) {
    return format.isEmpty() ? QStringLiteral("UNKNOWN") : format.toUpper();
}

// Writes through a temporary file renamed over the target only once complete, so a failure never
// leaves a partial file in place of the target nor touches a file already there.
void write_atomically(const QString& path, const std::function<QString(QIODevice&)>& write) {
    AtomicFileWriter file(path);
    if (!file.begin())
        fail_io(path, file.errorString());
    const QString error = write(file);
    if (!error.isEmpty()) {
        // A short write is the real cause of an encoder's failure; its own text is vaguer.
        const QString cause = file.has_failed() ? file.errorString() : error;
        file.cancel();
        fail_io(path, cause);
    }
    if (!file.commit())
        fail_io(path, file.errorString());
}

// Qt's PNG scale runs from 0 to 100 and maps onto zlib's levels 0 to 9; 45 is level 4. Qt's
// default (level 6) takes about twice as long for files about 10 % smaller, and the levels
// below 4 make some pictures (smooth ones) much larger.
constexpr int kPngCompression = 45;

// Converts without a second full-size buffer where Qt can (from 32-bit pixels to 24-bit RGB
// or between the 32-bit formats): the decoded picture is the largest thing a conversion holds.
void convert_in_place(QImage& image, QImage::Format format) {
    image = std::move(image).convertToFormat(format);
}

// The encoder settings of one way of writing through Qt: the Qt format name and the quality or
// compression to ask for (-1 for the encoder's default).
struct EncoderSettings {
    const char* format;
    int quality;
    int compression;
};

using Encoding = ImageEncoding;

EncoderSettings encoder_settings(Encoding encoding) {
    if (encoding == Encoding::Jpeg)
        return {"jpeg", -1, -1};
    return {"png", -1, encoding == Encoding::PngSmallest ? 100 : kPngCompression};
}

bool is_webp(Encoding encoding) {
    return encoding == Encoding::WebpLossy || encoding == Encoding::WebpLossless;
}

// libwebp's settings. Its method 0 takes a seventh of the default method's time (4) on a 24 MP
// photo for a file about 15 % larger, which keeps a WebP near the time a JPEG takes; lossless level
// 1 (method 0) does the same for large screenshots and drawings, about 10 % above level 6.
WebpSettings webp_settings(Encoding encoding) {
    if (encoding == Encoding::WebpLossless)
        return {true, ImageConverter::WEBP_LOSSLESS_LEVEL, 0};
    return {false, ImageConverter::WEBP_PHOTO_QUALITY, ImageConverter::WEBP_PHOTO_METHOD};
}

// RGB for the formats without transparency and for opaque pictures; 32-bit RGBA otherwise.
QImage::Format pixel_format(Encoding encoding, const QImage& image) {
    const bool keeps_alpha = encoding != Encoding::Jpeg && encoding != Encoding::WebpLossy;
    if (keeps_alpha && image.hasAlphaChannel())
        return QImage::Format_ARGB32;
    // libwebp takes 32-bit pixels; handing it RGB888 would only add a copy.
    return is_webp(encoding) ? QImage::Format_RGB32 : QImage::Format_RGB888;
}

QString write_with_qt(QIODevice& device, const QImage& image, const EncoderSettings& settings) {
    QImageWriter writer(&device, settings.format);
    if (settings.quality >= 0)
        writer.setQuality(settings.quality);
    if (settings.compression >= 0)
        writer.setCompression(settings.compression);
    return writer.write(image) ? QString() : writer.errorString();
}

QString write_bytes(QIODevice& device, const QByteArray& bytes) {
    return device.write(bytes) == bytes.size() ? QString() : device.errorString();
}

QByteArray encode_png(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "png").write(image); // at Qt's default level: icons are small
    return bytes;
}

QSize fitted_size(const QSize& picture, const QSize& square) {
    return picture.scaled(square, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

bool covers(const QImage& image, const QSize& size) {
    return image.width() >= size.width() && image.height() >= size.height();
}

QImage centred_on_transparent(const QImage& picture, const QSize& square) {
    QImage canvas(square, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    const int left = (square.width() - picture.width()) / 2;
    const int top = (square.height() - picture.height()) / 2;
    for (int y = 0; y < picture.height(); ++y)
        std::memcpy(canvas.scanLine(top + y) + left * 4, picture.constScanLine(y),
                    size_t(picture.width()) * 4);
    return canvas;
}

// One square layer per ICO size, the picture fitted inside with its aspect kept. Layers are made
// from the largest down, each from the smallest picture already scaled that still covers it, so
// the full-size picture is scaled only once.
std::vector<QImage> ico_layers(const QImage& picture) {
    const std::vector<QSize>& sizes = ImageConverter::_ICO_SIZES;
    std::vector<QImage> layers(sizes.size());
    QImage smallest = picture;
    for (size_t i = sizes.size(); i-- > 0;) {
        const QSize fit = fitted_size(picture.size(), sizes[i]);
        const QImage& from = covers(smallest, fit) ? smallest : picture;
        const QImage scaled = from.scaled(fit, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        layers[i] = centred_on_transparent(scaled, sizes[i]);
        if (covers(picture, fit))
            smallest = scaled;
    }
    return layers;
}

void append_le16(QByteArray& out, quint16 value) {
    const quint16 le = qToLittleEndian(value);
    out.append(reinterpret_cast<const char*>(&le), 2);
}

void append_le32(QByteArray& out, quint32 value) {
    const quint32 le = qToLittleEndian(value);
    out.append(reinterpret_cast<const char*>(&le), 4);
}

// The ICO container: a directory of 16-byte entries followed by each layer as a PNG stream.
QByteArray ico_file(const std::vector<QImage>& layers) {
    constexpr int kHeaderSize = 6;
    constexpr int kEntrySize = 16;
    std::vector<QByteArray> encoded;
    for (const QImage& layer : layers)
        encoded.push_back(encode_png(layer));

    QByteArray out;
    append_le16(out, 0); // reserved
    append_le16(out, 1); // type: icon
    append_le16(out, quint16(layers.size()));
    quint32 offset = kHeaderSize + kEntrySize * quint32(layers.size());
    for (size_t i = 0; i < layers.size(); ++i) {
        out.append(char(layers[i].width() & 0xFF)); // 256 is stored as 0
        out.append(char(layers[i].height() & 0xFF));
        out.append(char(0));  // no palette
        out.append(char(0));  // reserved
        append_le16(out, 1);  // colour planes
        append_le16(out, 32); // bits per pixel
        append_le32(out, quint32(encoded[i].size()));
        append_le32(out, offset);
        offset += quint32(encoded[i].size());
    }
    for (const QByteArray& png : encoded)
        out.append(png);
    return out;
}

void write_ico(const QString& path, QImage image) {
    convert_in_place(image, QImage::Format_ARGB32_Premultiplied); // what smooth scaling works in
    const QByteArray bytes = ico_file(ico_layers(image));
    write_atomically(path, [&](QIODevice& device) { return write_bytes(device, bytes); });
}

// Transparent areas onto white, for a format without transparency: a logo on a transparent
// ground stays on a light one, as viewers show it, rather than turning black. In place, on
// premultiplied pixels, where white under a pixel of opacity a adds 255 - a to each channel.
void flatten_on_white(QImage& image) {
    convert_in_place(image, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y) {
        auto* pixels = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int under = 255 - qAlpha(pixels[x]);
            pixels[x] =
                qRgb(qRed(pixels[x]) + under, qGreen(pixels[x]) + under, qBlue(pixels[x]) + under);
        }
    }
}

void write_target(const QString& path, QImage image, Encoding encoding) {
    if (encoding == Encoding::Ico)
        return write_ico(path, std::move(image));
    const QImage::Format format = pixel_format(encoding, image);
    if (image.hasAlphaChannel() && format != QImage::Format_ARGB32)
        flatten_on_white(image);
    convert_in_place(image, format);
    if (is_webp(encoding)) {
        QByteArray bytes;
        const QString error = encode_webp(image, webp_settings(encoding), bytes);
        if (!error.isEmpty())
            fail_io(path, error);
        image = QImage(); // the encoded file is all that is left to hold
        return write_atomically(path,
                                [&](QIODevice& device) { return write_bytes(device, bytes); });
    }
    const EncoderSettings settings = encoder_settings(encoding);
    write_atomically(path,
                     [&](QIODevice& device) { return write_with_qt(device, image, settings); });
}

// Re-compressing a picture into its own format and folder would put the copy over the original
// before the user could compare them.
void refuse_writing_over(const QString& input_path, const QString& output_path) {
    const QFileInfo input(input_path);
    const QFileInfo output(output_path);
    if (output.exists() && input.canonicalFilePath() == output.canonicalFilePath())
        fail_io(output_path,
                QStringLiteral("The output would replace the picture it is made from"));
}

} // namespace

std::vector<ImageConverter::FormatPair> ImageConverter::supported_conversions() {
    return {_SUPPORTED.begin(), _SUPPORTED.end()}; // a std::set is already in that order
}

QString ImageConverter::_normalize_format(const QString& value) {
    qsizetype dots = 0;
    while (dots < value.size() && value[dots] == QLatin1Char('.'))
        ++dots;
    return value.mid(dots).toLower();
}

QStringList ImageConverter::missing_image_plugins() {
    const QList<QByteArray> readable = QImageReader::supportedImageFormats();
    const QList<QByteArray> writable = QImageWriter::supportedImageFormats();
    QStringList missing;
    for (const PictureFormat& format : MediaFormats::picture_formats()) {
        const QString name = QString::fromLatin1(format.qt_format);
        if (missing.contains(name))
            continue;
        if (!readable.contains(format.qt_format) ||
            (written_by_qt(format) && !writable.contains(format.qt_format)))
            missing << name;
    }
    return missing;
}

ImageInfo ImageConverter::read_image_info(const QString& path) {
    QFile file(path);
    open_input(file);
    QImageReader reader(&file);
    prepare_reader(reader);
    if (!reader.canRead())
        fail_io(path, reader.errorString());
    const QString detected = QString::fromLatin1(reader.format());
    QSize size = reader.size();
    const QImageIOHandler::Transformations turn = orientation_of(reader, path).turn;
    check_dimensions(path, size, turn != QImageIOHandler::TransformationNone);
    // A decoder that does not tell its size beforehand; an icon, whose largest layer counts.
    if (!size.isValid() || detected == QLatin1String("ico"))
        size = decode(file).size();
    else if (turn & QImageIOHandler::TransformationRotate90)
        size.transpose(); // the size the converted picture will have

    ImageInfo info;
    info.width = size.width();
    info.height = size.height();
    const QString extension = file_name_extension(path);
    info.format = (detected.isEmpty() ? extension : detected).toUpper();
    info.file_size = file.size();
    info.extension = extension.toLower();
    return info;
}

QString ImageConverter::convert(const QString& input_path, const QString& output_path,
                                const QString& target_format) const {
    const QString target = _normalize_format(target_format);
    QFile input(input_path);
    open_input(input);
    const QString source = source_format(input);
    const PictureConversion* rule = MediaFormats::picture_conversion(source, target);
    if (!rule)
        throw UnsupportedConversionError(
            QStringLiteral("Conversion from %1 to %2 is not supported.")
                .arg(format_title(source), target.toUpper()));
    require_plugins(input_path, source, output_path, target);
    refuse_writing_over(input_path, output_path);
    write_target(output_path, decode(input), rule->encoding);
    return output_path;
}
