#pragma once

// For window tests only (needs the window library): a real MainWindow on a machine the test
// chooses, with fresh settings, scripted message boxes and its own resource root.

#include "core/settings.h"
#include "scripted_dialogs.h"
#include "test_media.h"
#include "ui/main_window.h"

#include <QFile>
#include <QMetaType>
#include <QTemporaryDir>

#include <functional>
#include <memory>

// The graphics adapter the window's hardware detection finds.
enum class Adapter {
    None,   // no adapter at all
    Nvidia, // an NVIDIA adapter whose H.264 encoder opens, while H.265's fails its probe
    NvidiaWithoutEncoders, // an NVIDIA adapter none of whose encoders opens
};
Q_DECLARE_METATYPE(Adapter)

// Hardware facilities for `adapter`: 4 cores, 8 threads, Linux, and a fake ffmpeg written to
// `dir` that lists the software encoders and NVENC and opens h264_nvenc only (or none).
inline HardwareFacilities test_machine(Adapter adapter, const QString& dir) {
    HardwareFacilities facilities;
    facilities.list_adapters = [adapter] {
        platform::AdapterListing listing;
        if (adapter != Adapter::None) {
            listing.names = {QStringLiteral("NVIDIA Corporation GA106 [GeForce RTX 3060]")};
        }
        return listing;
    };
    facilities.count_processors = [] {
        return platform::ProcessorCounts{4, 8};
    };
    facilities.processor_description = [] {
        return std::optional<QString>(QStringLiteral("Test CPU"));
    };
    facilities.system_name = [] {
        return QStringLiteral("Linux");
    };
    QString listing = QStringLiteral("'Encoders:' ' V..... = Video' ' ------'");
    for (const char* encoder :
         {"libx264", "libx265", "libvpx-vp9", "mpeg4", "h264_nvenc", "hevc_nvenc"}) {
        listing += QStringLiteral(" ' V....D %1    %1 encoder'").arg(QLatin1String(encoder));
    }
    const QString opens =
        adapter == Adapter::Nvidia ? QStringLiteral("h264_nvenc") : QStringLiteral("none");
    facilities.ffmpeg_program = write_fake_program(
        dir, QStringLiteral("ffmpeg-detect"),
        QStringLiteral(R"(case " $* " in *" -encoders "*) printf '%s\n' %1; exit 0;; esac
case " $* " in *" -c:v %2 "*) exit 0;; esac
echo 'Error while opening encoder' >&2
exit 1)")
            .arg(listing, opens));
    return facilities;
}

// One window under test. Its settings start from the defaults with English texts, then
// `stored` may change them before the window is built. Its conversions run `ffmpeg`.
struct WindowHarness {
    explicit WindowHarness(Adapter adapter = Adapter::None,
                           const std::function<void(SettingsManager&)>& stored = {},
                           const QString& ffmpeg = QStringLiteral("ffmpeg")) {
        settings.reset_to_defaults();
        settings.set(QStringLiteral("language"), "en");
        if (stored) {
            stored(settings);
        }
        MainWindowServices services;
        services.hardware_facilities = test_machine(adapter, dir.path());
        services.ffmpeg_path = ffmpeg;
        auto scripted = std::make_unique<ScriptedDialogs>();
        dialogs = scripted.get();
        services.dialogs = std::move(scripted);
        window = std::make_unique<MainWindow>(settings, dir.path(), std::move(services));
    }

    MainWindow* operator->() const { return window.get(); }
    MainWindow& operator*() const { return *window; }

    // The catalogue text of `key` in the window's language.
    QString text(const char* key) const { return window->tr(QString::fromLatin1(key)); }
    // A remembered value as the settings store holds it now.
    SettingsManager::Json stored(const char* key) const {
        return settings.get(QString::fromLatin1(key));
    }
    // The error log's whole text; empty while nothing has been logged.
    QString error_log() const {
        QFile log(window->_log_file);
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
    }

    QTemporaryDir dir; // the resource root (no resources: Qt's own look) and the fake programs
    SettingsManager settings;
    ScriptedDialogs* dialogs = nullptr; // owned by the window
    std::unique_ptr<MainWindow> window;
};
