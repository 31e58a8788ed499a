// Times the image converter on a 24-megapixel PNG (to JPEG, and to a five-layer ICO) against
// ImageMagick's `convert` doing the same work; prints the medians of five runs and their ratio.
// Exits 1 when a ratio is above 1.0 or ImageMagick is missing.
#include "bench_support.h"
#include "core/image_converter.h"
#include "core/process_runner.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <random>
#include <vector>

namespace {

constexpr int kRuns = 5;

// A photo-like picture: smooth gradients with a little noise, so PNG and JPEG both work.
QImage make_photo(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    std::mt19937 noise(42);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int n = int(noise() % 16);
            line[x] = qRgb((x * 255 / width + n) & 0xFF, (y * 255 / height + n) & 0xFF,
                           ((x + y) / 64 + n) & 0xFF);
        }
    }
    return image;
}

double median_seconds(const std::function<void()>& run) {
    std::vector<double> times;
    for (int i = 0; i < kRuns; ++i) {
        times.push_back(milliseconds(run) / 1000);
    }
    return median(times);
}

void run_convert(const QString& program, const QStringList& arguments) {
    const ProcessResult result = run_process(program, arguments, {600000});
    if (!result.succeeded()) {
        std::fprintf(stderr, "convert failed: %s\n", qPrintable(result.standard_error));
        std::exit(1);
    }
}

// Prints one comparison line; true when ours is at most as slow as ImageMagick.
bool compare(const char* label, double ours, double theirs) {
    const double ratio = ours / theirs;
    std::printf("%-12s ours %.3f s   ImageMagick %.3f s   ratio %.2f\n", label, ours, theirs,
                ratio);
    return ratio <= 1.0;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QString magick = QStandardPaths::findExecutable("convert");
    if (magick.isEmpty()) {
        std::fprintf(stderr, "ImageMagick's convert is not installed\n");
        return 1;
    }
    QTemporaryDir dir;
    const QString input = dir.filePath("photo.png");
    if (!make_photo(6000, 4000).save(input, "png"))
        return 1;
    std::printf("input: 6000x4000 PNG, %lld bytes; median of %d runs\n",
                static_cast<long long>(QFileInfo(input).size()), kRuns);

    const ImageConverter converter;
    const QString sizes = QStringLiteral("icon:auto-resize=256,128,64,32,16");
    bool fast = true;
    fast &=
        compare("PNG to JPG",
                median_seconds([&] { converter.convert(input, dir.filePath("ours.jpg"), "jpg"); }),
                median_seconds([&] {
                    run_convert(magick, {input, "-quality", "75", dir.filePath("theirs.jpg")});
                }));
    fast &=
        compare("PNG to ICO",
                median_seconds([&] { converter.convert(input, dir.filePath("ours.ico"), "ico"); }),
                median_seconds([&] {
                    run_convert(magick, {input, "-define", sizes, dir.filePath("theirs.ico")});
                }));
    return fast ? 0 : 1;
}
