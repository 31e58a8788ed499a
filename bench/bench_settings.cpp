// Loading the settings file takes time linear in its size: files of 80 000 keys (1.3 MB) and of
// 15 MB, all under the 16 MB cap, each loaded by a new store. Median of three loads; fails when
// the 15 MB file takes a second or more.
// Usage: bench_settings

#include "bench_support.h"
#include "core/settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

namespace {

constexpr int samples = 3;

// A settings file of the defaults' keys and `keys` more, each a short text, as a file that has
// collected keys over years (or been filled by hand) may hold.
QByteArray settings_with(int keys) {
    QByteArray text = "{\n    \"language\": \"fr\",\n    \"theme\": \"light\"";
    for (int i = 0; i < keys; ++i)
        text += ",\n    \"key_" + QByteArray::number(i) + "\": \"value\"";
    return text + "\n}";
}

double load_milliseconds(const QString& file, const QByteArray& content) {
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(content) < 0)
        std::exit(2);
    out.close();
    std::vector<double> times;
    for (int i = 0; i < samples; ++i)
        times.push_back(milliseconds([] {
            const SettingsManager settings;
            if (settings.get(QStringLiteral("theme")) != "light")
                std::exit(2); // the file was not read
        }));
    return median(times);
}

} // namespace

int main(int argc, char** argv) {
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("APPDATA", home.path().toUtf8());
    QCoreApplication app(argc, argv);
    const QString folder = SettingsManager().settings_dir;
    const QString file = QDir(folder).filePath(QStringLiteral("settings.json"));

    bool fast = true;
    for (const int keys : {80000, 560000}) {
        const QByteArray content = settings_with(keys);
        const double ms = load_milliseconds(file, content);
        std::printf("settings load, %d keys (%.1f MB): %.0f ms\n", keys,
                    double(content.size()) / 1e6, ms);
        if (content.size() > 14000000)
            fast = ms < 1000;
    }
    std::printf("%s\n", fast ? "ok" : "FAILED: 15 MB took a second or more");
    return fast ? 0 : 1;
}
