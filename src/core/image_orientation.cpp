#include "core/image_orientation.h"

#include <QFile>
#include <QTransform>
#include <QtEndian>

#include <libexif/exif-data.h>

#include <memory>

namespace {

// An EXIF block larger than this is not a camera's: it is skipped rather than loaded.
constexpr quint32 kMaxExifBytes = 4 * 1024 * 1024;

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

// The data of the first chunk called `name`, read with seeks from header to header so that the
// pixel data are never read; empty when there is none or it is too large.
QByteArray find_chunk(const QString& path, const ChunkLayout& layout, const char* name) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return {};
    const qint64 size = file.size();
    qint64 pos = layout.first_chunk;
    while (pos + 8 <= size && file.seek(pos)) {
        char header[8];
        if (file.read(header, 8) != 8)
            return {};
        const char* chunk_name = layout.name_first ? header : header + 4;
        const char* length_bytes = layout.name_first ? header + 4 : header;
        const quint32 length = layout.big_endian ? qFromBigEndian<quint32>(length_bytes)
                                                 : qFromLittleEndian<quint32>(length_bytes);
        if (qstrncmp(chunk_name, name, 4) == 0)
            return length <= kMaxExifBytes ? file.read(length) : QByteArray();
        pos += 8 + qint64(length) + layout.trailer + (layout.padded_to_even ? length % 2 : 0);
    }
    return {};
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
    if (format == "png")
        exif = find_chunk(path, kPng, "eXIf");
    else if (format == "webp")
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
