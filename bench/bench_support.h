#pragma once

// Timing helpers and test pictures shared by the benchmarks.

#include "test_media.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <random>
#include <vector>

// The wall time one call of `action` takes, in milliseconds.
inline double milliseconds(const std::function<void()>& action) {
    QElapsedTimer timer;
    timer.start();
    action();
    return double(timer.nsecsElapsed()) / 1e6;
}

// The middle one of `values` (of an even count, the upper of the two middle ones): one slow
// sample from a busy machine does not move it.
inline double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// Handles events until `done` holds or `limit_ms` has passed; returns whether it holds.
inline bool process_events_until(const std::function<bool()>& done, int limit_ms = 60000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limit_ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// For a benchmark of the window: the offscreen platform and a home folder of its own (a settings
// file of its own). Called before the QApplication exists.
inline void use_offscreen_home(const QTemporaryDir& home) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    qputenv("XDG_RUNTIME_DIR", home.path().toUtf8());
}

// A 10 s clip of 1280x720, as a phone films it.
inline ClipSpec phone_sized_clip() {
    ClipSpec spec;
    spec.seconds = 10;
    spec.size = QStringLiteral("1280x720");
    return spec;
}

// The count of samples the command line asks for (at least 3), else `fallback`.
inline int sample_count(int argc, char** argv, int fallback) {
    return argc > 1 ? std::max(3, std::atoi(argv[1])) : fallback;
}

// A photo-like picture: smooth gradients with a little noise, so PNG and JPEG both work.
inline QImage make_photo(int width, int height) {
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
