#include "core/webp_writer.h"

#include <QtGlobal>

#include <webp/encode.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Qt's 32-bit formats hold one 0xAARRGGBB word a pixel, which little-endian machines store as
// B, G, R, A: libwebp's BGRA order.
static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "32-bit pixels are handed over as BGRA");

// The encoder's error codes in words, as the other image writers describe their failures.
QString describe(WebPEncodingError error) {
    switch (error) {
    case VP8_ENC_ERROR_OUT_OF_MEMORY:
    case VP8_ENC_ERROR_BITSTREAM_OUT_OF_MEMORY:
        return QStringLiteral("Not enough memory to encode the WebP picture");
    case VP8_ENC_ERROR_BAD_DIMENSION:
        return QStringLiteral("WebP pictures have at most %1 pixels a side")
            .arg(WEBP_MAX_DIMENSION);
    case VP8_ENC_ERROR_PARTITION0_OVERFLOW:
    case VP8_ENC_ERROR_PARTITION_OVERFLOW:
    case VP8_ENC_ERROR_FILE_TOO_BIG:
        return QStringLiteral("The picture is too large for a WebP file");
    default:
        return QStringLiteral("The WebP encoder failed (error %1)").arg(int(error));
    }
}

WebPConfig config_for(const WebpSettings& settings) {
    WebPConfig config;
    WebPConfigInit(&config);
    if (settings.lossless) {
        WebPConfigLosslessPreset(&config, settings.level);
        // Lossless keeps every pixel, the colour under a transparent one included.
        config.exact = 1;
    } else {
        WebPConfigPreset(&config, WEBP_PRESET_PHOTO, float(settings.level));
        config.method = settings.method;
    }
    // A second thread for the analysis and the entropy coding, at no cost in size.
    config.thread_level = 1;
    return config;
}

constexpr int kFirstMethodWithinPartitionLimit = 2;

using Picture = std::unique_ptr<WebPPicture, void (*)(WebPPicture*)>;
using Output = std::unique_ptr<WebPMemoryWriter, void (*)(WebPMemoryWriter*)>;

bool import_rows(WebPPicture& picture, const QImage& image, int top) {
    const int stride = int(image.bytesPerLine());
    const uint8_t* rows = image.constScanLine(top);
    return image.hasAlphaChannel() ? WebPPictureImportBGRA(&picture, rows, stride)
                                   : WebPPictureImportBGRX(&picture, rows, stride);
}

// Below this a picture is converted in one go: threads would not pay for themselves.
constexpr qint64 kStripPixels = 2'000'000;

int strip_count(const QImage& image) {
    const qint64 pixels = qint64(image.width()) * image.height();
    const int threads = int(std::max(1u, std::thread::hardware_concurrency()));
    return int(std::clamp<qint64>(pixels / kStripPixels, 1, std::min(threads, 4)));
}

void copy_plane(const uint8_t* from, int from_stride, uint8_t* to, int to_stride, int width,
                int rows) {
    for (int y = 0; y < rows; ++y)
        std::memcpy(to + qsizetype(y) * to_stride, from + qsizetype(y) * from_stride,
                    size_t(width));
}

// Copies a strip's Y, U and V planes (and alpha) into the picture from row `top` (even) down.
void place_strip(const WebPPicture& strip, WebPPicture& picture, int top) {
    const int chroma_width = (strip.width + 1) / 2;
    const int chroma_rows = (strip.height + 1) / 2;
    copy_plane(strip.y, strip.y_stride, picture.y + qsizetype(top) * picture.y_stride,
               picture.y_stride, strip.width, strip.height);
    copy_plane(strip.u, strip.uv_stride, picture.u + qsizetype(top / 2) * picture.uv_stride,
               picture.uv_stride, chroma_width, chroma_rows);
    copy_plane(strip.v, strip.uv_stride, picture.v + qsizetype(top / 2) * picture.uv_stride,
               picture.uv_stride, chroma_width, chroma_rows);
    if (strip.a)
        copy_plane(strip.a, strip.a_stride, picture.a + qsizetype(top) * picture.a_stride,
                   picture.a_stride, strip.width, strip.height);
}

// The RGB to YUV conversion of lossy WebP takes a sixth of a 24 MP photo's encoding time on one
// core, so large pictures are converted in strips on several threads. Each strip starts on an
// even row, where the conversion starts a new pair of chroma rows: the result is the one of a
// single conversion.
bool import_yuv_in_strips(WebPPicture& picture, const QImage& image, int strips) {
    const int rows_per_strip = (image.height() / strips + 1) & ~1;
    std::vector<WebPPicture> parts(static_cast<size_t>(strips));
    std::vector<char> imported(size_t(strips), 0);
    std::vector<std::thread> threads;
    for (int i = 0; i < strips; ++i) {
        WebPPicture& part = parts[size_t(i)];
        WebPPictureInit(&part);
        const int top = i * rows_per_strip;
        part.width = image.width();
        part.height = std::max(0, std::min(rows_per_strip, image.height() - top));
        if (part.height == 0) {
            imported[size_t(i)] = 1;
            continue;
        }
        threads.emplace_back(
            [&, i, top] { imported[size_t(i)] = char(import_rows(parts[size_t(i)], image, top)); });
    }
    for (std::thread& thread : threads)
        thread.join();
    bool ok = std::all_of(imported.begin(), imported.end(), [](char done) { return done; }) &&
              WebPPictureAlloc(&picture);
    for (int i = 0; i < strips; ++i) {
        if (ok && parts[size_t(i)].height > 0)
            place_strip(parts[size_t(i)], picture, i * rows_per_strip);
        WebPPictureFree(&parts[size_t(i)]);
    }
    return ok;
}

bool import_pixels(WebPPicture& picture, const QImage& image) {
    const int strips = strip_count(image);
    if (picture.use_argb || strips == 1)
        return import_rows(picture, image, 0);
    return import_yuv_in_strips(picture, image, strips);
}

} // namespace

QString encode_webp(const QImage& image, const WebpSettings& settings, QByteArray& out) {
    Q_ASSERT(image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32);
    WebPConfig config = config_for(settings);
    WebPPicture picture_data;
    WebPMemoryWriter output_data;
    if (!WebPPictureInit(&picture_data) || !WebPValidateConfig(&config))
        return describe(VP8_ENC_ERROR_INVALID_CONFIGURATION);
    WebPMemoryWriterInit(&output_data);
    const Picture picture(&picture_data, WebPPictureFree);
    const Output output(&output_data, WebPMemoryWriterClear);
    picture->width = image.width();
    picture->height = image.height();
    // Lossy WebP codes YUV: converting while importing spares a full-size ARGB copy.
    picture->use_argb = config.lossless;
    picture->writer = WebPMemoryWrite;
    picture->custom_ptr = output.get();
    if (!import_pixels(*picture, image))
        return describe(picture->error_code);
    bool encoded = WebPEncode(&config, picture.get());
    // The prediction modes of a large, detailed picture can outgrow the first partition's
    // 512 KB at a high quality. Methods 0 and 1 never check that limit; from method 2 on,
    // libwebp codes the modes more coarsely when allowed to.
    if (!encoded && picture->error_code == VP8_ENC_ERROR_PARTITION0_OVERFLOW && !config.lossless) {
        WebPMemoryWriterClear(output.get());
        WebPMemoryWriterInit(output.get());
        config.method = std::max(config.method, kFirstMethodWithinPartitionLimit);
        config.partition_limit = 100;
        encoded = WebPEncode(&config, picture.get());
    }
    if (!encoded)
        return describe(picture->error_code);
    out = QByteArray(reinterpret_cast<const char*>(output->mem), qsizetype(output->size));
    return {};
}
