// The video option rules through the real window: the codecs each container can hold and what
// the user is told about them, the GPU switch, the preset locks, the custom size and the
// estimate.

#include "window_harness.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTest>

namespace {

// Compared word for word with what the window shows, so a change to the program's wording has to
// be made here as well.
const QString kGpuNoticeVp9 =
    QStringLiteral("GPU acceleration was disabled because VP9 requires software encoding.");

// Both placeholders are filled in one arg() call, so a percent sign inside a line is never taken
// for a placeholder. The template supplies the first dash and the join supplies the rest: the
// lines A and B end up as "- A" and "- B" on rows of their own.
QString codec_box(const QString& container, const QStringList& lines) {
    return QStringLiteral("The %1 container supports only certain codecs:\n- %2")
        .arg(container, lines.join(QStringLiteral("\n- ")));
}

// The codec ids whose items can be chosen, in list order.
QStringList enabled_ids(const QComboBox* combo) {
    // A QComboBox that was given no other model uses a QStandardItemModel, and that model's items
    // carry the enabled flag. The cast gives null for any other kind of model, so this helper is
    // only for combos that keep the default one.
    const auto* model = qobject_cast<const QStandardItemModel*>(combo->model());
    QStringList ids;
    for (int index = 0; index < combo->count(); ++index) {
        if (model->item(index)->isEnabled()) {
            ids << combo->itemData(index).toString();
        }
    }
    return ids;
}

// Goes by the stored id, not the label, so translated or reworded labels do not matter. The index
// is set from code, which fires the combo's change signal only when the index really changes. A
// failed check returns from this helper alone; the calling test runs on.
void select_id(QComboBox* combo, const QString& id) {
    const int index = combo->findData(id);
    QVERIFY2(index >= 0, qPrintable(id));
    combo->setCurrentIndex(index);
}

// findText matches the whole text and its case by default: the format list holds "webm" in lower
// case, although the message box names it WEBM.
void select_text(QComboBox* combo, const QString& text) {
    const int index = combo->findText(text);
    QVERIFY2(index >= 0, qPrintable(text));
    combo->setCurrentIndex(index);
}

// Flattens each dialog to "kind:title:text", so one QCOMPARE on the lists checks the number, the
// order and the content of the dialogs together.
QStringList texts(const QList<ShownDialog>& shown) {
    QStringList result;
    for (const ShownDialog& dialog : shown) {
        result << dialog.kind + QLatin1Char(':') + dialog.title + QLatin1Char(':') + dialog.text;
    }
    return result;
}

// Builds the same "kind:title:text" form that texts() produces; the two must change together.
QString information(const QString& text) {
    return QStringLiteral("information:Codec compatibility:") + text;
}

} // namespace

// Each test builds its own WindowHarness, so no window state passes from one test to the next.
// Only the clips are shared: they are made once, read by the tests, and deleted with the temporary
// directory when this object goes. A slot whose name ends in _data fills the table for the slot of
// the same name, which then runs once per row.
class TestUiOptions : public QObject {
    Q_OBJECT

    QTemporaryDir clips_;
    QString full_hd_; // 1920 x 1080
    QString narrow_;  // 640 x 360

private slots:
    // Qt Test runs this once before the first test. A failed check here stops the remaining tests,
    // so they use the clip paths without testing them again.
    void initTestCase() {
        VTQ_REQUIRE_FFMPEG();
        QVERIFY(clips_.isValid());
        full_hd_ = make_clip(clips_.path(), QStringLiteral("full-hd.mp4"),
                             {0.2, true, true, QStringLiteral("1920x1080"), 10});
        narrow_ = make_clip(clips_.path(), QStringLiteral("narrow.mp4"),
                            {0.2, true, true, QStringLiteral("640x360"), 10});
        QVERIFY(!full_hd_.isEmpty() && !narrow_.isEmpty());
    }

    // ---- The container rule ------------------------------------------------------------------

    void webm_tells_the_gpu_notice_first_then_one_box() {
        WindowHarness window(Adapter::Nvidia);
        QVERIFY(window->check_use_gpu->isChecked());
        QVERIFY(window.dialogs->shown.isEmpty()); // construction shows nothing
        // Taking the file is only preparation. The list is cleared after it so that the comparison
        // below counts just the dialogs caused by the container change.
        take_file(window, full_hd_);
        window.dialogs->shown.clear();

        // What the window looks like while each box waits for the user.
        QStringList while_open;
        // Records codec ids and GPU state at the moment a dialog opens. When select_text returns,
        // the window is already in its final state, so the steps in between can be seen only from
        // inside this hook.
        window.dialogs->while_open = [&](const ShownDialog&) {
            while_open << window->combo_video_codec->currentData().toString() + QLatin1Char('/') +
                              window->combo_audio_codec->currentData().toString() +
                              (window->check_use_gpu->isChecked() ? " gpu on" : " gpu off");
        };
        select_text(window->combo_format, QStringLiteral("webm"));

        // Two dialogs in a fixed order: the GPU notice caused by the switch to VP9, then a single
        // box that names both codec changes instead of one box for each codec.
        QCOMPARE(
            texts(window.dialogs->shown),
            QStringList({information(kGpuNoticeVp9),
                         information(codec_box(QStringLiteral("WEBM"),
                                               {QStringLiteral("Video codec set to VP9"),
                                                QStringLiteral("Audio codec set to Opus")}))}));
        // The notice opens while the audio codec is still the old one; the box after both.
        QCOMPARE(while_open, QStringList({"vp9/aac gpu off", "vp9/opus gpu off"}));
        // While VP9 is selected the box is locked as well as unchecked, so the user cannot switch
        // the GPU back on.
        QVERIFY(!window->check_use_gpu->isEnabled());
        QCOMPARE(window->check_use_gpu->text(), QStringLiteral("GPU detected (Disabled)"));
        QCOMPARE(enabled_ids(window->combo_video_codec), QStringList({"vp9"}));
        QCOMPARE(enabled_ids(window->combo_audio_codec), QStringList({"opus", "vorbis"}));
        // The expected label is worked out from the window's current bitrates and the codecs after
        // the change, so the estimate has to be refreshed once both codecs are in place.
        QCOMPARE(window->label_estimated->text(),
                 QStringLiteral("≈ ") +
                     VideoAnalyzer::format_size(VideoAnalyzer::estimate_output_size(
                         window->video_info, window->spin_video_bitrate->value(),
                         window->spin_audio_bitrate->value(), "webm", "vp9", "opus")));
        // The user's preference is untouched by the program's changes.
        QVERIFY(window.stored("use_gpu") == SettingsManager::Json(true));

        // Back to mp4: both codecs go back to the defaults, the box is released without a notice.
        window.dialogs->while_open = {};
        window.dialogs->shown.clear();
        select_text(window->combo_format, QStringLiteral("mp4"));
        // Only the codec box is expected. Lifting the GPU lock is silent; imposing it is what the
        // user gets told about.
        QCOMPARE(texts(window.dialogs->shown),
                 QStringList({information(codec_box(
                     QStringLiteral("MP4"), {QStringLiteral("Video codec set to H.264 (AVC)"),
                                             QStringLiteral("Audio codec set to AAC")}))}));
        QVERIFY(window->check_use_gpu->isEnabled());
        // The check mark comes back because the stored preference stayed true while the box was
        // held off.
        QVERIFY(window->check_use_gpu->isChecked());
        QCOMPARE(window->check_use_gpu->text(), QStringLiteral("GPU detected (Enabled)"));
    }

    // QFETCH looks columns up by name and needs the exact type, so a column renamed or retyped
    // here must be changed in container_rules() too.
    void container_rules_data() {
        QTest::addColumn<Adapter>("adapter");
        QTest::addColumn<QString>("base");  // the container before
        QTest::addColumn<QString>("video"); // chosen by hand under it
        QTest::addColumn<QString>("audio");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QStringList>("lines"); // of the one box; none when empty
        QTest::addColumn<QString>("video_after");
        QTest::addColumn<QString>("audio_after");
        QTest::addColumn<QStringList>("video_enabled");
        QTest::addColumn<QStringList>("audio_enabled");
        // The values are streamed in the order in which the columns were added. Qt Test stores a
        // const char* as a QString, which is why plain literals fit the QString columns.
        const auto row = [](const char* name, Adapter adapter, const char* base, const char* video,
                            const char* audio, const char* format, const QStringList& lines,
                            const char* video_after, const char* audio_after,
                            const QStringList& video_enabled, const QStringList& audio_enabled) {
            QTest::newRow(name) << adapter << base << video << audio << format << lines
                                << video_after << audio_after << video_enabled << audio_enabled;
        };
        // The ids stand in the order of the combo's items, because enabled_ids() reports them in
        // that order. Adding or reordering codecs in the window changes these two lists.
        const QStringList all_video = {"h264", "h265", "vp9", "mpeg4"};
        const QStringList all_audio = {"aac", "mp3", "opus", "vorbis", "ac3"};
        // Video goes from h264 to vp9 here, which on an adapter would also bring up the GPU
        // notice. Without one, the codec box is the only dialog, as container_rules() expects.
        row("webm without an adapter", Adapter::None, "mkv", "h264", "aac", "webm",
            {"Video codec set to VP9", "Audio codec set to Opus"}, "vp9", "opus", {"vp9"},
            {"opus", "vorbis"});
        // Vorbis is allowed in webm, yet moving to that container still sets Opus. VP9 is already
        // the container's video codec, so the box has just the audio line.
        row("webm from vp9 and vorbis: the default is forced", Adapter::Nvidia, "mkv", "vp9",
            "vorbis", "webm", {"Audio codec set to Opus"}, "vp9", "opus", {"vp9"},
            {"opus", "vorbis"});
        // An empty line list means that no dialog may appear at all: both codecs stay and every
        // item can be chosen.
        row("mkv holds everything", Adapter::Nvidia, "webm", "vp9", "opus", "mkv", {}, "vp9",
            "opus", all_video, all_audio);
        // H.264 is allowed in avi and stays, while AAC is not and is replaced by MP3, so only the
        // audio change is reported.
        row("avi keeps h264, aac becomes mp3", Adapter::Nvidia, "mp4", "h264", "aac", "avi",
            {"Audio codec set to MP3"}, "h264", "mp3", {"h264", "mpeg4"}, {"mp3", "ac3"});
        row("mov from mpeg4 and mp3", Adapter::None, "mkv", "mpeg4", "mp3", "mov",
            {"Audio codec set to AAC"}, "mpeg4", "aac", {"h264", "h265", "mpeg4"}, {"aac", "ac3"});
    }
    // Brings the window to the row's starting point, clears the dialogs, changes the container
    // once and compares everything that the change may touch.
    void container_rules() {
        QFETCH(Adapter, adapter);
        QFETCH(QString, base);
        QFETCH(QString, video);
        QFETCH(QString, audio);
        QFETCH(QString, format);
        QFETCH(QStringList, lines);
        QFETCH(QString, video_after);
        QFETCH(QString, audio_after);
        QFETCH(QStringList, video_enabled);
        QFETCH(QStringList, audio_enabled);
        WindowHarness window(adapter);
        take_file(window, narrow_);
        // The base container comes first because choosing it can itself replace the codecs. Picked
        // the other way round, the row's codecs could be overwritten before the step under test.
        select_text(window->combo_format, base);
        select_id(window->combo_video_codec, video);
        select_id(window->combo_audio_codec, audio);
        // The preparation can open dialogs of its own, such as the GPU notice when vp9 is picked
        // on the Nvidia adapter. They do not belong to the result.
        window.dialogs->shown.clear();
        // The GPU box is recorded after the preparation, since the base choices may already have
        // changed it.
        const QString gpu_text = window->check_use_gpu->text();
        const bool gpu_checked = window->check_use_gpu->isChecked();
        const bool gpu_enabled = window->check_use_gpu->isEnabled();

        select_text(window->combo_format, format);

        const QStringList expected =
            lines.isEmpty() ? QStringList()
                            : QStringList{information(codec_box(format.toUpper(), lines))};
        QCOMPARE(texts(window.dialogs->shown), expected);
        QCOMPARE(window->combo_video_codec->currentData().toString(), video_after);
        QCOMPARE(window->combo_audio_codec->currentData().toString(), audio_after);
        QCOMPARE(enabled_ids(window->combo_video_codec), video_enabled);
        QCOMPARE(enabled_ids(window->combo_audio_codec), audio_enabled);
        // The video codec did not change here: neither did the GPU box.
        QCOMPARE(window->check_use_gpu->text(), gpu_text);
        QCOMPARE(window->check_use_gpu->isChecked(), gpu_checked);
        QCOMPARE(window->check_use_gpu->isEnabled(), gpu_enabled);
    }

    // The counterpart of the row that forces Opus: Vorbis picked by hand under webm is kept, and
    // changing an unrelated option such as the frame rate neither resets it nor opens a dialog.
    void vorbis_stays_until_the_rules_run_again() {
        WindowHarness window;
        select_text(window->combo_format, QStringLiteral("webm"));
        select_id(window->combo_audio_codec, QStringLiteral("vorbis"));
        QCOMPARE(window->combo_audio_codec->currentData().toString(), QStringLiteral("vorbis"));
        window.dialogs->shown.clear();
        window->combo_fps->setCurrentIndex(1);
        QCOMPARE(window->combo_audio_codec->currentData().toString(), QStringLiteral("vorbis"));
        QVERIFY(window.dialogs->shown.isEmpty());
    }

    // ---- The GPU switch ----------------------------------------------------------------------

    void a_codec_without_a_hardware_encoder_holds_the_gpu_off_data() {
        QTest::addColumn<bool>("stored_use_gpu");
        QTest::newRow("preference on") << true;
        QTest::newRow("preference off") << false;
    }
    void a_codec_without_a_hardware_encoder_holds_the_gpu_off() {
        QFETCH(bool, stored_use_gpu);
        // The preference is written through the harness callback, and the check that follows
        // confirms that the window starts out with it.
        WindowHarness window(Adapter::Nvidia, [&](SettingsManager& settings) {
            settings.set(QStringLiteral("use_gpu"), stored_use_gpu);
        });
        QCOMPARE(window->check_use_gpu->isChecked(), stored_use_gpu);

        select_id(window->combo_video_codec, QStringLiteral("mpeg4"));
        // The notice is expected in both rows, so it appears even when the user's preference had
        // already left the GPU off.
        QCOMPARE(texts(window.dialogs->shown),
                 QStringList{information(QStringLiteral(
                     "GPU acceleration was disabled because MPEG-4 requires software encoding."))});
        QVERIFY(!window->check_use_gpu->isChecked());
        QVERIFY(!window->check_use_gpu->isEnabled());

        // H.265 has no hardware encoder that opens either: still off, no second notice.
        select_id(window->combo_video_codec, QStringLiteral("h265"));
        // The count stays at one because the box was already held off: moving between two codecs
        // without a hardware encoder repeats nothing.
        QCOMPARE(window.dialogs->shown.size(), 1);
        QVERIFY(!window->check_use_gpu->isEnabled());

        select_id(window->combo_video_codec, QStringLiteral("h264"));
        QCOMPARE(window.dialogs->shown.size(), 1);
        QVERIFY(window->check_use_gpu->isEnabled());
        // Release goes back to the stored preference, not simply to on. With the preference off,
        // the box can be used again but stays unchecked.
        QCOMPARE(window->check_use_gpu->isChecked(), stored_use_gpu);
        QCOMPARE(window->check_use_gpu->text(), stored_use_gpu
                                                    ? QStringLiteral("GPU detected (Enabled)")
                                                    : QStringLiteral("GPU detected (Disabled)"));
        // Holding the box off and releasing it must not be saved as if the user had clicked it;
        // otherwise the preference would be lost after one visit to MPEG-4.
        QVERIFY(window.stored("use_gpu") == SettingsManager::Json(stored_use_gpu));
    }

    void construction_tells_nothing_when_h264_has_no_hardware_encoder() {
        WindowHarness window(Adapter::NvidiaWithoutEncoders);
        QVERIFY(window.dialogs->shown.isEmpty());
        // The lock is already recorded at construction, although no dialog was shown for it.
        QVERIFY(window->_gpu_forced_off);
        // The next run of the container rule brings the box in line, without a notice.
        select_text(window->combo_format, QStringLiteral("mov"));
        QVERIFY(window.dialogs->shown.isEmpty());
        QVERIFY(!window->check_use_gpu->isChecked());
        QVERIFY(!window->check_use_gpu->isEnabled());
    }

    void without_an_adapter_the_gpu_box_is_never_touched() {
        WindowHarness window(Adapter::None);
        // H.264 comes last on purpose: returning to it releases the box on an adapter with
        // encoders, but here it must stay off and locked.
        for (const char* codec : {"mpeg4", "vp9", "h264"}) {
            select_id(window->combo_video_codec, QString::fromLatin1(codec));
            QVERIFY(!window->check_use_gpu->isChecked());
            QVERIFY(!window->check_use_gpu->isEnabled());
            QCOMPARE(window->check_use_gpu->text(), window.text("gpu_not_available"));
            // The flag marks a box that is held off because of the codec. With no adapter there is
            // nothing to hold, so it stays false even for mpeg4 and vp9.
            QVERIFY(!window->_gpu_forced_off);
        }
        QVERIFY(window.dialogs->shown.isEmpty());
    }

    // ---- Presets and their locks -------------------------------------------------------------

    void preset_locks() {
        WindowHarness window;
        take_file(window, full_hd_);
        QVERIFY(window->video_info);
        // The expected numbers come from the same function and the same probed data, so the test
        // checks that the values reach the fields, not what the suggestions are.
        const QualityPresets presets = VideoAnalyzer::suggest_quality_presets(window->video_info);
        // Finds a preset by its key in the list of pairs. An unknown key gives a default
        // QualityPreset instead of stopping the test.
        const auto preset = [&](const char* key) {
            for (const auto& [name, value] : presets) {
                if (name == QLatin1String(key)) {
                    return value;
                }
            }
            return QualityPreset{};
        };
        // After the probe the balanced preset's values are in, and nothing is locked yet.
        QCOMPARE(window->spin_video_bitrate->value(), preset("balanced").video_bitrate);
        QVERIFY(window->spin_video_bitrate->isEnabled());

        struct Step {
            int index;
            int video_bitrate, audio_bitrate;
            bool bitrates_enabled, resolution_enabled;
            const char* resolution;
        };
        const QualityPreset extreme = preset("extreme");
        const QualityPreset ultra = preset("ultra");
        // The order matters, because each step starts from the state the previous one left. Index
        // 4 is extreme and locks bitrates and size, 3 is ultra and locks the bitrates only, and 5
        // is manual: it unlocks the bitrates and keeps ultra's numbers as the starting values.
        const std::vector<Step> steps = {
            {4, extreme.video_bitrate, extreme.audio_bitrate, false, false, "320x180"},
            // Leaving the locked preset goes back to the source size, not to ultra's suggestion.
            {3, ultra.video_bitrate, ultra.audio_bitrate, false, true, "auto"},
            {5, ultra.video_bitrate, ultra.audio_bitrate, true, true, "auto"},
        };
        for (const Step& step : steps) {
            window->combo_preset->setCurrentIndex(step.index);
            // Serves as the failure message, so a failed check tells which preset index it was on.
            const QByteArray at = QByteArray::number(step.index);
            QVERIFY2(window->spin_video_bitrate->value() == step.video_bitrate, at);
            QVERIFY2(window->spin_audio_bitrate->value() == step.audio_bitrate, at);
            QVERIFY2(window->spin_video_bitrate->isEnabled() == step.bitrates_enabled, at);
            QVERIFY2(window->spin_audio_bitrate->isEnabled() == step.bitrates_enabled, at);
            QVERIFY2(window->combo_resolution->isEnabled() == step.resolution_enabled, at);
            QVERIFY2(window->combo_resolution->currentData().toString() ==
                         QLatin1String(step.resolution),
                     at);
            QVERIFY2(window->custom_resolution_widget->isHidden(), at);
        }
        QVERIFY(window.dialogs->shown.isEmpty());
    }

    // The full HD clip drops to 320x180 under extreme, but this 640x360 one keeps its own size.
    // The list is locked all the same, so the lock does not depend on whether the size was
    // reduced.
    void extreme_on_a_narrow_video_locks_the_source_size() {
        WindowHarness window;
        take_file(window, narrow_);
        window->combo_preset->setCurrentIndex(4);
        QCOMPARE(window->combo_resolution->currentData().toString(), QStringLiteral("auto"));
        QVERIFY(!window->combo_resolution->isEnabled());
        QVERIFY(!window->spin_video_bitrate->isEnabled());
    }

    void a_preset_below_the_field_minimum_shows_the_minimum() {
        VTQ_REQUIRE_FFMPEG();
        // A still, silent picture: its whole bitrate is a few kbps, and every preset is capped
        // to it.
        const QString still =
            make_media(clips_.path(), QStringLiteral("still.mp4"),
                       {"-f", "lavfi", "-i", "color=c=gray:size=320x240:rate=5:duration=1", "-c:v",
                        "libx264", "-preset", "ultrafast"});
        WindowHarness window;
        take_file(window, still);
        // The probed bitrate is in bits per second and the field is in kbps, so 150000 here
        // corresponds to 150 in the field. The check makes sure that the clip really lies below
        // the minimum.
        QVERIFY(window->video_info && window->video_info->bitrate < 150000);
        // A QSpinBox raises a value below its range to the minimum, so a suggestion of a few kbps
        // shows as 150.
        QCOMPARE(window->spin_video_bitrate->value(), 150);
        QVERIFY(!window->label_estimated->text().isEmpty());
    }

    // With no probed file to derive suggestions from, the first preset falls back to fixed
    // bitrates of 2500 and 192. The resolution list stays open, and the estimate stays empty
    // because it needs a video.
    void a_preset_without_a_video_locks_the_bitrates_only() {
        WindowHarness window;
        window->combo_preset->setCurrentIndex(0);
        QCOMPARE(window->spin_video_bitrate->value(), 2500);
        QCOMPARE(window->spin_audio_bitrate->value(), 192);
        QVERIFY(!window->spin_video_bitrate->isEnabled());
        QVERIFY(!window->spin_audio_bitrate->isEnabled());
        QVERIFY(window->combo_resolution->isEnabled());
        QVERIFY(window->label_estimated->text().isEmpty());
    }

    // ---- Custom size and the estimate --------------------------------------------------------

    void the_custom_size_fields_follow_the_resolution_list() {
        WindowHarness window;
        take_file(window, narrow_);
        select_id(window->combo_resolution, QStringLiteral("custom"));
        // isHidden() reports the widget's own hidden state, so it works even when the window
        // itself is not on screen; isVisible() would also depend on the parents.
        QVERIFY(!window->custom_resolution_widget->isHidden());
        QVERIFY(window->spin_custom_width->isEnabled());
        QVERIFY(window->spin_custom_height->isEnabled());
        select_id(window->combo_resolution, QStringLiteral("1280x720"));
        QVERIFY(window->custom_resolution_widget->isHidden());
        QVERIFY(!window->spin_custom_width->isEnabled());
    }

    void only_the_bitrates_and_codecs_move_the_estimate() {
        WindowHarness window;
        take_file(window, narrow_);
        // Manual mode unlocks the bitrate fields, and the size and frame rate steps below leave
        // their values alone.
        window->combo_preset->setCurrentIndex(5); // manual bitrates
        const QString before = window->label_estimated->text();
        QVERIFY(!before.isEmpty());

        // Given bitrates, neither the size nor the frame rate changes the estimate.
        select_id(window->combo_resolution, QStringLiteral("custom"));
        window->spin_custom_width->setValue(4000);
        window->combo_fps->setCurrentIndex(5);
        QCOMPARE(window->label_estimated->text(), before);

        // A factor of four makes the change large enough to show in the label, where the size is
        // rounded text and a small step could vanish.
        window->spin_video_bitrate->setValue(window->spin_video_bitrate->value() * 4);
        const QString bigger = window->label_estimated->text();
        QVERIFY(bigger != before);
        select_id(window->combo_video_codec, QStringLiteral("h265"));
        QVERIFY(window->label_estimated->text() != bigger);
        // This test never picks a container or an audio codec, so the expected call names the mp4
        // and aac that the window starts with.
        QCOMPARE(window->label_estimated->text(),
                 QStringLiteral("≈ ") +
                     VideoAnalyzer::format_size(VideoAnalyzer::estimate_output_size(
                         window->video_info, window->spin_video_bitrate->value(),
                         window->spin_audio_bitrate->value(), "mp4", "h265", "aac")));
    }
};

// Generates main() with the application object that the widgets need and runs the private slots.
// The moc include after it is required because the Q_OBJECT class is defined in a source file, not
// in a header.
QTEST_MAIN(TestUiOptions)
#include "test_ui_options.moc"
