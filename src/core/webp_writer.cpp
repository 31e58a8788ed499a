#include "core/webp_writer.h"

#include "core/platform/hardware_platform.h"

#include <QElapsedTimer>
#include <QtGlobal>

#include <webp/encode.h>

#include <algorithm>
#include <memory>
#include <system_error>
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

// libwebp's photo preset, tuned for the likeness (SSIM) of a photo at a given size. Its noise
// shaping moves bits from detailed areas to flat ones, which buys no SSIM per byte on photos.
// At method 0 the deblocking filter only changes how the decoder smooths block edges, not the
// size: strong (80 of 100) and at sharpness 0 it brings a photo's SSIM 0.002 to 0.003 closer
// to the original than the preset's 30 and 3; above 80 it gains next to nothing.
void tune_for_photos(WebPConfig& config, const WebpSettings& settings) {
    WebPConfigPreset(&config, WEBP_PRESET_PHOTO, float(settings.level));
    config.method = settings.method;
    config.sns_strength = 0;
    config.filter_strength = 80;
    config.filter_sharpness = 0;
}

WebPConfig config_for(const WebpSettings& settings) {
    WebPConfig config;
    WebPConfigInit(&config);
    if (settings.lossless) {
        WebPConfigLosslessPreset(&config, settings.level);
        // Lossless keeps every pixel, the colour under a transparent one included.
        config.exact = 1;
    } else {
        tune_for_photos(config, settings);
    }
    // A second thread for the analysis and the entropy coding, at no cost in size.
    config.thread_level = 1;
    return config;
}

constexpr int kFirstMethodWithinPartitionLimit = 2;

using Picture = std::unique_ptr<WebPPicture, void (*)(WebPPicture*)>;
using Output = std::unique_ptr<WebPMemoryWriter, void (*)(WebPMemoryWriter*)>;

bool import_with_libwebp(WebPPicture& picture, const QImage& image) {
    const int stride = int(image.bytesPerLine());
    return image.hasAlphaChannel() ? WebPPictureImportBGRA(&picture, image.constBits(), stride)
                                   : WebPPictureImportBGRX(&picture, image.constBits(), stride);
}

// BT.601 in 16-bit fixed point onto the limited range VP8 codes, as libwebp converts.
constexpr int kYuvFix = 16;
constexpr int kYuvHalf = 1 << (kYuvFix - 1);

uint8_t luma(QRgb pixel) {
    return uint8_t((16839 * qRed(pixel) + 33059 * qGreen(pixel) + 6420 * qBlue(pixel) +
                    (16 << kYuvFix) + kYuvHalf) >>
                   kYuvFix);
}

// A chroma sample from its weighted sum over a 2x2 block (four times one pixel's scale).
uint8_t chroma(int weighted_sum) {
    const int value = (weighted_sum + (kYuvHalf << 2) + (128 << (kYuvFix + 2))) >> (kYuvFix + 2);
    return uint8_t(std::clamp(value, 0, 255));
}

void convert_luma_row(const QRgb* pixels, int width, uint8_t* y) {
    for (int x = 0; x < width; ++x)
        y[x] = luma(pixels[x]);
}

// U and V of each 2x2 block of two rows; an odd last column counts its pixels twice.
void convert_chroma_row(const QRgb* top, const QRgb* bottom, int width, uint8_t* u, uint8_t* v) {
    for (int x = 0; x < width; x += 2) {
        const int right = std::min(x + 1, width - 1);
        const int r = qRed(top[x]) + qRed(top[right]) + qRed(bottom[x]) + qRed(bottom[right]);
        const int g =
            qGreen(top[x]) + qGreen(top[right]) + qGreen(bottom[x]) + qGreen(bottom[right]);
        const int b = qBlue(top[x]) + qBlue(top[right]) + qBlue(bottom[x]) + qBlue(bottom[right]);
        u[x / 2] = chroma(-9719 * r - 19081 * g + 28800 * b);
        v[x / 2] = chroma(28800 * r - 24116 * g - 4684 * b);
    }
}

// Rows 2 * first to 2 * end - 1 into the picture's planes (an odd last row counted twice).
void convert_row_pairs(const QImage& image, WebPPicture& picture, int first, int end) {
    const int width = image.width();
    for (int pair = first; pair < end; ++pair) {
        const int top = 2 * pair;
        const int bottom = std::min(top + 1, image.height() - 1);
        const auto* top_pixels = reinterpret_cast<const QRgb*>(image.constScanLine(top));
        const auto* bottom_pixels = reinterpret_cast<const QRgb*>(image.constScanLine(bottom));
        convert_luma_row(top_pixels, width, picture.y + qsizetype(top) * picture.y_stride);
        if (bottom != top)
            convert_luma_row(bottom_pixels, width,
                             picture.y + qsizetype(bottom) * picture.y_stride);
        const qsizetype chroma_offset = qsizetype(pair) * picture.uv_stride;
        convert_chroma_row(top_pixels, bottom_pixels, width, picture.u + chroma_offset,
                           picture.v + chroma_offset);
    }
}

// Below this a picture is converted on one thread: more would not pay for themselves.
constexpr qint64 kPixelsPerThread = 2'000'000;

int thread_count(const QImage& image) {
    const qint64 pixels = qint64(image.width()) * image.height();
    // The processors this process may use (0 when the system cannot tell).
    const int threads = std::max(1, platform::usable_processor_count());
    return int(std::clamp<qint64>(pixels / kPixelsPerThread, 1, std::min(threads, 4)));
}

// The RGB to YUV conversion of lossy WebP takes a quarter of a 24 MP photo's encoding time on
// one core, so large pictures are converted here, a band of row pairs a thread, straight into
// libwebp's planes.
bool import_yuv(WebPPicture& picture, const QImage& image) {
    if (!WebPPictureAlloc(&picture))
        return false;
    const int pairs = (image.height() + 1) / 2;
    const int threads = thread_count(image);
    std::vector<std::thread> workers;
    for (int i = 1; i < threads; ++i) {
        const int first = pairs * i / threads;
        const int end = pairs * (i + 1) / threads;
        try {
            workers.emplace_back(
                [&, first, end] { convert_row_pairs(image, picture, first, end); });
        } catch (const std::system_error&) {
            // No thread to be had (the process's limit): this one converts the band itself.
            convert_row_pairs(image, picture, first, end);
        }
    }
    convert_row_pairs(image, picture, 0, pairs / threads);
    for (std::thread& worker : workers)
        worker.join();
    return true;
}

// Lossless WebP codes ARGB, and an alpha plane is left to libwebp's own import.
bool import_pixels(WebPPicture& picture, const QImage& image) {
    if (picture.use_argb || image.hasAlphaChannel())
        return import_with_libwebp(picture, image);
    return import_yuv(picture, image);
}

} // namespace

QString encode_webp(const QImage& image, const WebpSettings& settings, QByteArray& out,
                    WebpTiming* timing) {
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
    QElapsedTimer timer;
    timer.start();
    if (!import_pixels(*picture, image))
        return describe(picture->error_code);
    const qint64 imported_ns = timer.nsecsElapsed();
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
    if (timing)
        *timing = {double(imported_ns) / 1e6, double(timer.nsecsElapsed() - imported_ns) / 1e6};
    out = QByteArray(reinterpret_cast<const char*>(output->mem), qsizetype(output->size));
    return {};
}
