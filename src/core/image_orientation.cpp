#include "core/image_orientation.h"

#include <QFile>
#include <QTransform>
#include <QtEndian>

#include <libexif/exif-data.h>

#include <memory>

namespace {

// An EXIF block larger than this is not a camera's: it is skipped rather than loaded.
constexpr quint32 kMaxExifBytes = 4 * 1024 * 1024;
// A compressed text profile larger than this is skipped: zlib expands up to a thousandfold, and a
// camera's EXIF, even in hexadecimal, compresses to a few kilobytes.
constexpr quint32 kMaxTextProfileBytes = 64 * 1024;

// How a container lays out its chunks: a four-letter name and a 32-bit length around the data.
struct ChunkLayout {
    qint64 first_chunk;  // offset of the first chunk header
    bool name_first;     // WebP: name then length; PNG: length then name
    bool big_endian;     // byte order of the length
    int trailer;         // bytes after the data (PNG's checksum)
    bool padded_to_even; // WebP pads odd lengths with one byte
};

constexpr ChunkLayout kPng = {8, false, true, 4, false};
constexpr ChunkLayout kWebp = {12, true, false, 0, true};

// Walks the chunks from header to header, with seeks, so that the pixel data are never read, and
// hands each one's name and length to `visit` with the file at its data; `visit` returns true to
// stop.
template <typename Visit>
void for_each_chunk(const QString& path, const ChunkLayout& layout, const Visit& visit) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return;
    const qint64 size = file.size();
    qint64 pos = layout.first_chunk;
    while (pos + 8 <= size && file.seek(pos)) {
        char header[8];
        if (file.read(header, 8) != 8)
            return;
        const char* chunk_name = layout.name_first ? header : header + 4;
        const char* length_bytes = layout.name_first ? header + 4 : header;
        const quint32 length = layout.big_endian ? qFromBigEndian<quint32>(length_bytes)
                                                 : qFromLittleEndian<quint32>(length_bytes);
        if (visit(QByteArray(chunk_name, 4), file, length))
            return;
        pos += 8 + qint64(length) + layout.trailer + (layout.padded_to_even ? length % 2 : 0);
    }
}

// The data of the first chunk called `name`; empty when there is none or it is too large.
QByteArray find_chunk(const QString& path, const ChunkLayout& layout, const char* name) {
    QByteArray data;
    for_each_chunk(path, layout, [&](const QByteArray& chunk, QFile& file, quint32 length) {
        if (chunk != name)
            return false;
        if (length <= kMaxExifBytes)
            data = file.read(length);
        return true;
    });
    return data;
}

// ImageMagick keeps a PNG's EXIF in a text chunk named "Raw profile type exif" (or "APP1"):
// a line feed, the profile's name, its length in bytes, then the bytes in hexadecimal over many
// lines. The chunk is tEXt, or zTXt compressed with zlib.
QByteArray raw_profile_exif(const QByteArray& chunk, const QByteArray& data) {
    const qsizetype keyword_end = data.indexOf('\0');
    const QByteArray keyword = data.left(keyword_end);
    if (keyword_end < 0 ||
        (keyword != "Raw profile type exif" && keyword != "Raw profile type APP1"))
        return {};
    QByteArray text = data.mid(keyword_end + 1);
    if (chunk == "zTXt") {
        if (text.isEmpty() || text.at(0) != 0) // 0: zlib, the only method PNG defines
            return {};
        QByteArray sized(4, '\0');
        qToBigEndian<quint32>(kMaxTextProfileBytes * 4, sized.data()); // qUncompress's hint
        text = qUncompress(sized + text.mid(1));
    }
    const QList<QByteArray> lines = text.trimmed().split('\n');
    if (lines.size() < 3)
        return {};
    return QByteArray::fromHex(lines.mid(2).join());
}

QByteArray png_text_exif(const QString& path) {
    QByteArray exif;
    for_each_chunk(path, kPng, [&](const QByteArray& chunk, QFile& file, quint32 length) {
        if ((chunk != "tEXt" && chunk != "zTXt") || length > kMaxTextProfileBytes)
            return false;
        exif = raw_profile_exif(chunk, file.read(length));
        return !exif.isEmpty();
    });
    return exif;
}

// The Orientation value (1 to 8) of the first image directory of an EXIF block that starts
// with its TIFF header, as PNG and WebP store it; 0 when it has none.
int orientation_value(QByteArray tiff) {
    static const QByteArray kExifHeader("Exif\0\0", 6);
    if (!tiff.startsWith(kExifHeader)) // some writers keep JPEG's header, libexif wants it
        tiff.prepend(kExifHeader);
    const std::unique_ptr<ExifData, decltype(&exif_data_unref)> exif(exif_data_new(),
                                                                     &exif_data_unref);
    if (!exif)
        return 0;
    // Read the block as it stands: no "fixing" that would add or change tags.
    exif_data_unset_option(exif.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_load_data(exif.get(), reinterpret_cast<const unsigned char*>(tiff.constData()),
                        unsigned(tiff.size()));
    ExifEntry* entry = exif_content_get_entry(exif->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
    if (!entry || entry->format != EXIF_FORMAT_SHORT || entry->components < 1 || entry->size < 2)
        return 0;
    return exif_get_short(entry->data, exif_data_get_byte_order(exif.get()));
}

// The EXIF values as the transformations of Qt's JPEG reader.
QImageIOHandler::Transformations transformation_of(int orientation) {
    switch (orientation) {
    case 2:
        return QImageIOHandler::TransformationMirror;
    case 3:
        return QImageIOHandler::TransformationRotate180;
    case 4:
        return QImageIOHandler::TransformationFlip;
    case 5:
        return QImageIOHandler::TransformationFlipAndRotate90;
    case 6:
        return QImageIOHandler::TransformationRotate90;
    case 7:
        return QImageIOHandler::TransformationMirrorAndRotate90;
    case 8:
        return QImageIOHandler::TransformationRotate270;
    default:
        return QImageIOHandler::TransformationNone;
    }
}

} // namespace

QImageIOHandler::Transformations embedded_orientation(const QString& path,
                                                      const QByteArray& format) {
    QByteArray exif;
    if (format == "png") {
        exif = find_chunk(path, kPng, "eXIf");
        if (exif.isEmpty())
            exif = png_text_exif(path);
    } else if (format == "webp")
        exif = find_chunk(path, kWebp, "EXIF");
    return exif.isEmpty() ? QImageIOHandler::TransformationNone
                          : transformation_of(orientation_value(exif));
}

void apply_orientation(QImage& image, QImageIOHandler::Transformations transformation) {
    if (transformation == QImageIOHandler::TransformationNone)
        return;
    // Mirroring first, then a quarter turn clockwise, composes all eight, as Qt does for JPEG.
    image = std::move(image).mirrored(transformation & QImageIOHandler::TransformationMirror,
                                      transformation & QImageIOHandler::TransformationFlip);
    if (transformation & QImageIOHandler::TransformationRotate90)
        image = image.transformed(QTransform().rotate(90));
}
