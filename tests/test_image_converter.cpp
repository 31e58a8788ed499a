/*
 * Builds small pictures in memory, writes them to a temporary folder, runs ImageConverter on them
 * and checks what it wrote, reported or left behind. The free functions make the inputs, some of
 * them assembled byte by byte, and read the outputs by means that do not depend on the converter:
 * Qt's readers told to go by content, a hand-written ICO parser, single bytes at known offsets. In
 * the test class, a slot ending in _data fills a table and the slot of the same name runs once per
 * row, fetching its values by column name. The slots share one temporary folder, which is emptied
 * after each row, so rows can reuse file names.
 */
#include "core/image_converter.h"
#include "core/media_formats.h"
#include "core/process_runner.h"
#include "file_faults.h"
#include "test_media.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <algorithm>
#include <functional>
#include <tuple>

#include <libexif/exif-data.h>
#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h> // the system's error codes
#else
#include <unistd.h>
#endif

#include <cstdlib>

using FormatPair = ImageConverter::FormatPair;

namespace {

// IndexedTransparent is the transparent picture reduced to a palette, so its opacity sits in the
// colour table and not in the pixels. That is a separate path for code that looks for alpha.
enum class Fill { Opaque, Transparent, IndexedTransparent };

// A 48x32 picture: a gradient, with a fully transparent left third unless opaque.
QImage make_picture(Fill fill, QSize size = {48, 32}) {
    QImage image(size, QImage::Format_ARGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            // Integer division sets the edge: at the default width of 48, columns 0 to 15 are
            // clear and 16 to 47 opaque.
            const bool clear = fill != Fill::Opaque && x < size.width() / 3;
            // At 48x32 the gradient does not wrap, as 47 * 5 = 235 and 31 * 7 = 217; in larger
            // pictures it starts again, at column 52 for red (260 becomes 4). Clear pixels keep
            // their colour, because ARGB32 is not premultiplied.
            image.setPixel(x, y, qRgba(x * 5 % 256, y * 7 % 256, 128, clear ? 0 : 255));
        }
    if (fill == Fill::Opaque)
        return image.convertToFormat(QImage::Format_RGB32); // no alpha band in the file
    if (fill == Fill::IndexedTransparent)
        return image.convertToFormat(QImage::Format_Indexed8);
    return image;
}

// Encodes through Qt's own writer for the named format. A failure here stops the whole run with
// qFatal, since a test fed with a broken picture would prove nothing about the converter.
QByteArray encode(const QImage& image, const char* format) {
    QByteArray bytes;
    // The buffer writes straight into the byte array it points to, so the array must outlive it
    // and holds the encoded file once the writer is done.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (!writer.write(image))
        qFatal("cannot encode a test picture as %s: %s", format, qPrintable(writer.errorString()));
    return bytes;
}

// Opening with WriteOnly empties a file that already exists. The file is closed, and so flushed,
// when the function returns, which lets the caller hand the path to the converter at once.
QString write_bytes(const QString& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir + QLatin1Char('/') + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// The name and the encoding are independent, so a test can store a PNG under a name ending in
// .jpg. Nothing here checks that they agree.
QString write_picture(const QString& dir, const QString& name, const char* format,
                      Fill fill = Fill::Opaque, QSize size = {48, 32}) {
    return write_bytes(dir, name, encode(make_picture(fill, size), format));
}

// A file that cannot be opened gives an empty array, the same as an empty file. The full-disk test
// relies on this to check that no output appeared where none was before.
QByteArray read_all(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The format Qt recognises in a file's content, whatever its name.
QByteArray content_format(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QImageReader::imageFormat(&file) : QByteArray();
}

// Without the content switch, Qt tries the format that the extension names first. Outputs here are
// often called "out", or carry another format's extension, so only the bytes may decide. A failed
// read gives a null image.
QImage read_content(const QString& path) {
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    return reader.read();
}

// The colour type byte of a PNG's IHDR chunk: 2 is RGB, 6 is RGBA.
int png_colour_type(const QString& path) {
    const QByteArray bytes = read_all(path);
    // The offset adds up from the start of the file: 8 bytes of signature, 4 of chunk length, 4 of
    // chunk type, 4 of width, 4 of height and 1 of bit depth make 25. A file too short for that
    // gives -1, which matches neither expected value.
    return bytes.size() > 25 ? quint8(bytes[25]) : -1;
}

// The codec's file format for a format name ("jpg" and "jpeg" both name JPEG).
const char* qt_format(const QString& format) {
    // Whatever is not recognised falls through to "webp", so callers must pass one of the five
    // names the converter supports.
    return format.startsWith(QLatin1String("jp")) ? "jpeg"
           : format == "ico"                      ? "ico"
           : format == "png"                      ? "png"
                                                  : "webp";
}

// The CRC-32 that PNG chunks carry.
quint32 crc32(const QByteArray& bytes) {
    // The register starts with all bits set and is inverted at the end, as the PNG checksum
    // requires. The bytes go in lowest bit first, with the polynomial in its reflected form.
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= quint8(c);
        // The bracket on the right is a mask without a branch: when the low bit is 1, 0 - 1 wraps
        // to all ones and the polynomial is applied; when it is 0, the mask is 0 and only the
        // shift remains.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A real PNG whose header (with a valid checksum) claims width x height.
QByteArray png_claiming(quint32 width, quint32 height) {
    // Only the claimed size is false; the pixel data stays that of a 48x32 picture. A reader must
    // therefore refuse by the header alone, before it allocates memory for the claimed pixels.
    QByteArray bytes = encode(make_picture(Fill::Opaque), "png");
    qToBigEndian(width, bytes.data() + 16);
    qToBigEndian(height, bytes.data() + 20);
    // The checksum covers the chunk type and its 13 data bytes, 17 in all from offset 12, and sits
    // right behind them at 12 + 17 = 29. It has to be computed after both sizes are patched, or a
    // reader would reject the header as damaged instead of too large.
    qToBigEndian(crc32(bytes.mid(12, 17)), bytes.data() + 29);
    return bytes;
}

// A real JPEG whose frame header claims width x height.
QByteArray jpeg_claiming(quint16 width, quint16 height) {
    QByteArray bytes = encode(make_picture(Fill::Opaque), "jpeg");
    // Finds the baseline frame marker. Behind its 2 bytes come 2 of segment length and 1 of sample
    // precision, so the height is at +5 and the width at +7, height first. JPEG segments carry no
    // checksum, so nothing else needs updating.
    const qsizetype frame = bytes.indexOf(QByteArray("\xFF\xC0", 2));
    qToBigEndian(height, bytes.data() + frame + 5);
    qToBigEndian(width, bytes.data() + frame + 7);
    return bytes;
}

// An EXIF block (with JPEG's "Exif\0\0" header) holding only the Orientation tag, as libexif
// writes it.
QByteArray exif_with_orientation(int orientation) {
    ExifData* exif = exif_data_new();
    exif_data_set_byte_order(exif, EXIF_BYTE_ORDER_MOTOROLA);
    ExifEntry* entry = exif_entry_new();
    // The entry has to be in its directory before it is initialized: libexif ignores an entry
    // without a parent, which would leave entry->data null for the write below.
    exif_content_add_entry(exif->ifd[EXIF_IFD_0], entry);
    exif_entry_initialize(entry, EXIF_TAG_ORIENTATION);
    // The value's byte order must match the one set on the whole block, because exif_set_short
    // writes raw bytes and the block's header tells readers how to take them.
    exif_set_short(entry->data, EXIF_BYTE_ORDER_MOTOROLA, ExifShort(orientation));
    // The directory took its own reference when the entry was added, so this gives up only the one
    // from exif_entry_new; the entry lives until exif_data_unref.
    exif_entry_unref(entry);
    unsigned char* data = nullptr;
    unsigned int size = 0;
    exif_data_save_data(exif, &data, &size);
    // Copies the bytes, so the buffer that libexif allocated can be freed right after. That buffer
    // belongs to the caller and not to the ExifData.
    const QByteArray block(reinterpret_cast<const char*>(data), int(size));
    free(data);
    exif_data_unref(exif);
    return block;
}

// A JPEG with an APP1 segment holding `exif` right after its start-of-image marker.
QByteArray with_jpeg_exif(QByteArray jpeg, const QByteArray& exif) {
    QByteArray segment("\xFF\xE1", 2);
    // The segment length is big-endian and counts its own two bytes but not the marker: a block of
    // 32 bytes is announced as 34, written 00 22. Two bytes of length limit the block to 65533
    // bytes.
    segment.append(char((exif.size() + 2) >> 8)).append(char((exif.size() + 2) & 0xFF));
    // Offset 2 is just behind the start-of-image marker FF D8, ahead of the segments that the
    // encoder wrote.
    return jpeg.insert(2, segment + exif);
}

// The picture encoded as `format`, its EXIF block where that format keeps it: a JPEG APP1
// segment, a PNG eXIf chunk, a WebP EXIF chunk (in the extended layout that announces it). PNG
// and WebP hold the block from its TIFF header on.
QByteArray tagged_picture(const QImage& image, const char* format, const QByteArray& exif) {
    // Drops the 6 bytes of "Exif\0\0", which only the JPEG segment and the PNG text profile carry.
    const QByteArray tiff = exif.mid(6);
    if (qstrcmp(format, "jpeg") == 0)
        return with_jpeg_exif(encode(image, "jpeg"), exif);
    // Both text variants share the "png-" prefix; plain "png" lacks the dash and so takes the eXIf
    // chunk.
    const bool text_profile = qstrncmp(format, "png-", 4) == 0;
    if (qstrcmp(format, "png") == 0 || text_profile) {
        QByteArray named = QByteArray("eXIf") + tiff;
        if (text_profile) {
            // As ImageMagick writes it: "Raw profile type exif", the name, the length, then
            // the block in hexadecimal, 72 digits a line; "png-ztxt" compresses it with zlib.
            QByteArray profile = "\nexif\n" + QByteArray::number(exif.size()).rightJustified(8);
            // The hexadecimal text covers the whole block, its "Exif\0\0" header included, unlike
            // the eXIf chunk built above. The length written before it likewise counts bytes of
            // the block and not hex digits.
            const QByteArray hex = exif.toHex();
            for (qsizetype at = 0; at < hex.size(); at += 72)
                profile += '\n' + hex.mid(at, 72);
            profile += '\n';
            const bool compressed = qstrcmp(format, "png-ztxt") == 0;
            // Both chunks separate keyword and text with a zero byte. zTXt adds a second zero for
            // the compression method, then a zlib stream; qCompress puts 4 bytes of uncompressed
            // length before its stream, which mid(4) removes.
            named = QByteArray(compressed ? "zTXt" : "tEXt") + "Raw profile type exif" + '\0' +
                    (compressed ? '\0' + qCompress(profile).mid(4) : profile);
        }
        QByteArray chunk(4, '\0');
        // `named` holds the chunk type and the data, but the length field counts the data only,
        // hence the 4 taken off. A 26-byte block gives 30 bytes in `named` and a length of 26.
        qToBigEndian(quint32(named.size() - 4), chunk.data());
        chunk += named + QByteArray(4, '\0');
        // Fills the 4 zero bytes just appended at the end. The checksum runs over type and data
        // and leaves the length out.
        qToBigEndian(crc32(named), chunk.data() + chunk.size() - 4);
        // 33 is the 8-byte signature plus the 25-byte header chunk: 4 of length, 4 of type, 13 of
        // data and 4 of checksum. The header must stay the first chunk.
        return encode(image, "png").insert(33, chunk); // right after the header chunk
    }
    // The length field is filled before the padding is added, because RIFF records the true size
    // while the chunk itself takes up an even number of bytes. `data` is a copy, so padding it
    // leaves the caller's array alone.
    const auto riff_chunk = [](const char* name, QByteArray data) {
        QByteArray length(4, '\0');
        qToLittleEndian(quint32(data.size()), length.data());
        if (data.size() % 2)
            data.append('\0');
        return QByteArray(name, 4) + length + data;
    };
    QByteArray canvas(10, '\0');
    canvas[0] = 0x08; // the file has EXIF metadata
    // Each side is stored less one in 3 bytes, so 48x32 is written as 47 and 31. This call writes
    // 4 bytes, and its last one, a zero, lands on the first byte of the height; the width must
    // therefore be written before the height.
    qToLittleEndian(quint32(image.width() - 1), canvas.data() + 4);
    qToLittleEndian(quint32(image.height() - 1), canvas.data() + 7);
    // mid(12) below drops "RIFF", the length and "WEBP" and keeps the picture's own chunk. That
    // needs a picture without alpha, for which the writer's file has no VP8X chunk that would then
    // appear twice.
    const QByteArray simple = encode(image, "webp");
    const QByteArray body =
        QByteArray("WEBP") + riff_chunk("VP8X", canvas) + simple.mid(12) + riff_chunk("EXIF", tiff);
    // The outer length counts "WEBP" and all chunks behind it, which is why `body` starts with
    // that word.
    return riff_chunk("RIFF", body);
}

// A 48x32 picture, its left half red and its right half blue.
QImage two_colour_picture() {
    // The sides differ, so a quarter turn shows in the size (32x48), and the colours show which
    // way it went: turned clockwise the red left half ends on top, counter-clockwise the blue half
    // does.
    QImage image(48, 32, QImage::Format_RGB32);
    image.fill(Qt::blue);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width() / 2; ++x)
            image.setPixel(x, y, qRgb(255, 0, 0));
    return image;
}

// Red or blue, through the losses of JPEG and WebP.
QString colour_name(QRgb pixel) {
    if (qRed(pixel) > 180 && qBlue(pixel) < 80)
        return QStringLiteral("red");
    if (qBlue(pixel) > 180 && qRed(pixel) < 80)
        return QStringLiteral("blue");
    // A colour that is neither comes back with its channel values, so a failed comparison prints
    // what was really found. The gap between 80 and 180 keeps blended pixels from passing as
    // either colour.
    return QStringLiteral("rgb(%1,%2,%3)").arg(qRed(pixel)).arg(qGreen(pixel)).arg(qBlue(pixel));
}

// One directory entry as the file states it, next to the picture its data decodes to. The two can
// disagree, and the tests compare both with the expected size. The image stays null when the data
// lies outside the file or is no PNG.
struct IcoEntry {
    int width = 0;
    int height = 0;
    int planes = 0;
    int bits = 0;
    QImage image;
};

// Reads an ICO's directory by hand and decodes every layer it points to.
std::vector<IcoEntry> read_ico(const QString& path) {
    const QByteArray bytes = read_all(path);
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
    std::vector<IcoEntry> entries;
    // An icon starts with three 16-bit numbers: 0, the type 1 and the count of layers. Anything
    // else gives an empty list, which the callers' count checks report.
    if (bytes.size() < 6 || qFromLittleEndian<quint16>(data) != 0 ||
        qFromLittleEndian<quint16>(data + 2) != 1)
        return entries;
    const int count = qFromLittleEndian<quint16>(data + 4);
    // Entries take 16 bytes each behind the 6-byte header, so five layers need 86 bytes. The
    // second condition stops at the last entry that lies wholly in the file when the count claims
    // more.
    for (int i = 0; i < count && 6 + 16 * (i + 1) <= bytes.size(); ++i) {
        const uchar* entry = data + 6 + 16 * i;
        const quint32 length = qFromLittleEndian<quint32>(entry + 8);
        const quint32 offset = qFromLittleEndian<quint32>(entry + 12);
        IcoEntry e;
        // A side is one byte, which cannot hold 256, so the format writes 256 as 0.
        e.width = entry[0] ? entry[0] : 256;
        e.height = entry[1] ? entry[1] : 256;
        e.planes = qFromLittleEndian<quint16>(entry + 4);
        e.bits = qFromLittleEndian<quint16>(entry + 6);
        // The sum is taken in 64 bits: in 32 bits a large offset plus a length could wrap round
        // and look as if it lay within the file.
        if (qint64(offset) + length <= bytes.size())
            e.image = QImage::fromData(bytes.mid(offset, length), "png");
        entries.push_back(e);
    }
    return entries;
}

// The smallest rectangle holding every pixel that is not fully transparent.
QRect opaque_bounds(const QImage& image) {
    // Starts as a null rectangle, which a union ignores, so the first visible pixel sets it and
    // later ones stretch it. A fully transparent picture gives back the null rectangle.
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

bool has_transparent_pixel(const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) == 0)
                return true;
    return false;
}

// Uses a fresh converter for each call, so no test depends on what an earlier conversion left in
// the object. Errors arrive as exceptions; on success the result is compared with the output path.
QString convert(const QString& input, const QString& output, const QString& target) {
    return ImageConverter().convert(input, output, target);
}

// A picture of random pixels, which no encoder can make small.
QImage make_noise(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    // The fixed seed gives the same picture on every run, so sizes and expected pixels do not
    // change between runs.
    QRandomGenerator random(42);
    // Each row is filled as whole 32-bit words, so the top byte is random as well. RGB32 ignores
    // that byte; the lossless WebP test later reads the same memory as ARGB32 and gets a random
    // opacity for each pixel from it.
    for (int y = 0; y < size.height(); ++y)
        random.fillRange(reinterpret_cast<quint32*>(image.scanLine(y)), size.width());
    return image;
}

// The folder's entries, hidden ones included.
QStringList entries(const QString& folder) {
    // System brings in pipes, sockets, device files and dangling links, and Hidden brings in names
    // that start with a dot. Without them a leftover temporary file or a special node would go
    // unnoticed. The list is sorted by name, so tests can compare it whole.
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden |
                                  QDir::System);
}

// A path as the converter's messages show it: with the system's separators.
QString shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

#ifdef Q_OS_WIN
// An animated WebP of the given frames, 200 ms each, put together from the stills that Qt's WebP
// writer encodes: the bundled ffmpeg has no WebP encoder.
QByteArray animated_webp(const QList<QImage>& frames) {
    // Writes a number low byte first in as many bytes as asked: number(200, 3) gives C8 00 00.
    // WebP's headers use 1, 2, 3 and 4 byte fields.
    const auto number = [](quint32 value, int bytes) {
        QByteArray out;
        for (int i = 0; i < bytes; ++i)
            out.append(char((value >> (8 * i)) & 0xff));
        return out;
    };
    const auto chunk = [&](const char* tag, const QByteArray& payload) {
        QByteArray out = QByteArray(tag, 4) + number(quint32(payload.size()), 4) + payload;
        if (payload.size() % 2)
            out.append('\0');
        return out;
    };
    const QSize canvas = frames.first().size();
    // WebP stores sides less one. The canvas size is taken from the first frame and written for
    // each frame too, so all frames must have the same size.
    const quint32 last_x = quint32(canvas.width() - 1), last_y = quint32(canvas.height() - 1);
    // 0x02 is the animation flag of the extended header, without which the frames would not be
    // announced. ANIM holds a background colour and a loop count, where 0 means repeat for ever.
    QByteArray body = chunk("VP8X", number(0x02, 4) + number(last_x, 3) + number(last_y, 3)) +
                      chunk("ANIM", number(0xffffffff, 4) + number(0, 2));
    for (const QImage& frame : frames) {
        // RIFF, size, WEBP, then the picture's one chunk: without alpha, no VP8X of its own.
        const QByteArray still = encode(frame.convertToFormat(QImage::Format_RGB32), "webp");
        // A frame's fields are its x and y offset, width and height less one, duration and a flags
        // byte; the still's picture chunk follows with its own header.
        body += chunk("ANMF", number(0, 3) + number(0, 3) + number(last_x, 3) + number(last_y, 3) +
                                  number(200, 3) + number(0, 1) + still.mid(12));
    }
    // The size field counts the 4 bytes of "WEBP" and the chunks, but not "RIFF" or itself.
    return "RIFF" + number(quint32(4 + body.size()), 4) + "WEBP" + body;
}
#endif

} // namespace

class TestImageConverter : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

    QString path(const QString& name) const { return dir.filePath(name); }

private slots:
    // Qt Test runs this before each row. A folder that could not be made fails here, before a test
    // would write to a path that does not exist.
    void init() { QVERIFY(dir.isValid()); }
    void cleanup() {
        // Removes the folder with its contents and makes it again at the same path, so that the
        // QTemporaryDir object, which lives as long as the test class, still points to a real
        // folder for the next row.
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
    }

    // Comparing with an empty list, rather than asking whether it is empty, makes a failure print
    // the names of the missing plugins. The other tests cannot work without them.
    void has_every_image_plugin() { QCOMPARE(ImageConverter::missing_image_plugins(), {}); }

    // The order is part of the check: by source, then by target, both alphabetical. Five names on
    // each side make 25 pairs, and without webp to webp and ico to ico 23 remain. "jpg" and "jpeg"
    // count as separate names.
    void lists_the_supported_pairs_in_order() {
        // Every format both ways; only WebP and ICO do not convert to themselves.
        const std::vector<FormatPair> expected = {
            {"ico", "jpeg"},  {"ico", "jpg"},  {"ico", "png"},  {"ico", "webp"},  {"jpeg", "ico"},
            {"jpeg", "jpeg"}, {"jpeg", "jpg"}, {"jpeg", "png"}, {"jpeg", "webp"}, {"jpg", "ico"},
            {"jpg", "jpeg"},  {"jpg", "jpg"},  {"jpg", "png"},  {"jpg", "webp"},  {"png", "ico"},
            {"png", "jpeg"},  {"png", "jpg"},  {"png", "png"},  {"png", "webp"},  {"webp", "ico"},
            {"webp", "jpeg"}, {"webp", "jpg"}, {"webp", "png"}};
        QVERIFY(ImageConverter::supported_conversions() == expected);
        QCOMPARE(ImageConverter::_ICO_SIZES,
                 (std::vector<QSize>{{16, 16}, {32, 32}, {64, 64}, {128, 128}, {256, 256}}));
    }

    // The offered list is shorter than the supported pairs: "jpg" stands for both JPEG names, and
    // a source's own format comes last where it is allowed. An unknown or empty source gives an
    // empty list, not an error.
    void offers_the_targets_of_a_source_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QStringList>("offered");
        QTest::newRow("jpg") << "jpg" << QStringList{"png", "ico", "webp", "jpg"};
        QTest::newRow("jpeg, any case") << ".JPEG" << QStringList{"png", "ico", "webp", "jpg"};
        QTest::newRow("png") << "png" << QStringList{"jpg", "ico", "webp", "png"};
        QTest::newRow("webp") << "webp" << QStringList{"jpg", "png", "ico"};
        QTest::newRow("ico") << "ico" << QStringList{"png", "jpg", "webp"};
        QTest::newRow("no source") << "bmp" << QStringList{};
        QTest::newRow("empty") << "" << QStringList{};
    }
    void offers_the_targets_of_a_source() {
        QFETCH(QString, source);
        QFETCH(QStringList, offered);
        // The source passes through the converter's normalizing first, so ".JPEG" arrives as
        // "jpeg" and finds the same list as "jpg".
        QCOMPARE(MediaFormats::offered_picture_targets(ImageConverter::_normalize_format(source)),
                 offered);
    }

    // Every pair from a phone's picture: the camera's quarter turn in the metadata where the
    // format has a place for it, the largest layer of a multi-size icon. The file written is of
    // the target's format, upright, and WebP is lossless except from a photo.
    void every_pair_writes_a_valid_upright_file_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("encoding");
        // The rows come from the program's own rule table, so a pair added there is tested without
        // a change here. The encoding travels as an int and is cast back where it is compared.
        for (const PictureConversion& rule : MediaFormats::picture_conversions())
            QTest::newRow(qPrintable(rule.source + " to " + rule.target))
                << rule.source << rule.target << int(rule.encoding);
    }
    void every_pair_writes_a_valid_upright_file() {
        QFETCH(QString, source);
        QFETCH(QString, target);
        QFETCH(int, encoding);
        QString input = path("phone." + source);
        // The stored picture is 48x32 with orientation 6, so upright it is 32 wide and 48 high.
        QSize upright_size(32, 48);
        if (source == "ico") {
            // Our own icons hold the upright picture at five sizes, fitted into 256 at most.
            const QString png =
                write_bytes(dir.path(), "phone.png",
                            tagged_picture(two_colour_picture(), "png", exif_with_orientation(6)));
            // Makes the icon with the converter itself and writes it to `input`, the path the rest
            // of the test reads from. The turn is applied in this step, so the icon is already
            // upright.
            convert(png, input, "ico");
            upright_size = QSize(256, 256);
        } else {
            write_bytes(
                dir.path(), "phone." + source,
                tagged_picture(two_colour_picture(), qt_format(source), exif_with_orientation(6)));
        }
        const QString output = path("out." + target);
        QCOMPARE(convert(input, output, target), output);

        QCOMPARE(content_format(output), QByteArray(qt_format(target)));
        QImage written = read_content(output);
        // An icon has several pictures, so the test takes the last directory entry, the 256x256
        // one, instead of leaving the choice to Qt's reader.
        if (target == "ico") {
            const std::vector<IcoEntry> layers = read_ico(output);
            QCOMPARE(int(layers.size()), 5);
            written = layers.back().image;
            upright_size = QSize(256, 256);
        }
        QCOMPARE(written.size(), upright_size);
        // Red above blue once upright, in the middle of the picture's own area.
        const QRect area = opaque_bounds(written);
        // Fitted into 256x256, the 32x48 picture is about 171 wide and 256 high, so a visible area
        // taller than wide shows that it was turned. A JPEG made from an icon has no alpha: its
        // area is the full square, and this check does not apply.
        if (written.hasAlphaChannel()) // the margins of an icon's layers are transparent
            QVERIFY(area.width() < area.height());
        const QPoint centre = area.center();
        // Samples at a quarter from the top and from the bottom, far from the border where scaling
        // and lossy coding mix the colours. At 48 rows these are rows 12 and 35, with the border
        // at 24.
        QCOMPARE(colour_name(written.pixel(centre.x(), area.top() + area.height() / 4)), "red");
        QCOMPARE(colour_name(written.pixel(centre.x(), area.bottom() - area.height() / 4)), "blue");
        if (target == "webp") {
            // The WebP bitstream names itself: VP8L is lossless, "VP8 " lossy.
            const bool lossless = ImageEncoding(encoding) == ImageEncoding::WebpLossless;
            // Looks for both names, one that must be there and one that must not, so a file
            // holding neither fails as well.
            QCOMPARE(read_all(output).contains("VP8L"), lossless);
            QCOMPARE(read_all(output).contains("VP8 "), !lossless);
        }
    }

    void refuses_to_write_over_its_source() {
        // PNG to PNG is a supported pair, so the refusal can only come from both paths naming the
        // same file.
        const QString input = write_picture(dir.path(), "logo.png", "png");
        const QByteArray before = read_all(input);
        try {
            convert(input, input, "png");
            // QFAIL records the failure and returns from the test; it is no exception that the
            // catch below could swallow. An exception of another type is not caught here either
            // and fails the test.
            QFAIL("the source was replaced");
        } catch (const ImageIoError& error) {
            QCOMPARE(error.description(),
                     QStringLiteral("The output would replace the picture it is made from"));
        }
        // A file opened for writing before the check would already be empty, so the bytes are
        // compared and not just the file's existence.
        QCOMPARE(read_all(input), before);
    }

    // Only the dots at the start are removed; the rest is lower-cased and a dot further in stays.
    // Null and empty input both give an empty name.
    void normalizes_format_names_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("normalized");
        QTest::newRow("null") << QString() << "";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("dot and upper case") << ".PNG"
                                            << "png";
        QTest::newRow("several dots") << "..Jpeg"
                                      << "jpeg";
        QTest::newRow("only dots") << "..."
                                   << "";
        QTest::newRow("inner dot kept") << "tar.GZ"
                                        << "tar.gz";
    }
    void normalizes_format_names() {
        QFETCH(QString, value);
        QFETCH(QString, normalized);
        QCOMPARE(ImageConverter::_normalize_format(value), normalized);
    }

    void converts_every_supported_pair_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("target");
        // The same pairs as above but with plain pictures and no metadata, so a failure here
        // points to the codecs and not to the handling of orientation.
        for (const FormatPair& pair : ImageConverter::supported_conversions())
            QTest::newRow(qPrintable(pair.first + " to " + pair.second))
                << pair.first << pair.second;
    }
    void converts_every_supported_pair() {
        QFETCH(QString, source);
        QFETCH(QString, target);
        const QString input = write_picture(dir.path(), "in." + source, qt_format(source));
        const QString output = path("out." + target);
        QCOMPARE(convert(input, output, target), output);
        QCOMPARE(content_format(output), QByteArray(qt_format(target)));
        // An icon is exempt because it holds fixed square sizes instead of the source's 48x32.
        if (target != "ico")
            QCOMPARE(read_content(output).size(), QSize(48, 32));
    }

    void writes_the_named_format_whatever_the_output_name() {
        const QString input = write_picture(dir.path(), "in.png", "png");
        // JPEG is written under a .png name: the target argument decides, and the output's
        // extension is not consulted.
        convert(input, path("out.png"), "jpg");
        QCOMPARE(content_format(path("out.png")), QByteArray("jpeg"));
    }

    // The extension names the source, the content only when there is none; the target's dots and
    // case do not matter.
    void picks_source_and_target_formats_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QByteArray>("written");
        // The label comes first, then the input's name, the format its bytes are encoded in, the
        // requested target and the format expected in the output. The second and third differ
        // where the name lies about the content.
        const auto row = [](const char* label, const char* name, const char* content,
                            const char* target, const char* written) {
            QTest::newRow(label) << name << QByteArray(content) << target << QByteArray(written);
        };
        row("upper-case extension", "photo.JPG", "jpeg", "PNG", "png");
        row("dotted target", "photo.jpg", "jpeg", ".Jpeg", "jpeg");
        row("dotted upper-case ico", "photo.jpeg", "jpeg", "..ICO", "ico");
        // The name makes this a jpg to png pair although the bytes are PNG already; it must be
        // decoded by its content all the same.
        row("png named jpg to png", "picture.jpg", "png", "png", "png");
        row("png without extension to jpg", "picture", "png", "jpg", "jpeg");
        row("jpeg without extension to png", "photo", "jpeg", "png", "png");
    }
    void picks_source_and_target_formats() {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, target);
        QFETCH(QByteArray, written);
        // The output has no extension, so content_format can judge it by its bytes only.
        convert(write_picture(dir.path(), name, content.constData()), path("out"), target);
        QCOMPARE(content_format(path("out")), written);
    }

    void refuses_unsupported_pairs_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("message");
        const auto row = [](const char* label, const char* name, const char* content,
                            const char* target, const char* message) {
            QTest::newRow(label) << name << QByteArray(content) << target << message;
        };
        // The message shows the source as its extension in upper case, so a.jpg gives JPG and not
        // JPEG. Where the name has no extension the recognised content stands in, and UNKNOWN when
        // that fails too.
        row("webp to itself", "a.webp", "webp", "webp",
            "Conversion from WEBP to WEBP is not supported.");
        row("ico to itself", "icon.ico", "ico", ".ICO",
            "Conversion from ICO to ICO is not supported.");
        row("empty target", "a.jpg", "jpeg", "", "Conversion from JPG to  is not supported.");
        row("unknown target", "a.png", "png", "tiff",
            "Conversion from PNG to TIFF is not supported.");
        // The file is a real BMP that Qt can read, so it is refused for the pair and not because
        // it cannot be decoded.
        row("other source", "a.bmp", "bmp", "png", "Conversion from BMP to PNG is not supported.");
        row("no extension, webp content", "picture", "webp", "webp",
            "Conversion from WEBP to WEBP is not supported.");
        row("no extension, unnamed content", "notes", "", "jpg",
            "Conversion from UNKNOWN to JPG is not supported.");
        // A name ending in a dot has an empty extension and is treated as one without any.
        row("dot ending the name", "picture.", "", "png",
            "Conversion from UNKNOWN to PNG is not supported.");
    }
    void refuses_unsupported_pairs() {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, target);
        QFETCH(QString, message);
        // Rows without a content format get a text file, so neither name nor bytes identify them;
        // the others get a real picture, which leaves the pair as the only reason to refuse.
        const QString input =
            content.isEmpty()
                ? write_bytes(dir.path(), name, "plain words, no picture\n")
                : write_picture(dir.path(), name, content.constData(), Fill::Transparent);
        try {
            convert(input, path("out"), target);
            QFAIL("the conversion was accepted");
        } catch (const UnsupportedConversionError& error) {
            QCOMPARE(error.message(), message);
        }
        // The pair has to be refused before the output is opened, or an empty file would be left.
        QVERIFY(!QFile::exists(path("out")));
    }

    void keeps_or_drops_transparency_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("fill");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("alpha");
        // `content` is the encoding of the input whatever its name says, and `alpha` is whether
        // the output must still have transparent pixels.
        const auto row = [](const char* label, const char* name, const char* content, Fill fill,
                            const char* target, bool alpha) {
            QTest::newRow(label) << name << QByteArray(content) << int(fill) << target << alpha;
        };
        row("opaque jpg to png: rgb", "photo.jpg", "jpeg", Fill::Opaque, "png", false);
        row("opaque png read as jpg to png: rgb", "p.jpg", "png", Fill::Opaque, "png", false);
        row("transparent png named jpg to png: rgba", "picture.jpg", "png", Fill::Transparent,
            "png", true);
        row("indexed transparent png named jpg to png: rgba", "picture.jpg", "png",
            Fill::IndexedTransparent, "png", true);
        row("transparent png to ico", "logo.png", "png", Fill::Transparent, "ico", true);
        row("indexed transparent png to ico", "logo.png", "png", Fill::IndexedTransparent, "ico",
            true);
        row("transparent png to jpg: on white", "logo.png", "png", Fill::Transparent, "jpg", false);
        row("indexed transparent png to jpg: on white", "logo.png", "png", Fill::IndexedTransparent,
            "jpg", false);
        row("transparent webp to jpg: on white", "logo.webp", "webp", Fill::Transparent, "jpg",
            false);
        row("transparent png to png", "logo.png", "png", Fill::Transparent, "png", true);
        row("transparent png to webp", "logo.png", "png", Fill::Transparent, "webp", true);
        row("indexed transparent png to webp", "logo.png", "png", Fill::IndexedTransparent, "webp",
            true);
        row("opaque jpg to webp", "photo.jpg", "jpeg", Fill::Opaque, "webp", false);
        row("transparent webp to png", "logo.webp", "webp", Fill::Transparent, "png", true);
        row("transparent webp to ico", "logo.webp", "webp", Fill::Transparent, "ico", true);
        row("transparent ico to png", "logo.ico", "ico", Fill::Transparent, "png", true);
        row("transparent ico to webp", "logo.ico", "ico", Fill::Transparent, "webp", true);
    }
    void keeps_or_drops_transparency() {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(int, fill);
        QFETCH(QString, target);
        QFETCH(bool, alpha);
        convert(write_picture(dir.path(), name, content.constData(), Fill(fill)), path("out"),
                target);
        if (target == "png") {
            // Checks the header as well as the pixels: an opaque picture must be stored as plain
            // RGB (2), not as RGBA (6) with an opacity of 255 throughout, which a look at the
            // pixels alone would not tell apart.
            QCOMPARE(png_colour_type(path("out")), alpha ? 6 : 2);
            QCOMPARE(has_transparent_pixel(read_content(path("out"))), alpha);
        } else if (target == "ico") {
            const std::vector<IcoEntry> layers = read_ico(path("out"));
            QVERIFY(!layers.empty());
            // The 48x32 picture grows by 256 / 48 to about 256x171, so row 128 crosses it and its
            // clear third ends near column 85. Column 20 is thus clear and column 200 opaque; a
            // point in the margin above or below would be clear in either case.
            const QImage largest = layers.back().image;
            // The picture's transparent third survives inside the fitted area.
            QCOMPARE(qAlpha(largest.pixel(20, 128)), 0);
            QCOMPARE(qAlpha(largest.pixel(200, 128)), 255);
        } else if (target == "webp") {
            QCOMPARE(has_transparent_pixel(read_content(path("out"))), alpha);
        } else {
            const QImage written = read_content(path("out"));
            QVERIFY(!written.hasAlphaChannel());
            // Opaque sources have no ground to check. The point sampled, column 4, lies well
            // within the clear third, which ends at column 16, so the lossy coding of the edge
            // does not reach it.
            if (Fill(fill) != Fill::Opaque) {
                // The transparent third comes out white, as viewers show it, not black.
                const QRgb ground = written.pixel(4, 16);
                // The limit is 240 and not 255 because JPEG shifts even flat colours slightly.
                QVERIFY2(qRed(ground) > 240 && qGreen(ground) > 240 && qBlue(ground) > 240,
                         qPrintable(QString::number(ground, 16)));
            }
        }
    }

    // Lossless WebP keeps every pixel as it was: colour and opacity, and the colour under a
    // fully transparent pixel too (an editor may bring it back).
    void lossless_webp_keeps_every_pixel_data() {
        QTest::addColumn<bool>("alpha");
        QTest::newRow("opaque") << false;
        QTest::newRow("every opacity") << true;
    }
    void lossless_webp_keeps_every_pixel() {
        QFETCH(bool, alpha);
        // Both sides are odd, which catches code that works on pixels in pairs, and noise leaves
        // nothing that a lossy coder could reproduce exactly.
        QImage source = make_noise({97, 61});
        if (alpha) {
            // Relabels the same bytes without converting them, so the random top byte of each
            // pixel becomes its opacity. convertToFormat would have set them all opaque.
            source.reinterpretAsFormat(QImage::Format_ARGB32);
            // Clears the opacity of columns 0 to 7 and keeps their colour. Random opacity alone
            // would make only about one pixel in 256 fully transparent.
            for (int x = 0; x < 8; ++x) // a column fully transparent over random colours
                for (int y = 0; y < source.height(); ++y)
                    source.setPixel(x, y, source.pixel(x, y) & 0x00FFFFFF);
        }
        // The input is PNG for two reasons: it is lossless, so the result can be compared with the
        // picture in memory, and it is a source for which WebP is written without loss.
        const QString output = convert(write_bytes(dir.path(), "in.png", encode(source, "png")),
                                       path("out.webp"), "webp");
        QVERIFY(read_all(output).contains("VP8L"));
        // Brings both pictures to one format before comparing. In the opaque row that is RGB32,
        // where pixel() reports full opacity and the random top byte does not count.
        const QImage written = read_content(output).convertToFormat(source.format());
        QCOMPARE(written.size(), source.size());
        for (int y = 0; y < source.height(); ++y)
            for (int x = 0; x < source.width(); ++x)
                if (written.pixel(x, y) != source.pixel(x, y))
                    QFAIL(qPrintable(QStringLiteral("pixel %1,%2: %3 instead of %4")
                                         .arg(x)
                                         .arg(y)
                                         .arg(written.pixel(x, y), 8, 16)
                                         .arg(source.pixel(x, y), 8, 16)));
    }

    // Large photos are turned into YUV on several threads, a band of rows each; every band lands
    // where it belongs with its colours, the last one (odd rows and columns) included.
    void lossy_webp_of_a_large_photo_keeps_its_place() {
        // 2001 x 2207 is 4,416,207 pixels. Both sides are odd, so the last column and row have no
        // partner when colour is stored for blocks of 2x2 pixels.
        const QSize size(2001, 2207); // above 4 megapixels: more than one thread
        QImage photo(size, QImage::Format_RGB32);
        for (int y = 0; y < size.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(photo.scanLine(y));
            // Red grows from left to right and green from top to bottom, so a pixel's colour tells
            // its place. A band that landed 200 rows off would differ by about 23 in green, well
            // over the limit below.
            for (int x = 0; x < size.width(); ++x)
                line[x] = qRgb(x * 255 / size.width(), y * 255 / size.height(), 96);
        }
        const QString output = convert(write_bytes(dir.path(), "in.jpg", encode(photo, "jpeg")),
                                       path("out.webp"), "webp");
        QVERIFY(read_all(output).contains("VP8 "));
        const QImage written = read_content(output).convertToFormat(QImage::Format_RGB32);
        QCOMPARE(written.size(), size);
        int worst = 0;
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x) {
                const QRgb a = reinterpret_cast<const QRgb*>(written.constScanLine(y))[x];
                const QRgb b = reinterpret_cast<const QRgb*>(photo.constScanLine(y))[x];
                // Keeps the largest difference in any channel over the whole picture. The
                // comparison is with the picture before its JPEG encoding, so the limit of 12
                // covers the losses of both JPEG and WebP.
                worst = std::max({worst, std::abs(qRed(a) - qRed(b)),
                                  std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
            }
        QVERIFY2(worst <= 12, qPrintable(QString::number(worst)));
    }

    // libwebp's own refusal reaches the user as an I/O error, and no file is left.
    void reports_a_picture_webp_cannot_hold() {
        // One pixel wider than a WebP may be, and only two rows high, so the side is what gets
        // refused and not the amount of memory.
        QImage wide(16384, 2, QImage::Format_RGB32);
        wide.fill(Qt::darkCyan);
        const QString input = write_bytes(dir.path(), "wide.png", encode(wide, "png"));
        try {
            convert(input, path("out.webp"), "webp");
            QFAIL("the picture was reported as written");
        } catch (const ImageIoError& error) {
            QCOMPARE(error.description(), "WebP pictures have at most 16383 pixels a side");
        }
        // Only the input is left: neither an output nor a temporary file, hidden or not.
        QCOMPARE(entries(dir.path()), QStringList{"wide.png"});
    }

    void writes_a_real_multi_size_ico_data() {
        QTest::addColumn<QSize>("picture");
        // The size that the picture must take up inside the 256x256 layer. The longer side is
        // scaled to 256 and the other follows: 300x150 gives 256x128, and 100x400 gives 64x256.
        QTest::addColumn<QSize>("fitted_256");
        QTest::newRow("wide") << QSize(300, 150) << QSize(256, 128);
        QTest::newRow("tall") << QSize(100, 400) << QSize(64, 256);
        QTest::newRow("square") << QSize(512, 512) << QSize(256, 256);
        // Small pictures are enlarged too: the scale is 256 / 20 = 12.8, so 20x10 becomes 256x128.
        QTest::newRow("smaller than every layer but 16") << QSize(20, 10) << QSize(256, 128);
        // Scaled by 256 / 600, a height of 1 would round to 0 and the picture would vanish, so it
        // must be held at one pixel.
        QTest::newRow("one pixel high") << QSize(600, 1) << QSize(256, 1);
    }
    void writes_a_real_multi_size_ico() {
        QFETCH(QSize, picture);
        QFETCH(QSize, fitted_256);
        const QString input = write_picture(dir.path(), "in.png", "png", Fill::Opaque, picture);
        convert(input, path("icon.ico"), "ico");

        const std::vector<IcoEntry> entries = read_ico(path("icon.ico"));
        QCOMPARE(int(entries.size()), 5);
        for (size_t i = 0; i < entries.size(); ++i) {
            const IcoEntry& entry = entries[i];
            // Layers are expected in the order of the size list, smallest first; other tests count
            // on this when they take the last one as the largest.
            const QSize square = ImageConverter::_ICO_SIZES[i];
            QCOMPARE(QSize(entry.width, entry.height), square);
            QCOMPARE(entry.planes, 1);
            QCOMPARE(entry.bits, 32);
            QCOMPARE(entry.image.size(), square);
            // Holds for the square picture too, which has no margins: layers carry an alpha
            // channel whatever the picture needs.
            QVERIFY(entry.image.hasAlphaChannel());
        }
        // The picture keeps its aspect, centred, with transparent margins around it.
        const QImage largest = entries.back().image;
        // The input is opaque, so the visible area is the picture itself and the rest is margin.
        const QRect bounds = opaque_bounds(largest);
        QCOMPARE(bounds.size(), fitted_256);
        // Centres are rounded down: the full square gives 127, and so does a picture of 128 rows
        // placed at rows 64 to 191. The picture one pixel high has to sit on row 127.
        QCOMPARE(bounds.center(), QRect(0, 0, 256, 256).center());
        // Only a picture that fills the square may be without transparent pixels.
        QCOMPARE(has_transparent_pixel(largest), fitted_256 != QSize(256, 256));

        // Qt's own ICO reader sees the five layers too.
        QImageReader reader(path("icon.ico"), "ico");
        QCOMPARE(reader.imageCount(), 5);
    }

    void writes_an_ico_that_imagemagick_reads() {
        const QString identify = QStandardPaths::findExecutable("identify");
        if (identify.isEmpty())
            QSKIP("ImageMagick's identify is not installed");
        convert(write_picture(dir.path(), "in.png", "png", Fill::Transparent), path("icon.ico"),
                "ico");
        // identify prints one line per layer, its size and the state of its alpha channel, so the
        // lines can be matched with the size list one by one.
        const ProcessResult result =
            run_process(identify, {"-format", "%wx%h %A\n", path("icon.ico")}, {10000});
        QVERIFY2(result.succeeded(), qPrintable(result.standard_error));
        const QStringList layers = split_lines(result.standard_output);
        QCOMPARE(layers.size(), 5);
        for (int i = 0; i < layers.size(); ++i) {
            const QStringList fields = layers[i].split(' ');
            const QSize square = ImageConverter::_ICO_SIZES[size_t(i)];
            QCOMPARE(fields.value(0), QString("%1x%2").arg(square.width()).arg(square.height()));
            // Accepts both words that identify may print for a layer whose alpha channel is in
            // use.
            QVERIFY2(fields.value(1) == "True" || fields.value(1) == "Blend",
                     qPrintable(layers[i]));
        }
    }

    void converts_the_first_frame_of_an_animated_webp() {
#ifdef Q_OS_WIN
        const QString input = write_bytes(
            dir.path(), "anim.webp",
            animated_webp({make_picture(Fill::Opaque, {64, 48}), make_noise({64, 48})}));
        // Confirms that the hand-built file is read as an animation of two frames; otherwise the
        // test would pass on a plain still without touching the case it is for.
        QCOMPARE(QImageReader(input).imageCount(), 2);
#else
        VTQ_REQUIRE_FFMPEG();
        ClipSpec spec;
        spec.audio = false;
        spec.size = "64x48";
        spec.rate = 5;
        spec.codec_args = {"-c:v", "libwebp_anim", "-loop", "0"};
        const QString input = make_clip(dir.path(), "anim.webp", spec);
        QVERIFY(!input.isEmpty());
#endif
        convert(input, path("anim.jpeg"), "jpeg");
        QCOMPARE(content_format(path("anim.jpeg")), QByteArray("jpeg"));
        QCOMPARE(read_content(path("anim.jpeg")).size(), QSize(64, 48));
    }

    // The camera's orientation tag turns the picture whatever the container that carries it.
    void applies_the_camera_orientation_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<int>("orientation");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("top"); // colour of the upper half once upright
        // The row name joins file name and orientation, so rows that use the same file name can
        // still be told apart in the output.
        const auto row = [](const char* name, const char* format, int orientation,
                            const char* target, const char* top) {
            QTest::newRow(
                qPrintable(QStringLiteral("%1, orientation %2").arg(name).arg(orientation)))
                << name << QByteArray(format) << orientation << target << top;
        };
        row("phone.jpg", "jpeg", 6, "png", "red"); // a quarter turn clockwise
        row("phone.png", "png", 6, "jpg", "red");
        row("phone.webp", "webp", 6, "jpg", "red");
        row("phone.jpg", "jpeg", 8, "png", "blue"); // a quarter turn counter-clockwise
        row("phone.png", "png", 8, "jpg", "blue");
        row("phone.webp", "webp", 8, "jpg", "blue");
        // ImageMagick's text profile, plain and compressed.
        row("magick.png", "png-text", 6, "jpg", "red");
        row("magick.png", "png-ztxt", 8, "jpg", "blue");
    }
    void applies_the_camera_orientation() {
        QFETCH(QString, name);
        QFETCH(QByteArray, format);
        QFETCH(int, orientation);
        QFETCH(QString, target);
        QFETCH(QString, top);
        const QString input = write_bytes(dir.path(), name,
                                          tagged_picture(two_colour_picture(), format.constData(),
                                                         exif_with_orientation(orientation)));
        // The information must already give the upright size, 32x48, although the file stores
        // 48x32; the size shown for a picture then agrees with the one a conversion gives.
        const ImageInfo info = ImageConverter::read_image_info(input);
        QCOMPARE(QSize(info.width, info.height), QSize(32, 48));

        convert(input, path("out." + target), target);
        const QImage upright = read_content(path("out." + target));
        QCOMPARE(upright.size(), QSize(32, 48));
        const QString bottom = top == "red" ? "blue" : "red";
        // Upright, the colours meet at row 24. Rows 8 and 40 lie 16 and 8 rows away from that
        // border or the edge, in the middle column, where coding losses are small.
        QCOMPARE(colour_name(upright.pixel(16, 8)), top);
        QCOMPARE(colour_name(upright.pixel(16, 40)), bottom);
    }

    void replaces_an_existing_output() {
        write_bytes(dir.path(), "out.jpg", "old content");
        convert(write_picture(dir.path(), "in.png", "png"), path("out.jpg"), "jpg");
        QCOMPARE(content_format(path("out.jpg")), QByteArray("jpeg"));
    }

    void reports_bad_input_as_io_error_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("description");
        // Large enough that half of the file still holds complete headers and some pixel data, so
        // the cut is met during decoding and not while the file is being recognised.
        const QByteArray jpeg = encode(make_picture(Fill::Opaque, {200, 200}), "jpeg");
        const QByteArray png = encode(make_picture(Fill::Opaque, {200, 200}), "png");
        QTest::newRow("zero bytes") << "empty.png" << QByteArray() << "jpg"
                                    << "Unsupported image format";
        QTest::newRow("text named png") << "notes.png" << QByteArray("just some text\n") << "jpg"
                                        << "Unsupported image format";
        QTest::newRow("truncated jpeg") << "cut.jpg" << jpeg.left(jpeg.size() / 2) << "png"
                                        << "Truncated JPEG data";
        QTest::newRow("jpeg cut in its headers") << "cut.jpg" << jpeg.left(40) << "png"
                                                 << "";
        QTest::newRow("truncated png") << "cut.png" << png.left(png.size() / 2) << "jpg"
                                       << "Unable to read image data";
        // The claimed 40 thousand million pixels are refused by the header alone; the file itself
        // is tiny and holds only a 48x32 picture's data.
        QTest::newRow("huge png header") << "huge.png" << png_claiming(200000, 200000) << "jpg"
                                         << "Image too large";
        QTest::newRow("huge jpeg header") << "huge.jpg" << jpeg_claiming(60000, 60000) << "ico"
                                          << "Image too large";
        // Below the old cap of 2^28 pixels, a WebP of 38 bytes took 1.2 GB; turned upright, a
        // picture needs a second copy, so a turned 12000x12000 JPEG is refused too.
        QTest::newRow("16383x16383 png header") << "wide.png" << png_claiming(16383, 16383) << "jpg"
                                                << "Image too large";
        // 12000 x 12000 is 144,000,000 pixels, fewer than the 268,402,689 of the row above. The
        // orientation tag is what this row is about, as it calls for the second copy.
        QTest::newRow("turned 12000x12000 jpeg header")
            << "turned.jpg" << with_jpeg_exif(jpeg_claiming(12000, 12000), exif_with_orientation(6))
            << "png"
            << "Image too large";
        // The size limit has to hold for the format found in the content, whatever reader the name
        // suggests.
        QTest::newRow("huge png in a jpeg's name")
            << "huge.jpg" << png_claiming(100000, 30000) << "png"
            << "Image too large";
    }
    void reports_bad_input_as_io_error() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, target);
        QFETCH(QString, description);
        const QString input = write_bytes(dir.path(), name, bytes);
        // Puts a file at the output path first, so the test can tell a failed conversion that left
        // it alone from one that emptied or deleted it.
        const QString output = write_bytes(dir.path(), "kept." + target, "previous file");
        try {
            convert(input, output, target);
            QFAIL("the bad input was converted");
        } catch (const ImageIoError& error) {
            // The full message is the input's path, a colon and the description, so the user
            // learns which of the two files is at fault.
            QCOMPARE(error.message(), shown(input) + ": " + error.description());
            QVERIFY2(error.description().contains(description), qPrintable(error.message()));
        }
        // The file already at the target is untouched and no temporary file is left behind.
        QCOMPARE(read_all(output), QByteArray("previous file"));
        // The two are the input and the earlier output. Hidden files count, as a temporary file
        // may have a name that starts with a dot.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    }

    void reports_unreadable_input_before_the_pair_check_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("description");
#ifdef Q_OS_WIN
        // The system's own words for what it could not open.
        QTest::newRow("missing file") << "missing.webp" << qt_error_string(ERROR_FILE_NOT_FOUND);
        QTest::newRow("a folder") << "folder.png"
                                  << "Is a directory";
        QTest::newRow("below a regular file")
            << "plain.txt/in.png" << qt_error_string(ERROR_PATH_NOT_FOUND);
#else
        QTest::newRow("missing file") << "missing.webp"
                                      << "No such file or directory";
        QTest::newRow("a folder") << "folder.png"
                                  << "Is a directory";
        QTest::newRow("below a regular file") << "plain.txt/in.png"
                                              << "Not a directory";
#endif
    }
    void reports_unreadable_input_before_the_pair_check() {
        QFETCH(QString, input);
        QFETCH(QString, description);
        // Both helpers exist for each row: a folder named like a picture, and a regular file that
        // one row uses as if it were a folder.
        QDir(dir.path()).mkdir("folder.png");
        write_bytes(dir.path(), "plain.txt", "text");
        // webp to png is also refused: the missing input must be reported first.
        QVERIFY_THROWS_EXCEPTION(ImageIoError, convert(path(input), path("out.png"), "png"));
        try {
            convert(path(input), path("out.jpg"), "jpg");
        } catch (const ImageIoError& error) {
            QCOMPARE(error.message(), shown(path(input)) + ": " + description);
        }
    }

    void reports_a_file_it_may_not_read() {
#ifdef Q_OS_WIN
        QSKIP("Windows files have no read permission that Qt takes away (only a read-only flag)");
#else
        // The superuser can read a file whatever its permissions, so the error under test could
        // not occur.
        if (geteuid() == 0)
            QSKIP("file permissions do not bind the superuser");
#endif
        const QString input = write_picture(dir.path(), "secret.png", "png");
        // Leaves write permission only, so the file exists and has a picture's name, yet opening
        // it for reading fails.
        QFile::setPermissions(input, QFileDevice::WriteOwner);
        QVERIFY_THROWS_EXCEPTION(ImageIoError, convert(input, path("out.jpg"), "jpg"));
        QVERIFY(!QFile::exists(path("out.jpg")));
    }

    void reports_an_output_it_cannot_write_data() {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("target");
        QTest::newRow("missing folder, jpeg") << "no/such/folder/out.jpg"
                                              << "jpeg";
        QTest::newRow("missing folder, ico") << "no/such/folder/out.ico"
                                             << "ico";
        QTest::newRow("missing folder, webp") << "no/such/folder/out.webp"
                                              << "webp";
        QTest::newRow("parent is a regular file") << "plain.txt/out.png"
                                                  << "png";
        QTest::newRow("output is a folder") << "folder"
                                            << "png";
    }
    // The input is good in each row, so the error must come from the output's path. One row per
    // kind of writer covers the missing folder.
    void reports_an_output_it_cannot_write() {
        QFETCH(QString, output);
        QFETCH(QString, target);
        QDir(dir.path()).mkdir("folder");
        write_bytes(dir.path(), "plain.txt", "text");
        const QString input = write_picture(dir.path(), "in.jpg", "jpeg");
        try {
            convert(input, path(output), target);
            QFAIL("the output was written");
        } catch (const ImageIoError& error) {
            // The message has to name the output and not the input. The system's wording differs
            // between platforms, so the next check only asks for some text behind the path and ":
            // ".
            QVERIFY2(error.message().startsWith(shown(path(output)) + ": "),
                     qPrintable(error.message()));
            QVERIFY(error.message().size() > path(output).size() + 2);
        }
        // The exact list shows that no missing folder was created on the way and that no temporary
        // file stayed beside the output.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 (QStringList{"folder", "in.jpg", "plain.txt"}));
    }

    void reports_a_read_only_folder() {
#ifdef Q_OS_WIN
        QSKIP("a Windows folder's read-only flag does not keep new files out");
#else
        if (geteuid() == 0)
            QSKIP("folder permissions do not bind the superuser");
#endif
        QDir(dir.path()).mkdir("locked");
        // The folder can still be listed and entered but takes no new files, which also stops a
        // converter that first writes a temporary file beside the output.
        QFile::setPermissions(path("locked"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        const QString input = write_picture(dir.path(), "in.jpg", "jpeg");
        QVERIFY_THROWS_EXCEPTION(ImageIoError, convert(input, path("locked/out.png"), "png"));
        QVERIFY(
            QDir(path("locked")).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
        // Gives back the write permission that cleanup needs to remove anything inside the folder.
        QFile::setPermissions(path("locked"), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ExeOwner);
    }

    void full_disk_keeps_the_previous_picture_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QSize>("size");    // of the noise picture converted
        QTest::addColumn<bool>("previous"); // a file is already at the output path
        // Small outputs fit in a write buffer, where a lost short write hides until the commit.
        const std::vector<std::tuple<const char*, QSize, const char*>> outputs = {
            {"png", {80, 60}, "small"},   {"png", {400, 300}, "large"},
            {"ico", {3, 3}, "small"},     {"ico", {400, 300}, "large"},
            {"jpg", {160, 120}, "small"}, {"jpg", {400, 300}, "large"},
            {"webp", {80, 60}, "small"},  {"webp", {400, 300}, "large"}};
        // Each output runs twice, once onto an empty disk and once over an earlier file, since
        // losing the user's old picture is a failure of its own.
        for (const auto& [target, size, label] : outputs) {
            QTest::addRow("%s %s, new file", label, target) << target << size << false;
            QTest::addRow("%s %s over a file", label, target) << target << size << true;
        }
    }
    void full_disk_keeps_the_previous_picture() {
        QFETCH(QString, target);
        QFETCH(QSize, size);
        QFETCH(bool, previous);
        if (!FullDisk::available())
            QSKIP(kNoFullDiskReason);
        // Picks a source format for each target. PNG is used for jpg and webp and JPEG for png and
        // ico; the noise keeps the output large in each case.
        const bool from_png = target == "jpg" || target == "webp"; // WebP from PNG: lossless
        const QString input = write_bytes(dir.path(), from_png ? "in.png" : "in.jpg",
                                          encode(make_noise(size), from_png ? "png" : "jpeg"));
        // Room for half the picture, besides the page that the previous file takes.
        const qint64 whole = QFileInfo(convert(input, path("whole." + target), target)).size();
        // At least one page of 4096 bytes is left free, as a disk gives out space by the page. An
        // output of 20000 bytes gets 10000, one of 6000 gets 4096.
        const qint64 room = std::max<qint64>(whole / 2, 4096);
        // Guards the test itself: the picture must exceed the room by more than a page, or it
        // might fit and nothing would fail. For 20000 bytes the bound is 14096, which holds; for
        // 6000 it is 8192, which does not.
        QVERIFY2(whole > room + 4096, qPrintable(QString::number(whole)));
        const QString disk = path("disk");
        // The earlier file of 3000 bytes fills one page, so a page is added for it and the new
        // picture gets the same room in both variants.
        const FullDisk full(disk, room + (previous ? 4096 : 0));
        const QString output = disk + "/out." + target;
        const QByteArray kept = previous ? QByteArray(3000, 'p') : QByteArray();
        if (previous)
            write_bytes(disk, "out." + target, kept);
        try {
            convert(input, output, target);
            QFAIL("the picture was reported as written");
        } catch (const ImageIoError& error) {
            // The limited disk comes in two kinds, and the system words the failure differently
            // for each; the message must pass on the true cause.
            const QString cause = full.is_tmpfs() ? "No space left on device" : "File too large";
            QCOMPARE(error.message(), shown(output) + ": " + cause);
        }
        QCOMPARE(entries(disk), previous ? QStringList{"out." + target} : QStringList());
        // Without an earlier file `kept` is empty, and read_all gives an empty array for a missing
        // file, so one comparison serves both variants.
        QCOMPARE(read_all(output), kept);
    }

    void refuses_special_files_as_output_data() {
        add_special_file_rows({"fifo", "socket", "full device", "zero device", "directory",
                               "link to full device", "link to fifo", "link to directory"});
    }
    void refuses_special_files_as_output() {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        const QString input = write_picture(dir.path(), "in.jpg", "jpeg");
        const QString output = path("out.png");
        // Not every kind of node can be made on each system or by each user, so the row is skipped
        // with the reason instead of failing.
        if (!make_special(output, kind))
            QSKIP(cannot_make_reason(kind).constData());
        // Taken before the attempts to show afterwards that the node is still what it was and has
        // not been replaced by a regular file.
        const QString before = node_description(output);
        const QStringList names = entries(dir.path());
        // Runs through three target formats with the same output path, because a guard in one
        // writer would not protect the others.
        for (const char* target : {"png", "ico", "jpeg"}) {
            try {
                convert(input, output, target);
                QFAIL("the converter wrote over a special file");
            } catch (const ImageIoError& error) {
                QCOMPARE(error.message(), shown(output) + ": " + reason);
            }
        }
        QCOMPARE(node_description(output), before);
        QCOMPARE(entries(dir.path()), names); // no temporary file left either
    }

    void follows_links_to_regular_files_data() {
        QTest::addColumn<bool>("existing"); // the link's target is there already
        QTest::newRow("link to a picture") << true;
        QTest::newRow("dangling link") << false;
    }
    void follows_links_to_regular_files() {
        QFETCH(bool, existing);
        if (!links_possible())
            QSKIP(kNoLinksReason);
        const QString input = write_picture(dir.path(), "in.jpg", "jpeg");
        if (existing)
            write_bytes(dir.path(), "target.png", "previous picture");
        // The link's text is relative, so it is resolved from the folder that holds the link and
        // not from the process's working folder.
        QVERIFY(make_link("target.png", path("out.png")));
        QCOMPARE(convert(input, path("out.png"), "png"), path("out.png"));
        // Moving a finished file onto the link's own path would replace the link by a regular
        // file. The link must survive and its target receive the picture, also when that target
        // did not exist before.
        QCOMPARE(node_description(path("out.png")), QString("link to regular"));
        QCOMPARE(content_format(path("target.png")), QByteArray("png"));
    }

    void refuses_special_files_as_input_data() {
        add_special_file_rows({"fifo", "zero device", "socket", "directory", "link to fifo",
                               "link to zero device", "dangling link"});
    }
    void refuses_special_files_as_input() {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        const QString input = path("in.png");
        if (!make_special(input, kind))
            QSKIP(cannot_make_reason(kind).constData());
        // Opening a pipe for reading can wait without end for a writer, so the watchdog has to be
        // in place before the first reader runs. It needs the path of the node, which is why it
        // comes after make_special.
        const FifoWatchdog watchdog(input, 3000);
        // Both ways into the converter that open an input are tried, since each could reach the
        // file by its own route.
        const std::vector<std::function<void()>> readers = {
            [&] { ImageConverter::read_image_info(input); },
            [&] { convert(input, path("out.jpg"), "jpg"); },
        };
        for (const auto& read : readers) {
            try {
                read();
                QFAIL("a special file was read as a picture");
            } catch (const ImageIoError& error) {
                QCOMPARE(error.message(), shown(input) + ": " + reason);
            }
        }
        // The right error alone is not enough: a reader released by the watchdog might report it
        // as well, only after hanging.
        QVERIFY2(!watchdog.fired(), "a reader waited on the pipe");
        QVERIFY(!QFile::exists(path("out.jpg")));
    }

    void reads_image_info_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("extension");
        QTest::newRow("jpeg") << "Photo.JPG" << QByteArray("jpeg") << "JPEG"
                              << "jpg";
        // The two fields have different origins: the format is read from the content, the
        // extension from the name, in lower case. They may disagree and both are reported.
        QTest::newRow("png named jpg") << "picture.jpg" << QByteArray("png") << "PNG"
                                       << "jpg";
        QTest::newRow("webp") << "a.webp" << QByteArray("webp") << "WEBP"
                              << "webp";
        QTest::newRow("no extension") << "picture" << QByteArray("png") << "PNG"
                                      << "";
    }
    void reads_image_info() {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, format);
        QFETCH(QString, extension);
        const QString input = write_picture(dir.path(), name, content.constData());
        const ImageInfo info = ImageConverter::read_image_info(input);
        QCOMPARE(info.width, 48);
        QCOMPARE(info.height, 32);
        QCOMPARE(info.format, format);
        QCOMPARE(info.file_size, QFileInfo(input).size());
        QCOMPARE(info.extension, extension);
    }

    void reads_an_ico_it_wrote() {
        convert(write_picture(dir.path(), "in.png", "png"), path("icon.ico"), "ico");
        const ImageInfo info = ImageConverter::read_image_info(path("icon.ico"));
        QCOMPARE(info.format, QString("ICO"));
        QCOMPARE(QSize(info.width, info.height), QSize(256, 256)); // the largest of its layers
    }

    void refuses_image_info_for_bad_files_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("zero bytes") << "empty.png" << QByteArray();
        QTest::newRow("text named png") << "notes.png" << QByteArray("not a picture\n");
        // Asking for the size alone does not lift the limit: a picture too large to convert is
        // refused here as well.
        QTest::newRow("huge header") << "huge.png" << png_claiming(200000, 200000);
    }
    void refuses_image_info_for_bad_files() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QVERIFY_THROWS_EXCEPTION(
            ImageIoError, ImageConverter::read_image_info(write_bytes(dir.path(), name, bytes)));
        // A missing file must raise the same error type as a damaged one, so callers need a single
        // handler.
        QVERIFY_THROWS_EXCEPTION(ImageIoError,
                                 ImageConverter::read_image_info(path("missing.png")));
    }
};

// Runs the tests without a GUI application, which QImage and its readers and writers do not need.
// The class is declared in this source file, so the code that moc generates for it is included
// below, after the full declaration.
QTEST_GUILESS_MAIN(TestImageConverter)
#include "test_image_converter.moc"
