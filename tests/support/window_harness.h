#pragma once

// For window tests only (needs the window library). WindowWorld: one test's world for a
// MainWindow, a home folder of its own for the settings file, a resource root, a machine with
// the adapters the test names, and scripted message boxes. WindowHarness: one window built in
// such a world at once, from fresh settings.

#include "core/platform/paths_platform.h"
#include "core/settings.h"
#include "scripted_dialogs.h"
#include "test_machine.h"
#include "test_media.h"
#include "ui/main_window.h"
#include "ui/size_estimate_label.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaType>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

inline const QString kNvidia = QStringLiteral("NVIDIA GeForce RTX 3060");
inline const QStringList kNvencEncoders = {"h264_nvenc", "hevc_nvenc"};

class WindowWorld {
public:
    // The settings folder lies under HOME on Linux, under APPDATA on Windows.
    WindowWorld() {
        qputenv("HOME", home_.path().toUtf8());
        qputenv("APPDATA", home_.path().toUtf8());
        settings_dir_ = platform_settings_directory();
        QDir().mkpath(settings_dir_);
    }

    QString root() const { return root_.path(); }
    QString settings_dir() const { return settings_dir_; }

    void write_settings(const QByteArray& json) const {
        QFile file(settings_dir() + QStringLiteral("/settings.json"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(json);
    }

    // Writes resources/<relative> under the resource root.
    void write_resource(const QString& relative, const QByteArray& contents) const {
        const QString path = root_.filePath(QStringLiteral("resources/") + relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }

    // Copies the program's own resources/<relative> under the resource root.
    void install_resource(const QString& relative) const {
        QFile source(QStringLiteral(VTQ_SOURCE_DIR "/resources/") + relative);
        QVERIFY(source.open(QIODevice::ReadOnly));
        write_resource(relative, source.readAll());
    }

    // A window's services on a machine with `adapters` whose ffmpeg lists the NVENC encoders
    // and opens those in `opening`; its conversions run `ffmpeg`.
    MainWindowServices services(const QStringList& adapters, const QStringList& opening,
                                const QString& ffmpeg = QStringLiteral("ffmpeg")) {
        MainWindowServices services;
        services.hardware_facilities =
            test_machine(adapters, write_encoder_ffmpeg(root(), kNvencEncoders, opening));
        services.ffmpeg_path = ffmpeg;
        auto scripted = std::make_unique<ScriptedDialogs>();
        dialogs = scripted.get();
        services.dialogs = std::move(scripted);
        return services;
    }

    // A window reading the settings file as it stands. Every NVENC encoder opens unless the
    // test says otherwise, so that the GPU switch keeps the state the settings card gave it.
    std::unique_ptr<MainWindow> window(const QStringList& adapters = {},
                                       const QStringList& opening = kNvencEncoders) {
        settings = std::make_unique<SettingsManager>();
        auto built = std::make_unique<MainWindow>(*settings, root(), services(adapters, opening));
        built->_finish_hardware_detection();
        return built;
    }

    std::unique_ptr<SettingsManager> settings;
    ScriptedDialogs* dialogs = nullptr; // owned by the latest window

private:
    QTemporaryDir home_;
    QString settings_dir_;
    QTemporaryDir root_; // no resources unless a test puts them there: Qt's own look
};

// The graphics adapter a WindowHarness's hardware detection finds.
enum class Adapter {
    None,   // no adapter at all
    Nvidia, // an NVIDIA adapter whose H.264 encoder opens, while H.265's fails its probe
    NvidiaWithoutEncoders, // an NVIDIA adapter none of whose encoders opens
};
Q_DECLARE_METATYPE(Adapter)

// One window under test. Its settings start from the defaults with English texts, then
// `stored` may change them before the window is built. Its conversions run `ffmpeg`. Unless
// `detected` is false, the hardware detection has ended when the window is handed over.
struct WindowHarness {
    explicit WindowHarness(Adapter adapter = Adapter::None,
                           const std::function<void(SettingsManager&)>& stored = {},
                           const QString& ffmpeg = QStringLiteral("ffmpeg"), bool detected = true,
                           const QString& ffprobe = ffprobe_tool()) {
        world.settings = std::make_unique<SettingsManager>();
        settings().reset_to_defaults();
        settings().set(QStringLiteral("language"), "en");
        if (stored) {
            stored(settings());
        }
        const QStringList adapters =
            adapter == Adapter::None ? QStringList{} : QStringList{kNvidia};
        const QStringList opening =
            adapter == Adapter::Nvidia ? QStringList{"h264_nvenc"} : QStringList{};
        MainWindowServices services = world.services(adapters, opening, ffmpeg);
        services.ffprobe_path = ffprobe;
        window = std::make_unique<MainWindow>(settings(), world.root(), std::move(services));
        if (detected) {
            window->_finish_hardware_detection();
        }
        dialogs = world.dialogs;
    }

    MainWindow* operator->() const { return window.get(); }
    MainWindow& operator*() const { return *window; }

    SettingsManager& settings() const { return *world.settings; }
    // The catalogue text of `key` in the window's language.
    QString text(const char* key) const { return window->tr(QString::fromLatin1(key)); }
    // A remembered value as the settings store holds it now.
    SettingsManager::Json stored(const char* key) const {
        return settings().get(QString::fromLatin1(key));
    }
    // The error log's whole text; empty while nothing has been logged.
    QString error_log() const {
        // Read as text, as it is written: Windows ends its lines with CR LF.
        QFile log(window->_log_file);
        return log.open(QIODevice::ReadOnly | QIODevice::Text) ? QString::fromUtf8(log.readAll())
                                                               : QString();
    }

    QTemporaryDir dir; // the test's own files: inputs, outputs, fake programs
    WindowWorld world;
    ScriptedDialogs* dialogs = nullptr; // owned by the window
    std::unique_ptr<MainWindow> window;
};

// Drops `path` on the window and waits for its probe, as a user waits for the card to fill.
inline void take_file(WindowHarness& window, const QString& path) {
    window->_on_file_dropped(path);
    window->_finish_probe();
}

inline QString stored_text(SettingsManager& settings, const char* key) {
    const SettingsManager::Json value = settings.get(QString::fromLatin1(key));
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

inline QStringList item_texts(const QComboBox* combo) {
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i) {
        texts << combo->itemText(i);
    }
    return texts;
}

inline QStringList item_data(const QComboBox* combo) {
    QStringList data;
    for (int i = 0; i < combo->count(); ++i) {
        data << combo->itemData(i).toString();
    }
    return data;
}
