#pragma once

#include "core/settings.h"

#include <QString>

#include <array>

class QComboBox;
class QObject;
class QSpinBox;

// The key of each item of the quality-preset list, in list order; the last is the manual setting.
// The first five are also the keys of the suggested presets.
inline const std::array<QString, 6> kPresetItemKeys = {
    QStringLiteral("high_quality"), QStringLiteral("balanced"), QStringLiteral("max_compression"),
    QStringLiteral("ultra"),        QStringLiteral("extreme"),  QStringLiteral("custom")};

// The video option widgets whose choices are remembered from one start to the next.
struct VideoOptionWidgets {
    QComboBox* preset = nullptr;
    QComboBox* format = nullptr;
    QComboBox* video_codec = nullptr;
    QComboBox* audio_codec = nullptr;
    QComboBox* resolution = nullptr;
    QSpinBox* custom_width = nullptr;
    QSpinBox* custom_height = nullptr;
    QSpinBox* video_bitrate = nullptr;
    QSpinBox* audio_bitrate = nullptr;
    QComboBox* fps = nullptr;
};

// Puts the stored choices on the widgets; a stored value the widgets no longer offer (or of
// another kind) leaves the widget as it is. Meant to run before the widgets' signals are
// connected, so that no handler runs.
void restore_video_options(const SettingsManager& settings, const VideoOptionWidgets& widgets);

// Stores every later change of the widgets under the same keys, as long as `context` lives.
void remember_video_options(SettingsManager& settings, const VideoOptionWidgets& widgets,
                            QObject* context);
