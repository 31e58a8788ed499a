// WebP against JPEG for a camera photo: file size, encoding time and likeness to the source
// (SSIM, from ffmpeg's ssim filter) at several WebP qualities, next to the JPEG that the
// converter writes. The photo is written first as a camera would (JPEG at quality 95) at the size
// asked for; every conversion reads that file and writes its output, as a user's would.
//
// Fails (exit 1) when the converter's WebP is larger than 60 % of its JPEG, looks less like the
// source than the JPEG (a lower SSIM) or takes more than twice the JPEG's time.
//
// Usage: bench_webp [photo] [megapixels]   (default: a synthetic photo-like picture, 24 MP)

#include "bench_support.h"
#include "core/image_converter.h"
#include "core/process_runner.h"

#include <QCoreApplication>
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
constexpr int kRuns = 3;

// The photo at about `megapixels`, aspect kept, written as a camera's JPEG.
QString camera_photo(const QString& dir, const QString& source, double megapixels) {
    QImage image = source.isEmpty() ? make_photo(6000, 4000) : QImageReader(source).read();
    const double scale = std::sqrt(megapixels * 1e6 / (double(image.width()) * image.height()));
    image = image.scaled(int(image.width() * scale), int(image.height() * scale),
                         Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QString path = dir + QStringLiteral("/camera.jpg");
    QImageWriter writer(path, "jpeg");
    writer.setQuality(95);
    if (!writer.write(image))
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// The mean SSIM of `output` against `reference`, over all planes.
double ssim(const QString& output, const QString& reference) {
    const ProcessResult result = run_process(
        QStringLiteral("ffmpeg"),
        {"-hide_banner", "-i", output, "-i", reference, "-lavfi", "ssim", "-f", "null", "-"},
        {120000});
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("All:([0-9.]+)")).match(result.standard_error);
    return match.hasMatch() ? match.captured(1).toDouble() : 0;
}

struct Row {
    QString label;
    qint64 bytes = 0;
    double ms = 0;
    double ssim = 0;
};

// The median time of kRuns writes of `output` by `write`, with the file's size and likeness.
Row measure(const QString& label, const QString& input, const QString& output,
            const std::function<void()>& write) {
    std::vector<double> times;
    for (int i = 0; i < kRuns; ++i)
        times.push_back(milliseconds(write));
    return {label, QFileInfo(output).size(), median(times), ssim(output, input)};
}

// Decodes the photo and writes it as WebP at `quality`, as the converter does.
void write_webp(const QString& input, const QString& output, int quality) {
    QImage image = QImageReader(input).read().convertToFormat(QImage::Format_RGB32);
    QImageWriter writer(output, "webp");
    writer.setQuality(quality);
    if (!writer.write(image))
        qFatal("cannot write %s", qPrintable(output));
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString source = args.value(1);
    const double megapixels = args.size() > 2 ? args[2].toDouble() : 24;
    QTemporaryDir dir;
    const QString input = camera_photo(dir.path(), source, megapixels);
    const QImageReader header(input);
    std::printf("photo: %s, %dx%d, camera JPEG %lld bytes\n",
                source.isEmpty() ? "synthetic" : qPrintable(QFileInfo(source).fileName()),
                header.size().width(), header.size().height(), QFileInfo(input).size());

    const ImageConverter converter;
    const QString jpeg_out = dir.filePath(QStringLiteral("out.jpg"));
    const Row jpeg = measure(QStringLiteral("JPEG (converter)"), input, jpeg_out,
                             [&] { converter.convert(input, jpeg_out, QStringLiteral("jpg")); });
    const QString webp_out = dir.filePath(QStringLiteral("out.webp"));
    const Row ours = measure(
        QStringLiteral("WebP (converter, q%1)").arg(ImageConverter::WEBP_PHOTO_QUALITY), input,
        webp_out, [&] { converter.convert(input, webp_out, QStringLiteral("webp")); });
    std::vector<Row> rows = {jpeg, ours};
    for (int quality : {60, 70, 75, 85, 90}) {
        const QString out = dir.filePath(QStringLiteral("q%1.webp").arg(quality));
        rows.push_back(measure(QStringLiteral("WebP q%1").arg(quality), input, out,
                               [&] { write_webp(input, out, quality); }));
    }

    std::printf("%-24s %12s %8s %10s %7s %8s\n", "output", "bytes", "of JPEG", "ms", "x JPEG",
                "SSIM");
    for (const Row& row : rows)
        std::printf("%-24s %12lld %7.0f%% %10.0f %7.2f %8.5f\n", qPrintable(row.label), row.bytes,
                    100.0 * double(row.bytes) / double(jpeg.bytes), row.ms, row.ms / jpeg.ms,
                    row.ssim);

    const double size_ratio = double(ours.bytes) / double(jpeg.bytes);
    const double time_ratio = ours.ms / jpeg.ms;
    bool ok = true;
    if (size_ratio > kMaxSizeRatio) {
        std::printf("FAIL: the WebP is %.0f %% of the JPEG (at most %.0f %%)\n", 100 * size_ratio,
                    100 * kMaxSizeRatio);
        ok = false;
    }
    if (ours.ssim < jpeg.ssim) {
        std::printf("FAIL: the WebP looks less like the source (SSIM %.5f < %.5f)\n", ours.ssim,
                    jpeg.ssim);
        ok = false;
    }
    if (time_ratio > kMaxTimeRatio) {
        std::printf("FAIL: the WebP takes %.2f times the JPEG's time (at most %.1f)\n", time_ratio,
                    kMaxTimeRatio);
        ok = false;
    }
    return ok ? 0 : 1;
}
