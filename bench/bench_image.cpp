// The image converter against `vips copy` and ImageMagick's `convert` on photo-like pictures of
// 1, 24 and 100 megapixels: JPG to PNG, JPG to ICO (five layers) and PNG to JPG. Every
// conversion runs in a child process of its own (ours: this program again, with --convert), so
// that its wall time, its peak memory (the child's maximum resident size) and the file it writes
// are its alone. Prints one table; the median of three runs at 1 and 24 MP, one run at 100 MP.
// B/px is the peak beyond what the tool holds for a 64x64 picture, per pixel.
//
// Fails (exit 1) when, at 24 or 100 MP, ours takes more than 1.5 times vips for JPG to PNG,
// writes a PNG more than 10 % larger than Qt's default compression level does, holds more than
// 4.5 bytes per pixel at its peak, or is slower than ImageMagick for JPG to ICO or PNG to JPG;
// or when vips or ImageMagick is missing (scripts/install-deps.sh --bench).
//
// Usage: bench_image [--quick]   (--quick: 1 and 24 MP only)

#include "bench_support.h"
#include "core/image_converter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <vector>

namespace {

constexpr double kMaxTimeOverVips = 1.5;
constexpr double kMaxSizeOverQtDefault = 1.10;
constexpr double kMaxBytesPerPixel = 4.5;

struct Measure {
    double seconds = 0;
    double peak_mb = 0;
    qint64 output_bytes = 0;
    double bytes_per_pixel = 0; // the peak beyond the tool's baseline, per pixel
};

// Runs `program` with `arguments` as a child and measures it; exits the bench when it fails.
Measure run_child(const QString& program, const QStringList& arguments, const QString& output) {
    std::vector<QByteArray> storage = {program.toLocal8Bit()};
    for (const QString& argument : arguments)
        storage.push_back(argument.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& item : storage)
        argv.push_back(item.data());
    argv.push_back(nullptr);

    QElapsedTimer timer;
    timer.start();
    const pid_t pid = fork();
    if (pid == 0) {
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "failed: %s %s\n", qPrintable(program),
                     qPrintable(arguments.join(' ')));
        std::exit(1);
    }
    return {double(timer.nsecsElapsed()) / 1e9, double(usage.ru_maxrss) / 1024,
            QFileInfo(output).size()};
}

// The median of `runs` measures by time; peak and size come from the same run.
Measure median_of(int runs, const std::function<Measure()>& run) {
    std::vector<Measure> measures;
    for (int i = 0; i < runs; ++i)
        measures.push_back(run());
    std::sort(measures.begin(), measures.end(),
              [](const Measure& a, const Measure& b) { return a.seconds < b.seconds; });
    return measures[measures.size() / 2];
}

// Child modes. --convert: ours. --qt-default-png: decode and write at Qt's default PNG level,
// the size the converter's PNG files are held to.
int run_child_mode(const QStringList& args) {
    if (args.value(1) == QLatin1String("--convert")) {
        ImageConverter().convert(args.value(2), args.value(3), args.value(4));
        return 0;
    }
    QImageReader::setAllocationLimit(0); // Qt refuses past 128 MB, the converter lifts that too
    QImageReader reader(args.value(2));
    reader.setAutoTransform(true);
    return QImageWriter(args.value(3), "png").write(reader.read()) ? 0 : 1;
}

struct Tool {
    const char* name;
    QString program;
    // Arguments for input, output and target.
    std::function<QStringList(const QString&, const QString&, const QString&)> arguments;
};

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() > 1 && args[1].startsWith(QLatin1String("--")) && args[1] != "--quick")
        return run_child_mode(args);

    std::setvbuf(stdout, nullptr, _IOLBF, 0); // each row as soon as it is measured
    const QString self = QCoreApplication::applicationFilePath();
    const QString vips = QStandardPaths::findExecutable("vips");
    const QString magick = QStandardPaths::findExecutable("convert");
    if (vips.isEmpty() || magick.isEmpty()) {
        std::fprintf(stderr, "vips and ImageMagick's convert are needed: "
                             "scripts/install-deps.sh --bench\n");
        return 1;
    }
    const Tool ours{"ours", self, [](const QString& in, const QString& out, const QString& t) {
                        return QStringList{"--convert", in, out, t};
                    }};
    const Tool qt_default{"Qt default level", self,
                          [](const QString& in, const QString& out, const QString&) {
                              return QStringList{"--qt-default-png", in, out};
                          }};
    const Tool vips_copy{"vips copy", vips,
                         [](const QString& in, const QString& out, const QString&) {
                             return QStringList{"copy", in, out};
                         }};
    const Tool imagemagick{
        "convert", magick, [](const QString& in, const QString& out, const QString& target) {
            if (target == QLatin1String("ico"))
                return QStringList{in, "-define", "icon:auto-resize=256,128,64,32,16", out};
            return target == QLatin1String("jpg") ? QStringList{in, "-quality", "75", out}
                                                  : QStringList{in, out};
        }};
    struct Case {
        const char* label;
        const char* source;
        const char* target;
        std::vector<const Tool*> tools;
    };
    const std::vector<Case> cases = {
        {"JPG to PNG", "jpg", "png", {&ours, &qt_default, &vips_copy, &imagemagick}},
        {"JPG to ICO", "jpg", "ico", {&ours, &imagemagick}},
        {"PNG to JPG", "png", "jpg", {&ours, &vips_copy, &imagemagick}},
    };
    struct Size {
        int width;
        int height;
        int runs;
    };
    std::vector<Size> sizes = {{1224, 816, 3}, {6000, 4000, 3}, {12240, 8160, 1}};
    if (args.contains("--quick"))
        sizes.pop_back();

    QTemporaryDir dir;
    // Each tool's peak for a 64x64 picture: what it holds whatever the picture (its code, its
    // libraries), taken off the peak before dividing by the pixels.
    const QImage tiny = make_photo(64, 64);
    tiny.save(dir.filePath("tiny.jpg"), "jpeg", 90);
    tiny.save(dir.filePath("tiny.png"), "png");
    const auto baseline_mb = [&](const Tool& tool, const Case& c) {
        const QString output = dir.filePath(QStringLiteral("tiny-out.") + c.target);
        return run_child(tool.program,
                         tool.arguments(dir.filePath(QStringLiteral("tiny.") + c.source), output,
                                        c.target),
                         output)
            .peak_mb;
    };
    std::map<std::pair<const Tool*, const Case*>, double> baselines;
    for (const Case& c : cases)
        for (const Tool* tool : c.tools)
            baselines[{tool, &c}] = baseline_mb(*tool, c);

    bool within_goals = true;
    const auto fail = [&](const char* what, double value, double limit) {
        std::printf("  GOAL MISSED: %s %.2f > %.2f\n", what, value, limit);
        within_goals = false;
    };
    std::printf("%-5s %-11s %-17s %9s %9s %6s %12s\n", "MP", "conversion", "tool", "time s",
                "peak MB", "B/px", "output bytes");
    for (const Size& size : sizes) {
        const double pixels = double(size.width) * size.height;
        const double megapixels = pixels / 1e6;
        {
            const QImage photo = make_photo(size.width, size.height);
            photo.save(dir.filePath("photo.jpg"), "jpeg", 90);
            photo.save(dir.filePath("photo.png"), "png");
        }
        for (const Case& c : cases) {
            const QString input = dir.filePath(QStringLiteral("photo.") + c.source);
            std::map<const Tool*, Measure> results;
            for (const Tool* tool : c.tools) {
                const QString output =
                    dir.filePath(QStringLiteral("out-%1.%2").arg(tool->name).arg(c.target));
                Measure m = median_of(size.runs, [&] {
                    QFile::remove(output);
                    return run_child(tool->program, tool->arguments(input, output, c.target),
                                     output);
                });
                m.bytes_per_pixel = (m.peak_mb - baselines[{tool, &c}]) * 1024 * 1024 / pixels;
                results[tool] = m;
                std::printf("%-5.0f %-11s %-17s %9.2f %9.0f %6.1f %12lld\n", megapixels, c.label,
                            tool->name, m.seconds, m.peak_mb, m.bytes_per_pixel,
                            static_cast<long long>(m.output_bytes));
            }
            if (megapixels < 10)
                continue;
            const Measure& mine = results[&ours];
            if (mine.bytes_per_pixel > kMaxBytesPerPixel)
                fail("peak bytes per pixel", mine.bytes_per_pixel, kMaxBytesPerPixel);
            if (results.count(&vips_copy) && c.target == QLatin1String("png") &&
                mine.seconds > kMaxTimeOverVips * results[&vips_copy].seconds)
                fail("time over vips", mine.seconds / results[&vips_copy].seconds,
                     kMaxTimeOverVips);
            if (results.count(&qt_default) &&
                mine.output_bytes > kMaxSizeOverQtDefault * results[&qt_default].output_bytes)
                fail("PNG size over Qt's default level",
                     double(mine.output_bytes) / results[&qt_default].output_bytes,
                     kMaxSizeOverQtDefault);
            if (c.target != QLatin1String("png") && mine.seconds > results[&imagemagick].seconds)
                fail("time over ImageMagick", mine.seconds / results[&imagemagick].seconds, 1.0);
        }
    }
    return within_goals ? 0 : 1;
}
