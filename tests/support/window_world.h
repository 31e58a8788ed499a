#pragma once

// For window tests only (needs the window library): one test's world for a MainWindow, a
// home folder of its own for the settings file, a resource root, a machine with the adapters
// the test names, and scripted message boxes.

#include "core/settings.h"
#include "scripted_dialogs.h"
#include "test_media.h"
#include "ui/main_window.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

inline const QString kNvidia = QStringLiteral("NVIDIA GeForce RTX 3060");

class WindowWorld {
public:
    WindowWorld() {
        qputenv("HOME", home_.path().toUtf8());
        QDir().mkpath(settings_dir());
    }

    QString root() const { return root_.path(); }
    QString settings_dir() const {
        return home_.filePath(QStringLiteral(".config/Vantorq_Converter"));
    }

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

    // A machine with the given adapters whose ffmpeg opens every NVENC encoder, so that the GPU
    // switch keeps the state the settings card gave it.
    MainWindowServices services(const QStringList& adapters) {
        MainWindowServices services;
        services.hardware_facilities.list_adapters = [adapters] {
            platform::AdapterListing listing;
            listing.names = adapters;
            return listing;
        };
        services.hardware_facilities.system_name = [] {
            return QStringLiteral("Linux");
        };
        services.hardware_facilities.ffmpeg_program = write_fake_program(
            root_.path(), QStringLiteral("ffmpeg"),
            QStringLiteral("case \"$*\" in *-encoders*)\n"
                           "  printf ' V....D libx264  H.264\\n V....D h264_nvenc  NVENC H.264\\n"
                           " V....D hevc_nvenc  NVENC HEVC\\n' ;;\n"
                           "esac\nexit 0\n"));
        auto scripted = std::make_unique<ScriptedDialogs>();
        dialogs = scripted.get();
        services.dialogs = std::move(scripted);
        return services;
    }

    std::unique_ptr<MainWindow> window(const QStringList& adapters = {}) {
        settings = std::make_unique<SettingsManager>();
        return std::make_unique<MainWindow>(*settings, root(), services(adapters));
    }

    std::unique_ptr<SettingsManager> settings;
    ScriptedDialogs* dialogs = nullptr;

private:
    QTemporaryDir home_;
    QTemporaryDir root_;
};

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
