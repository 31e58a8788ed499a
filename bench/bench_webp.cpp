// WebP against JPEG for a 24 MP photo: file size, conversion time and likeness (SSIM, from
// ffmpeg's ssim filter) against a lossless original the bench keeps.
//
// The photo is scaled to the size asked for and kept losslessly (PNG) as the original; a camera
// would store it as a JPEG at a high quality (92 by default), and that JPEG is what the user has
// and what every conversion reads. "Its JPEG" is that camera JPEG; "the JPEG time" is this
// converter's own JPG to JPG conversion of it (decode, encode and write). The converter's own
// JPEG output is listed too, with the same comparisons.
//
// Fails (exit 1) unless the converter's WebP is at most 60 % of the camera JPEG's size, its SSIM
// is within 0.005 of the camera JPEG's (both against the original) and it takes at most twice
// the JPEG time (the median ratio of conversions made in turns). Then come other qualities and
// methods, and where the time of the converter's WebP goes.
//
// Usage: bench_webp [photo] [megapixels] [camera quality]
//        (default: a synthetic photo-like picture, 24 MP, quality 92)

#include "bench_support.h"
#include "core/image_converter.h"
#include "core/process_runner.h"
#include "core/webp_writer.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>

namespace {

constexpr double kMaxSizeRatio = 0.60;
constexpr double kMaxTimeRatio = 2.0;
constexpr double kSsimTolerance = 0.005;
constexpr int kRuns = 3;
constexpr int kPairs = 7;

// The photo at about `megapixels`, aspect kept.
QImage scaled_photo(const QString& source, double megapixels) {
    QImageReader reader(source);
    reader.setAutoTransform(true);
    QImage image = source.isEmpty() ? make_photo(6000, 4000) : reader.read();
    if (image.isNull())
        qFatal("cannot read %s", qPrintable(source));
    const double scale = std::sqrt(megapixels * 1e6 / (double(image.width()) * image.height()));
    return image
        .scaled(int(std::lround(image.width() * scale)), int(std::lround(image.height() * scale)),
                Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_RGB32);
}

void write_image(const QImage& image, const QString& path, const char* format, int quality) {
    QImageWriter writer(path, format);
    writer.setQuality(quality);
    if (!writer.write(image))
        qFatal("cannot write %s", qPrintable(path));
}

// The mean SSIM of `output` against `reference`, over all planes.
double ssim(const QString& output, const QString& reference) {
    const ProcessResult result = run_process(
        QStringLiteral("ffmpeg"),
        {"-hide_banner", "-i", output, "-i", reference, "-lavfi", "ssim", "-f", "null", "-"},
        {300000});
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("All:([0-9.]+)")).match(result.standard_error);
    return match.hasMatch() ? match.captured(1).toDouble() : 0;
}

struct Row {
    QString label;
    qint64 bytes = 0;
    double ms = 0; // 0: not timed
    double ssim = 0;
};

// The median time of kRuns writes of `output` by `write`, with the file's size and likeness.
Row measure(const QString& label, const QString& original, const QString& output,
            const std::function<void()>& write) {
    std::vector<double> times;
    for (int i = 0; i < kRuns; ++i)
        times.push_back(milliseconds(write));
    return {label, QFileInfo(output).size(), median(times), ssim(output, original)};
}

// The stages of one WebP conversion, in milliseconds.
struct Stages {
    double decode = 0;
    WebpTiming encoder; // the import into libwebp's picture and the encoding proper
    double write = 0;
};

QImage decode_photo(const QString& input) {
    return QImageReader(input).read().convertToFormat(QImage::Format_RGB32);
}

// Decodes the camera JPEG and writes it as WebP with `settings`, as the converter does.
Stages write_webp(const QString& input, const QString& output, const WebpSettings& settings) {
    Stages stages;
    QImage image;
    stages.decode = milliseconds([&] { image = decode_photo(input); });
    QByteArray bytes;
    const QString error = encode_webp(image, settings, bytes, &stages.encoder);
    QFile file(output);
    stages.write = milliseconds([&] {
        if (!error.isEmpty() || !file.open(QIODevice::WriteOnly) ||
            file.write(bytes) != bytes.size())
            qFatal("cannot write %s: %s", qPrintable(output), qPrintable(error));
    });
    return stages;
}

// The median of each stage over kRuns conversions, printed beside the converter's times.
void print_stages(const QString& input, const QString& output, const WebpSettings& settings,
                  const Row& jpeg, const Row& webp) {
    std::vector<double> decode, import, encode, write;
    for (int i = 0; i < kRuns; ++i) {
        const Stages stages = write_webp(input, output, settings);
        decode.push_back(stages.decode);
        import.push_back(stages.encoder.import_ms);
        encode.push_back(stages.encoder.encode_ms);
        write.push_back(stages.write);
    }
    std::printf("time of the WebP (ms): decode %.0f, import to YUV %.0f, encode %.0f, write "
                "%.0f; the converter's whole WebP %.0f, its whole JPEG %.0f\n",
                median(decode), median(import), median(encode), median(write), webp.ms, jpeg.ms);
}

// The converter's WebP time over its JPEG time, the median of kPairs conversions of each made
// in turns, so that a change in the machine's load weighs on both alike.
double paired_time_ratio(const ImageConverter& converter, const QString& input, const QString& jpeg,
                         const QString& webp) {
    std::vector<double> ratios;
    for (int i = 0; i < kPairs; ++i) {
        const double jpeg_ms = milliseconds([&] { converter.convert(input, jpeg, "jpg"); });
        const double webp_ms = milliseconds([&] { converter.convert(input, webp, "webp"); });
        ratios.push_back(webp_ms / jpeg_ms);
    }
    return median(ratios);
}

double percent(qint64 part, qint64 whole) {
    return 100.0 * double(part) / double(whole);
}

void print_table(const std::vector<Row>& rows, const Row& camera, const Row& jpeg) {
    std::printf("%-26s %10s %8s %8s %7s %7s %8s %8s\n", "output", "bytes", "of cam.", "of conv.",
                "ms", "x JPEG", "SSIM", "vs cam.");
    for (const Row& row : rows) {
        std::printf("%-26s %10lld %7.1f%% %7.1f%% ", qPrintable(row.label), row.bytes,
                    percent(row.bytes, camera.bytes), percent(row.bytes, jpeg.bytes));
        if (row.ms > 0)
            std::printf("%7.0f %7.2f ", row.ms, row.ms / jpeg.ms);
        else
            std::printf("%7s %7s ", "-", "-");
        std::printf("%8.5f %+8.5f\n", row.ssim, row.ssim - camera.ssim);
    }
}

bool check(bool ok, const char* what) {
    std::printf("%s: %s\n", ok ? "ok" : "FAIL", what);
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString source = args.value(1);
    const double megapixels = args.size() > 2 ? args[2].toDouble() : 24;
    const int camera_quality = args.size() > 3 ? args[3].toInt() : 92;
    QTemporaryDir dir;
    const QString original = dir.filePath(QStringLiteral("original.png"));
    const QString camera_path = dir.filePath(QStringLiteral("camera.jpg"));
    {
        const QImage photo = scaled_photo(source, megapixels);
        write_image(photo, original, "png", 90); // fast, lossless all the same
        write_image(photo, camera_path, "jpeg", camera_quality);
        std::printf("photo: %s, %dx%d (%.1f MP), camera JPEG at quality %d\n",
                    source.isEmpty() ? "synthetic" : qPrintable(QFileInfo(source).fileName()),
                    photo.width(), photo.height(), photo.width() * double(photo.height()) / 1e6,
                    camera_quality);
    }
    const Row camera{QStringLiteral("camera JPEG q%1 (source)").arg(camera_quality),
                     QFileInfo(camera_path).size(), 0, ssim(camera_path, original)};

    const ImageConverter converter;
    const auto convert = [&](const QString& label, const QString& name, const QString& format) {
        const QString out = dir.filePath(name);
        return measure(label, original, out, [&] { converter.convert(camera_path, out, format); });
    };
    const Row jpeg = convert(QStringLiteral("JPEG (converter)"), "out.jpg", "jpg");
    const Row ours = convert(QStringLiteral("WebP (converter, q%1 m%2)")
                                 .arg(ImageConverter::WEBP_PHOTO_QUALITY)
                                 .arg(ImageConverter::WEBP_PHOTO_METHOD),
                             "out.webp", "webp");
    std::vector<Row> rows = {camera, jpeg, ours};
    // Method 0 around the converter's quality, and the slower methods that weigh rate against
    // distortion in every choice.
    const std::vector<std::pair<int, int>> others = {{80, 0}, {87, 0}, {90, 0}, {92, 0},
                                                     {95, 0}, {84, 2}, {84, 4}, {92, 4}};
    for (const auto& [quality, method] : others) {
        const QString out = dir.filePath(QStringLiteral("q%1m%2.webp").arg(quality).arg(method));
        rows.push_back(
            measure(QStringLiteral("WebP q%1 m%2").arg(quality).arg(method), original, out, [&] {
                write_webp(camera_path, out, {false, quality, method});
            }));
    }
    print_table(rows, camera, jpeg);
    print_stages(camera_path, dir.filePath(QStringLiteral("stages.webp")),
                 {false, ImageConverter::WEBP_PHOTO_QUALITY, ImageConverter::WEBP_PHOTO_METHOD},
                 jpeg, ours);

    const double size_ratio = double(ours.bytes) / double(camera.bytes);
    const double time_ratio = paired_time_ratio(converter, camera_path, dir.filePath("out.jpg"),
                                                dir.filePath("out.webp"));
    std::printf("the converter's WebP time over its JPEG time, in turns: %.2f\n", time_ratio);
    bool ok = check(size_ratio <= kMaxSizeRatio, "the WebP is at most 60 % of the camera JPEG");
    ok &= check(ours.ssim >= camera.ssim - kSsimTolerance,
                "its SSIM is within 0.005 of the camera JPEG's");
    ok &= check(time_ratio <= kMaxTimeRatio, "it takes at most twice the JPEG time");
    std::printf("against the converter's JPEG: %.1f %% of its size, SSIM %+.5f\n",
                percent(ours.bytes, jpeg.bytes), ours.ssim - jpeg.ssim);
    return ok ? 0 : 1;
}
