/*
 * Carries the video options between the settings and the widgets, under the same keys both ways.
 * Restoring reads a stored value, checks its kind and selects it only where the widget offers it;
 * remembering connects the widgets so that later changes are written back. The format and frame
 * rate are matched by their shown text, the codecs and resolution by item data, and the preset by
 * its place in kPresetItemKeys.
 */
#include "ui/remembered_options.h"

#include <QComboBox>
#include <QSpinBox>

#include <algorithm>
#include <climits>
#include <optional>
#include <utility>

namespace {

using Json = SettingsManager::Json;

const QString kLastFormat = QStringLiteral("last_format");
const QString kLastVideoCodec = QStringLiteral("last_video_codec");
const QString kLastAudioCodec = QStringLiteral("last_audio_codec");
const QString kLastPreset = QStringLiteral("last_quality_preset");
const QString kVideoBitrate = QStringLiteral("advanced_settings.video_bitrate");
const QString kAudioBitrate = QStringLiteral("advanced_settings.audio_bitrate");
const QString kResolution = QStringLiteral("advanced_settings.resolution");
const QString kFrameRate = QStringLiteral("advanced_settings.frame_rate");
// The custom size has no key of its own among the defaults; these are added on first use.
const QString kCustomWidth = QStringLiteral("advanced_settings.custom_width");
const QString kCustomHeight = QStringLiteral("advanced_settings.custom_height");

// The frame-rate list shows "Auto" for the stored "auto".
const QString kAutoText = QStringLiteral("Auto");
const QString kAutoId = QStringLiteral("auto");

std::optional<QString> stored_text(const SettingsManager& settings, const QString& key) {
    const Json value = settings.get(key);
    // A value of another kind counts as absent, so a number under a text key leaves the widget
    // alone.
    if (value.is_string()) {
        return QString::fromStdString(value.get<std::string>());
    }
    return std::nullopt;
}

// A whole number; a number written with a fraction or as text counts as absent.
std::optional<int> stored_int(const SettingsManager& settings, const QString& key) {
    const Json value = settings.get(key);
    if (value.is_number_integer()) {
        // Read as 64 bits and clamped before it is narrowed: 5000000000 becomes INT_MAX, where a
        // bare cast would wrap to 705032704, which could pass for a real choice.
        return static_cast<int>(std::clamp<qint64>(value.get<qint64>(), INT_MIN, INT_MAX));
    }
    return std::nullopt;
}

void select_index(QComboBox* combo, int index) {
    // findText() and findData() give -1 when nothing matches, and passing that on would clear the
    // current choice.
    if (index >= 0) {
        combo->setCurrentIndex(index);
    }
}

// A value outside the box's range is not clamped into it: it is no choice the box offers.
void restore_spin(QSpinBox* spin, std::optional<int> value) {
    if (value && *value >= spin->minimum() && *value <= spin->maximum()) {
        spin->setValue(*value);
    }
}

int preset_index(const QString& key) {
    for (size_t i = 0; i < kPresetItemKeys.size(); ++i) {
        if (kPresetItemKeys[i] == key) {
            return static_cast<int>(i);
        }
    }
    // An unknown key gives -1, which select_index() ignores.
    return -1;
}

// The frame rate as stored: "auto" or the number's text; older files may hold a number.
std::optional<QString> stored_frame_rate(const SettingsManager& settings) {
    const Json value = settings.get(kFrameRate);
    if (value.is_number()) {
        // Gives the text that the list can be searched for: 30 becomes "30" and 29.97 becomes
        // "29.97".
        return QString::number(value.get<double>());
    }
    const std::optional<QString> text = stored_text(settings, kFrameRate);
    // findText() heeds case by default, so "auto" in whatever case is turned into the list's exact
    // text.
    if (text && text->compare(kAutoId, Qt::CaseInsensitive) == 0) {
        return kAutoText;
    }
    return text;
}

} // namespace

void restore_video_options(const SettingsManager& settings, const VideoOptionWidgets& widgets) {
    // Takes the text rather than a key, because the frame rate has to pass through
    // stored_frame_rate() first.
    const auto by_text = [&](QComboBox* combo, const std::optional<QString>& text) {
        if (text) {
            select_index(combo, combo->findText(*text));
        }
    };
    const auto by_data = [&](QComboBox* combo, const QString& key) {
        if (const std::optional<QString> id = stored_text(settings, key)) {
            select_index(combo, combo->findData(*id));
        }
    };
    by_text(widgets.format, stored_text(settings, kLastFormat));
    by_data(widgets.video_codec, kLastVideoCodec);
    by_data(widgets.audio_codec, kLastAudioCodec);
    if (const std::optional<QString> preset = stored_text(settings, kLastPreset)) {
        select_index(widgets.preset, preset_index(*preset));
    }
    restore_spin(widgets.video_bitrate, stored_int(settings, kVideoBitrate));
    restore_spin(widgets.audio_bitrate, stored_int(settings, kAudioBitrate));
    by_data(widgets.resolution, kResolution);
    restore_spin(widgets.custom_width, stored_int(settings, kCustomWidth));
    restore_spin(widgets.custom_height, stored_int(settings, kCustomHeight));
    by_text(widgets.fps, stored_frame_rate(settings));
}

void remember_video_options(SettingsManager& settings, const VideoOptionWidgets& widgets,
                            QObject* context) {
    // The connections keep a reference to the settings through this lambda, so the settings must
    // outlive them.
    const auto store = [&settings](const QString& key, const Json& value) {
        // The kind counts in the comparison: a number 30 from an older file differs from the text
        // "30" and is replaced by it.
        if (settings.get(key) != value) {
            settings.set(key, value);
        }
    };
    const auto on_combo = [&](QComboBox* combo, auto value_of) {
        // Copies store, combo and value_of into the handler, since the locals of this function are
        // gone when a signal arrives.
        QObject::connect(combo, &QComboBox::currentIndexChanged, context,
                         [store, combo, value_of](int) { value_of(combo, store); });
    };
    // text_at and data_at are the counterparts of by_text and by_data. Each widget has to use the
    // matching pair, or the stored value would not be found at the next start.
    const auto text_at = [](const QString& key) {
        return [key](QComboBox* combo, const auto& store) {
            store(key, combo->currentText().toStdString());
        };
    };
    const auto data_at = [](const QString& key) {
        return [key](QComboBox* combo, const auto& store) {
            store(key, combo->currentData().toString().toStdString());
        };
    };
    on_combo(widgets.format, text_at(kLastFormat));
    on_combo(widgets.video_codec, data_at(kLastVideoCodec));
    on_combo(widgets.audio_codec, data_at(kLastAudioCodec));
    on_combo(widgets.resolution, data_at(kResolution));
    on_combo(widgets.preset, [](QComboBox* combo, const auto& store) {
        const int index = combo->currentIndex();
        // The index is -1 when nothing is selected; the check keeps that, and an item beyond the
        // known keys, from reading outside the array.
        if (index >= 0 && index < static_cast<int>(kPresetItemKeys.size())) {
            store(kLastPreset, kPresetItemKeys[static_cast<size_t>(index)].toStdString());
        }
    });
    on_combo(widgets.fps, [](QComboBox* combo, const auto& store) {
        const QString text = combo->currentText();
        // The reverse of stored_frame_rate(): "Auto" is stored as "auto", while "30" is stored
        // unchanged.
        store(kFrameRate, (text == kAutoText ? kAutoId : text).toStdString());
    });
    // The two custom sizes are stored like the bitrates, as whole numbers, the only kind that
    // stored_int() accepts.
    for (const auto& [spin, key] : {std::pair{widgets.video_bitrate, kVideoBitrate},
                                    std::pair{widgets.audio_bitrate, kAudioBitrate},
                                    std::pair{widgets.custom_width, kCustomWidth},
                                    std::pair{widgets.custom_height, kCustomHeight}}) {
        // key = key makes a copy that outlives the loop; C++17 does not let a lambda capture a
        // structured binding by its bare name.
        QObject::connect(spin, &QSpinBox::valueChanged, context,
                         [store, key = key](int value) { store(key, value); });
    }
}
