// How long the window goes without repainting while it converts a 24-megapixel JPG to PNG.
// A 10 ms timer on the interface thread asks the window to repaint at every tick; the longest
// gap between two ticks and between two paints, from the click on Start to the outcome's box,
// is how long the window looked frozen. The same conversion called on the interface thread
// shows what the gap would be without the image job. Fails when a gap reaches 100 ms.
// Usage: bench_image_window   (offscreen platform)

#include "bench_support.h"
#include "ui/drop_zone.h"
#include "window_harness.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kTickMs = 10;
constexpr double kMaxGapMs = 100;

// The times (ms since `clock` started) at which the watched widget was painted.
class PaintRecorder : public QObject {
public:
    explicit PaintRecorder(const QElapsedTimer& clock) : clock_(clock) {}
    std::vector<double> times;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            times.push_back(double(clock_.nsecsElapsed()) / 1e6);
        return false;
    }

private:
    const QElapsedTimer& clock_;
};

double longest_gap(const std::vector<double>& times) {
    double gap = 0;
    for (size_t i = 1; i < times.size(); ++i)
        gap = std::max(gap, times[i] - times[i - 1]);
    return gap;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    WindowHarness window;
    const QString input = window.dir.filePath(QStringLiteral("photo.jpg"));
    make_photo(6000, 4000).save(input, "jpeg", 90);
    const QString output_folder = window.dir.filePath(QStringLiteral("out"));
    QDir().mkpath(output_folder);

    window->show();
    window->_set_mode(QStringLiteral("image"));
    window->label_output_folder->setText(output_folder);
    emit window->drop_zone->file_dropped(input);
    window->combo_image_format->setCurrentIndex(
        window->combo_image_format->findData(QStringLiteral("png")));
    window.dialogs->shown.clear();

    QElapsedTimer clock;
    clock.start();
    PaintRecorder paints(clock);
    window->installEventFilter(&paints);
    std::vector<double> ticks;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        ticks.push_back(double(clock.nsecsElapsed()) / 1e6);
        window->update();
        if (!window->_image_job.is_running() && !window.dialogs->shown.isEmpty())
            app.quit();
    });

    const double started = double(clock.nsecsElapsed()) / 1e6;
    ticks.push_back(started);
    paints.times.push_back(started);
    ticker.start(kTickMs);
    window->btn_convert->click();
    app.exec();
    const double run_ms = ticks.back() - started;
    const double tick_gap = longest_gap(ticks);
    const double paint_gap = longest_gap(paints.times);
    ticker.stop();

    // The same conversion where it ran before: on the interface thread, blocking it throughout.
    const double blocking_ms = milliseconds([&] {
        window->image_converter.convert(input, QDir(output_folder).filePath("again.png"), "png");
    });

    std::printf("24 MP JPG to PNG from the window: %.2f s, %zu ticks, %zu paints\n", run_ms / 1000,
                ticks.size(), paints.times.size());
    std::printf("longest gap between timer ticks %.0f ms, between paints %.0f ms\n", tick_gap,
                paint_gap);
    std::printf("(the conversion on the interface thread blocks it for %.0f ms)\n", blocking_ms);
    const bool ok = tick_gap < kMaxGapMs && paint_gap < kMaxGapMs &&
                    window.dialogs->kinds() == QStringList{QStringLiteral("information")};
    return ok ? 0 : 1;
}
