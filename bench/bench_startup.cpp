// Start-up as a user feels it: from exec to the main window shown (first paint) and its event
// loop idle, against a Qt hello window from the same Qt and the same executable, in paired
// rounds (hello, window, window with an adapter, in turn). The adapter is injected through the
// hardware seam: an NVIDIA name, checked with the real ffmpeg, whose NVENC encoders do not open
// on a machine without the card, as on a machine with an older driver. Goal: the window's median
// at most 1.5 times the hello window's, with and without the adapter.
// Usage: bench_startup [rounds]   (QT_QPA_PLATFORM decides the platform; offscreen when unset)
//        bench_startup --child hello|window|adapter   (one start, run by the parent)

#include "bench_support.h"
#include "core/platform/fonts_platform.h"
#include "core/settings.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace {

const char* const kinds[] = {"hello", "window", "adapter"};

// Says "ready" once `widget` has painted and the events queued until then have been handled,
// then closes it as a user would: the main window keeps its size for the next start.
class ReadyWhenIdle : public QObject {
public:
    explicit ReadyWhenIdle(QWidget* widget) : widget_(widget) { widget->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !painted_) {
            painted_ = true;
            QTimer::singleShot(0, [this] {
                std::printf("ready\n");
                std::fflush(stdout);
                widget_->close();
                QCoreApplication::quit();
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* widget_;
    bool painted_ = false;
};

int run_child(int argc, char** argv, const QString& kind) {
    // The program's own start reads the font configuration beside Qt's; a hello window does not.
    std::optional<platform::FontConfigurationReader> font_configuration;
    if (kind != QLatin1String("hello"))
        font_configuration.emplace();
    QApplication app(argc, argv);
    std::unique_ptr<QWidget> widget;
    std::unique_ptr<SettingsManager> settings;
    if (kind == QLatin1String("hello")) {
        widget = std::make_unique<QLabel>(QStringLiteral("Hello"));
    } else {
        settings = std::make_unique<SettingsManager>();
        font_configuration->wait();
        MainWindowServices services;
        if (kind == QLatin1String("adapter"))
            services.hardware_facilities.list_adapters = [] {
                platform::AdapterListing listing;
                listing.names = {QStringLiteral("NVIDIA Corporation GA106 [GeForce RTX 3060]")};
                return listing;
            };
        widget = std::make_unique<MainWindow>(*settings, QStringLiteral(VTQ_BINARY_DIR),
                                              std::move(services));
    }
    ReadyWhenIdle ready(widget.get());
    widget->show();
    return app.exec();
}

// Milliseconds from the start of a child to its "ready"; negative when it never said it.
double time_child(const QString& kind) {
    QProcess child;
    child.setStandardErrorFile(QProcess::nullDevice()); // Qt's platform notes
    QElapsedTimer timer;
    timer.start();
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), kind});
    double elapsed = -1;
    while (child.waitForReadyRead(30000)) {
        if (child.readAll().contains("ready")) {
            elapsed = double(timer.nsecsElapsed()) / 1e6;
            break;
        }
    }
    child.waitForFinished(30000);
    return elapsed;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--child") == 0)
        return run_child(argc, argv, QString::fromLatin1(argv[2]));

    QCoreApplication app(argc, argv);
    const int rounds = sample_count(argc, argv, 11);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8()); // a settings file of its own
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    qputenv("XDG_RUNTIME_DIR", home.path().toUtf8());

    std::vector<double> times[3];
    for (const char* kind : kinds) // one start of each first: files cached, settings written
        time_child(QString::fromLatin1(kind));
    for (int round = 0; round < rounds; ++round) {
        for (int k = 0; k < 3; ++k) {
            const double ms = time_child(QString::fromLatin1(kinds[k]));
            if (ms < 0) {
                std::printf("the %s start never said ready\n", kinds[k]);
                return 2;
            }
            times[k].push_back(ms);
        }
    }
    const double hello = median(times[0]);
    std::printf("platform %s, %d paired rounds, medians:\n", qgetenv("QT_QPA_PLATFORM").constData(),
                rounds);
    std::printf("  Qt hello window:          %7.1f ms\n", hello);
    bool within = true;
    for (int k = 1; k < 3; ++k) {
        const double ratio = median(times[k]) / hello;
        within = within && ratio <= 1.5;
        std::printf("  main window%s %7.1f ms  %.2fx hello (goal <= 1.5x)\n",
                    k == 1 ? ":              " : ", with adapter:", median(times[k]), ratio);
    }
    return within ? 0 : 1;
}
