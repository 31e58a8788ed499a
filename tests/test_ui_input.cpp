// Taking an input file and switching modes through the real window: every way a file is
// refused, a real clip and real pictures taken in, the output formats offered for a picture, and
// what a mode switch resets and remembers.

#include "file_faults.h"
#include "ui/compact_card.h"
#include "ui/drop_zone.h"
#include "window_harness.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>

#include <clocale>
#include <utility>

namespace {

// Gives back the path, or an empty string when the file cannot be opened or takes fewer bytes than
// asked. Callers check for the empty string, so a fixture that was not made stops the set-up
// instead of confusing a later test.
QString write_file(const QString& dir, const QString& name, const QByteArray& bytes) {
    const QString path = QDir(dir).filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        return {};
    }
    return path;
}

QString mode_text(const char* mode) {
    return QString::fromLatin1(mode);
}

// Goes through the combo box, so the window reacts as it does to a user. The mode is looked up by
// its stored id and not by its translated label. Entering the mode that is already current changes
// no index, so the combo box raises no signal and nothing is reset.
void enter_mode(WindowHarness& window, const QString& mode) {
    window->combo_mode->setCurrentIndex(window->combo_mode->findData(mode));
}

// The special files of the test folder, each with the extensions .mp4 and .png, and their kinds;
// only those this system has are made.
const std::pair<const char*, const char*> kSpecialFiles[] = {{"pipe", "fifo"},
                                                             {"linked pipe", "link to fifo"},
                                                             {"folder", "directory"},
                                                             {"zeros", "zero device"}};

// Lists the stored ids in display order, not the visible labels, so comparisons check both which
// formats are offered and their sequence.
QStringList item_ids(const QComboBox* combo) {
    QStringList ids;
    for (int index = 0; index < combo->count(); ++index) {
        ids << combo->itemData(index).toString();
    }
    return ids;
}

} // namespace

// Puts files into the real window and checks what it holds, shows and remembers afterwards.
// initTestCase() makes the clips, pictures and special files once in a shared temporary folder,
// and the tests then pick them by name. Each test builds its own window, so settings and input do
// not carry over from one to the next. Files go in through the drop signal, the file dialog or
// take_file(), and the results are read from the window's fields, the boxes recorded by the
// harness, the stored settings and the error log.
class TestUiInput : public QObject {
    Q_OBJECT

    QTemporaryDir files_;
    // Made once in initTestCase(), which runs before the data functions, so rows may use it too.
    // Many tests share this clip, so a test that needs an altered one makes its own, as the phone
    // clip does.
    QString clip_;

    QString path(const char* name) const { return files_.filePath(QString::fromLatin1(name)); }

private slots:
    void initTestCase() {
        VTQ_REQUIRE_FFMPEG();
        QVERIFY(files_.isValid());
        // The extension is in capitals on purpose: a clip named this way has to be taken in like
        // one ending in .mp4.
        clip_ = make_clip(files_.path(), QStringLiteral("CLIP.MP4"), {0.4, true, true});
        QVERIFY(!clip_.isEmpty());
        // Has sound but no picture. Its extension passes as a video, so the refusal has to come
        // from what the probe finds inside.
        QVERIFY(!make_clip(files_.path(), QStringLiteral("sound.mkv"),
                           {0.4, false, true, {}, 25, {QStringLiteral("-c:a"), "aac"}})
                     .isEmpty());
        // Both begin as ordinary clips and have their codec tags overwritten below, so everything
        // else in them stays valid.
        for (const char* name : {"odd_picture.mp4", "odd_sound.mp4"}) {
            QVERIFY(
                !make_clip(files_.path(), QString::fromLatin1(name), {0.4, true, true}).isEmpty());
        }
        // Tags no decoder knows, as files from other programs have them.
        QVERIFY(replace_in_file(path("odd_picture.mp4"), {{"avc1", "zzz1"}}));
        // The replacements are as long as the tags they replace, four bytes for four, so the sizes
        // and offsets inside the MP4 still hold. The sound needs two changes: esds holds the
        // description of the audio codec, and left intact it could still identify the AAC stream.
        QVERIFY(replace_in_file(path("odd_sound.mp4"), {{"mp4a", "zzz4"}, {"esds", "zzds"}}));
        QVERIFY(!write_plain_picture(files_.path(), QStringLiteral("photo.jpg"), "jpeg").isEmpty());
        // A PNG under a .jpg name, as bitmap.png below is a BMP under a .png name. They tell apart
        // what the window decides by extension and what it decides by content.
        QVERIFY(!write_plain_picture(files_.path(), QStringLiteral("pic.jpg"), "png").isEmpty());
        QVERIFY(!write_plain_picture(files_.path(), QStringLiteral("image.png"), "png").isEmpty());
        QVERIFY(
            !write_plain_picture(files_.path(), QStringLiteral("image.webp"), "webp").isEmpty());
        QVERIFY(!write_plain_picture(files_.path(), QStringLiteral("icon.ico"), "ico").isEmpty());
        QVERIFY(!write_plain_picture(files_.path(), QStringLiteral("bitmap.png"), "bmp").isEmpty());
        QVERIFY(!write_file(files_.path(), QStringLiteral("broken.png"), "not a picture at all")
                     .isEmpty());
        // Carries an accepted extension but no structure ffprobe could parse, so it gets past the
        // name check and fails in the probe.
        QVERIFY(!write_file(files_.path(), QStringLiteral("broken.mp4"), QByteArray(4096, 'x'))
                     .isEmpty());
        // These files have to exist although their names alone get them refused: a path with
        // nothing behind it is answered differently, with the file_not_found warning.
        for (const char* name : {".mp4", "clip.", "movie.txt"}) {
            QVERIFY(!write_file(files_.path(), QString::fromLatin1(name), "x").isEmpty());
        }
        // Special files; device nodes only where the system lets us make them (root).
        for (const char* extension : {"mp4", "png"}) {
            for (const auto& [name, kind] : kSpecialFiles) {
                if (!system_has(kind))
                    continue;
                const QString file = QLatin1String(name) + QStringLiteral(".") + extension;
                const bool made = make_special(files_.filePath(file), kind);
                // A device node may fail to be made, and its rows are then skipped in
                // refused_inputs(). A pipe, a link or a folder that cannot be made fails the whole
                // set-up.
                QVERIFY2(made || QLatin1String(kind).endsWith(QLatin1String("device")),
                         qPrintable(file));
            }
        }
    }

    // ---- Refusals ----------------------------------------------------------------------------

    void refused_inputs_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("name"); // in the test folder; "" for an empty path
        QTest::addColumn<QString>("warning");
        QTest::addColumn<QString>("log"); // the start of the error-log line, if any
        // Turns plain literals into the four columns. Leaving out the last argument gives an empty
        // log, which the test reads as a demand that nothing at all is logged.
        const auto row = [](const char* tag, const char* mode, const char* name,
                            const char* warning, const char* log = "") {
            QTest::newRow(tag) << mode_text(mode) << QString::fromLatin1(name)
                               << QString::fromLatin1(warning) << QString::fromLatin1(log);
        };
        row("video: only a dot in front", "video", ".mp4", "unsupported_video_input");
        row("video: a dot at the end", "video", "clip.", "unsupported_video_input");
        row("video: another extension", "video", "movie.txt", "unsupported_video_input");
        row("video: an empty path", "video", "", "unsupported_video_input");
        row("video: ffprobe cannot read it", "video", "broken.mp4", "cause_damaged_source");
        row("video: sound alone", "video", "sound.mkv", "no_picture_in_file");
        row("video: a picture no decoder knows", "video", "odd_picture.mp4",
            "cannot_decode_picture");
        row("image: an empty path", "image", "", "unsupported_image_input");
        row("image: not a picture", "image", "broken.png", "image_metadata_error",
            "Image analysis failed for ");
        // A folder is taken as the files in it, and this one holds none.
        row("video: a folder named like a video", "video", "folder.mp4", "folder_without_videos");
        row("image: a folder named like a picture", "image", "folder.png",
            "folder_without_pictures");
        // The folders are left out because they have rows of their own just above, with other
        // warnings. The remaining kinds are tried once in each mode: as a video they end in a
        // probe failure, as a picture in a warning and a log line.
        for (const auto& [name, kind] : kSpecialFiles) {
            if (!system_has(kind) || QByteArray(kind) == "directory")
                continue;
            const QByteArray video = QByteArray("video: special file ") + name;
            row(video.constData(), "video", qPrintable(QString::fromLatin1(name) + ".mp4"),
                "cause_input_not_regular");
            const QByteArray image = QByteArray("image: special file ") + name;
            row(image.constData(), "image", qPrintable(QString::fromLatin1(name) + ".png"),
                "image_metadata_error", "Image analysis failed for ");
        }
    }
    // Takes a good file first and then the bad one, so each row shows both that the refusal is
    // reported and that the earlier file, its details and its output formats are gone. The checks
    // on the labels and on Start would prove little on a window that had held nothing.
    void refused_inputs() {
        QFETCH(QString, mode);
        QFETCH(QString, name);
        QFETCH(QString, warning);
        QFETCH(QString, log);
        WindowHarness window;
        enter_mode(window, mode);
        // A file held before is let go by the refusal.
        take_file(window, mode == QLatin1String("video") ? clip_ : path("photo.jpg"));
        QVERIFY(window->btn_convert->isEnabled());
        window.dialogs->shown.clear();

        // An empty name must stay an empty path. Passed through filePath() it would become the
        // test folder itself, which is quite another input.
        const QString file = name.isEmpty() ? QString() : files_.filePath(name);
        // Set-up lets device nodes fail. Without this skip the window would report a missing file,
        // and the row would fail for the wrong reason.
        if (!file.isEmpty() && node_description(file) == QLatin1String("missing")) {
            QSKIP("this system does not let us make that kind of file (device nodes need root)");
        }
        // Opening a pipe for reading blocks until something opens it for writing. The watchdog has
        // to stand before the file is handed over, so that a window caught in such a wait shows up
        // as a failed check and not as a hanging test.
        const FifoWatchdog watchdog(file, 3000);
        take_file(window, file);
        QVERIFY2(!watchdog.fired(), "the window waited on a pipe");

        // A file ffprobe cannot read gets the one error box of a failure: the probe's failure,
        // then its cause; the others a warning.
        const bool probe_failure = warning.startsWith(QLatin1String("cause_"));
        QCOMPARE(window.dialogs->kinds(), QStringList{probe_failure ? "critical" : "warning"});
        QCOMPARE(window.dialogs->shown[0].title, window.text("error"));
        // ZZZ1 is the tag written into odd_picture.mp4 during set-up, shown in capitals. The other
        // warnings pass through the replacement unchanged.
        QCOMPARE(window.dialogs->shown[0].text,
                 probe_failure
                     ? window.text("probe_failed") + u'\n' + window.text(qPrintable(warning))
                     : window.text(qPrintable(warning)).replace("{codec}", "ZZZ1"));
        // The input and both kinds of details are checked together, since the file held before may
        // have been a clip or a picture, depending on the row.
        QVERIFY(!window->input_file);
        QVERIFY(!window->video_info);
        QVERIFY(!window->image_info);
        QVERIFY(window->info_group->isHidden());
        QVERIFY(window->label_duration->text().isEmpty());
        QVERIFY(window->label_image_format->text().isEmpty());
        QVERIFY(!window->btn_convert->isEnabled());
        // Nothing is taken: the card asks for a file again, without the refused name in bold.
        QCOMPARE(window->label_selected_file->text(),
                 window.text(mode == QLatin1String("image") ? "select_image_input_file"
                                                            : "select_input_file"));
        // In image mode the list of output formats came from the earlier photo, so it has to be
        // emptied and locked again, and the hint returns to its general wording.
        if (mode == QLatin1String("image")) {
            QCOMPARE(window->combo_image_format->count(), 0);
            QVERIFY(!window->combo_image_format->isEnabled());
            QCOMPARE(window->label_image_hint->text(), window.text("image_output_hint"));
        }
        const QString logged = window.error_log();
        if (log.isEmpty()) {
            QVERIFY(logged.isEmpty());
        } else {
            // The expected piece runs from the bracket that closes the front of the line through
            // the path to the colon, so it also fixes the order: first the message, then the file,
            // then the reason.
            QVERIFY2(logged.contains(QStringLiteral("] ") + log + file + QStringLiteral(": ")),
                     qPrintable(logged));
            // The line names the file once: the reason that follows leaves it out.
            QCOMPARE(logged.count(file), 1);
        }
    }

    // The counterpart of the refusals above: a path with nothing behind it does not let go of the
    // clip already held. The label and the estimate are noted beforehand so that they can be
    // compared unchanged.
    void a_path_where_nothing_exists_changes_nothing() {
        WindowHarness window;
        take_file(window, clip_);
        const QString label = window->label_selected_file->text();
        const QString estimate = window->label_estimated->text();
        window.dialogs->shown.clear();

        take_file(window, path("gone.mp4"));

        // A single box is expected, so the missing file has to be noticed before a probe is
        // started; a failed probe would have shown an error box instead.
        QCOMPARE(window.dialogs->kinds(), QStringList{"warning"});
        QCOMPARE(window.dialogs->shown[0].text, window.text("file_not_found"));
        QCOMPARE(window->input_file, std::optional<QString>(QDir::toNativeSeparators(clip_)));
        QVERIFY(window->video_info);
        QCOMPARE(window->label_selected_file->text(), label);
        QCOMPARE(window->label_estimated->text(), estimate);
        QVERIFY(!window->info_group->isHidden());
        QVERIFY(window->btn_convert->isEnabled());
    }

    // The label shows rich text, with the name set in bold, so characters that mean something
    // there have to be escaped. Otherwise part of the name would vanish as formatting instead of
    // being shown.
    void a_name_that_looks_like_markup_is_shown_as_written() {
        WindowHarness window;
#ifdef Q_OS_WIN
        // Windows names cannot hold "<" or ">"; an entity in the name shows as written too.
        const QString name = QStringLiteral("a&lt;i&gt;b&c.png");
        // The ampersand of each entity in the name is escaped once more, so the label displays the
        // entity's own letters and not the character it stands for.
        const QString shown = QStringLiteral("<b>a&amp;lt;i&amp;gt;b&amp;c.png</b>");
#else
        const QString name = QStringLiteral("a<i>b&c.png");
        const QString shown = QStringLiteral("<b>a&lt;i&gt;b&amp;c.png</b>");
#endif
        enter_mode(window, mode_text("image"));
        take_file(window, write_plain_picture(files_.path(), name, "png"));
        QCOMPARE(window->label_selected_file->text(), shown);
    }

    // A picture dropped in video mode, or a video in image mode, is taken in its own mode, with
    // a note under its name.
    void a_file_of_the_other_mode_switches_to_it_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("taken_in");
        QTest::newRow("a picture in video mode") << mode_text("video") << "photo.jpg"
                                                 << "image";
        QTest::newRow("a video in image mode") << mode_text("image") << "CLIP.MP4"
                                               << "video";
    }
    void a_file_of_the_other_mode_switches_to_it() {
        QFETCH(QString, mode);
        QFETCH(QString, name);
        QFETCH(QString, taken_in);
        WindowHarness window;
        enter_mode(window, mode);
        take_file(window, files_.filePath(name));
        QCOMPARE(window->combo_mode->currentData().toString(), taken_in);
        // Page 0 of the stack belongs to video and page 1 to pictures, so the visible page is
        // checked along with the combo box.
        QCOMPARE(window->mode_stack->currentIndex(), taken_in == QLatin1String("image") ? 1 : 0);
        QVERIFY(window.dialogs->shown.isEmpty());
        QCOMPARE(window->input_file,
                 std::optional<QString>(QDir::toNativeSeparators(files_.filePath(name))));
        QVERIFY(taken_in == QLatin1String("image") ? window->image_info.has_value()
                                                   : window->video_info.has_value());
        // The key is put together from the mode the file was taken in, for example
        // "switched_to_image_mode". The note is escaped because it stands inside rich text; the
        // two file names used here hold nothing that would need it.
        QCOMPARE(window->label_selected_file->text(),
                 QStringLiteral("<b>") + name + QStringLiteral("</b><br><small>") +
                     window.text(qPrintable("switched_to_" + taken_in + "_mode")).toHtmlEscaped() +
                     QStringLiteral("</small>"));
        QVERIFY(window->btn_convert->isEnabled());
    }

    // ---- A video taken in --------------------------------------------------------------------

    void a_dropped_clip_shows_its_information_and_an_estimate() {
        WindowHarness window;
        // Raises the signal directly instead of calling take_file(), because the checks that
        // follow need to see the window while the probe is still under way.
        window->drop_zone->file_dropped(clip_); // as a drop delivers it
        // ffprobe reads the file off the interface thread; meanwhile the card and the zone say so.
        QVERIFY(window->_is_probing());
        // The event loop does not run between the drop and these checks, so a result delivered
        // through it cannot slip in first, however fast ffprobe is.
        QCOMPARE(window->drop_zone->subtitle_label->text(), window.text("reading_file"));
        QCOMPARE(window->drop_zone->cursor().shape(), Qt::BusyCursor);
        QVERIFY(!window->info_group->isHidden());
        QCOMPARE(window->label_duration->text(), window.text("reading_file"));
        QVERIFY(!window->btn_convert->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!window->_is_probing(), 30000); // through the event loop
        QCOMPARE(window->drop_zone->subtitle_label->text(), window.text("drop_video_prompt"));
        QCOMPARE(window->drop_zone->cursor().shape(), Qt::PointingHandCursor);
        QVERIFY(window.dialogs->shown.isEmpty());
        QCOMPARE(window->input_file, std::optional<QString>(QDir::toNativeSeparators(clip_)));
        QCOMPARE(window->label_selected_file->text(), QStringLiteral("<b>CLIP.MP4</b>"));
        QVERIFY(!window->info_group->isHidden());
        QCOMPARE(window->info_stack->currentIndex(), 0);
        // The clip lasts 0.4 seconds and the display counts whole seconds, so a correct duration
        // reads as zero here.
        QCOMPARE(window->label_duration->text(), QStringLiteral("00:00:00"));
        QCOMPARE(window->label_resolution->text(), QStringLiteral("320x240 @ 25.0fps"));
        QCOMPARE(window->label_codec->text(), QStringLiteral("H264"));
        QCOMPARE(window->label_bitrate->text(),
                 VideoAnalyzer::format_bitrate(window->video_info->bitrate));
        QCOMPARE(window->label_size->text(), VideoAnalyzer::format_size(QFileInfo(clip_).size()));
        // The balanced preset is applied to the probed clip, and the estimate follows it.
        const QualityPresets presets = VideoAnalyzer::suggest_quality_presets(window->video_info);
        // Confirms which preset sits at index 1 before its numbers are used, so a changed order
        // fails here with a clear message and not in the bitrate comparison.
        QCOMPARE(presets[1].first, QStringLiteral("balanced"));
        // The window is expected to show no less than 150: a preset of 120 would appear as 150,
        // while one of 400 would stay 400.
        QCOMPARE(window->spin_video_bitrate->value(),
                 std::max(presets[1].second.video_bitrate, 150));
        // Computed from the values now in the spin boxes, after the preset has been applied. The
        // last three arguments are the container and codecs the window is expected to start with,
        // so a change of those defaults shows up here as well.
        QCOMPARE(window->label_estimated->text(),
                 QStringLiteral("≈ ") +
                     VideoAnalyzer::format_size(VideoAnalyzer::estimate_output_size(
                         window->video_info, window->spin_video_bitrate->value(),
                         window->spin_audio_bitrate->value(), "mp4", "h264", "aac")));
        QVERIFY(!window->label_estimated->text().isEmpty());
        QVERIFY(window->btn_convert->isEnabled());
    }

    // The window's language words the numbers, whatever the system locale says.
    void the_clip_is_worded_in_the_window_language_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QByteArray>("system_locale");
        QTest::addColumn<QString>("picture");
        QTest::addColumn<QString>("size");    // pattern of the original size
        QTest::addColumn<QString>("bitrate"); // pattern of the bitrate
        // Each row sets the window's language against the system's, so a number worded by the
        // wrong one shows a comma where a point is due, or the reverse. The patterns leave the
        // digits open, since the exact size depends on the encoder.
        QTest::newRow("French window, English system")
            << "fr" << QByteArray("C.UTF-8") << "320x240 @ 25,0 i/s"
            << R"(^\d+,\d\d Ko$)"
            << R"(^\d+ kbps$)";
        QTest::newRow("English window, French system")
            << "en" << QByteArray("fr_FR.UTF-8") << "320x240 @ 25.0fps"
            << R"(^\d+\.\d\d KB$)"
            << R"(^\d+ kbps$)";
    }
    void the_clip_is_worded_in_the_window_language() {
        QFETCH(QString, language);
        QFETCH(QByteArray, system_locale);
        QFETCH(QString, picture);
        QFETCH(QString, size);
        QFETCH(QString, bitrate);
        // Copied into a byte array because setlocale() returns a pointer to storage that a later
        // call may overwrite, and the next line makes such a call.
        const QByteArray previous = std::setlocale(LC_ALL, nullptr);
        // A null result means the locale is not installed, and the current one is then unchanged.
        // The test can leave here without restoring anything.
        if (!std::setlocale(LC_ALL, system_locale.constData()))
            QSKIP("the locale is not installed (scripts/install-deps.sh adds fr_FR.UTF-8)");
        // Sets Qt's own default alongside the C library's, since the two are independent. The
        // first five characters drop the encoding: "fr_FR.UTF-8" becomes "fr_FR".
        QLocale::setDefault(QLocale(QString::fromLatin1(system_locale.left(5))));
        // Both locales belong to the whole process. The guard puts them back even when a failed
        // check returns early, so that later tests do not run under the wrong one.
        const auto restore = qScopeGuard([&] {
            std::setlocale(LC_ALL, previous.constData());
            QLocale::setDefault(QLocale::c());
        });
        WindowHarness window(Adapter::None, [&](SettingsManager& stored) {
            stored.set(QStringLiteral("language"), language.toStdString());
        });
        take_file(window, clip_);
        QCOMPARE(window->label_resolution->text(), picture);
        const auto matches = [](const QLabel* label, const QString& pattern) {
            return QRegularExpression(pattern).match(label->text()).hasMatch();
        };
        QVERIFY2(matches(window->label_size, size), qPrintable(window->label_size->text()));
        QVERIFY2(matches(window->label_bitrate, bitrate),
                 qPrintable(window->label_bitrate->text()));
        // Draws the unit from the size pattern: the part after the last space is "Ko$", and
        // dropping its final character leaves "Ko". The estimate must use the same unit, which
        // ties its wording to the window's language too.
        const QString unit = size.section(u' ', -1).chopped(1);
        QVERIFY2(window->label_estimated->text().contains(unit),
                 qPrintable(window->label_estimated->text()));
    }

    // The picture is stored as 320x180 with a quarter turn noted in the file, as phones record
    // upright clips. The window has to swap the two sides and show 180x320, the size a viewer
    // sees.
    void a_phone_clip_shows_its_upright_size() {
        ClipSpec phone{0.4, true, false};
        phone.size = QStringLiteral("320x180");
        const QString clip = make_clip(files_.path(), QStringLiteral("phone.mp4"), phone);
        QVERIFY(set_display_rotation(clip, -90));
        WindowHarness window;
        take_file(window, clip);
        QVERIFY(window.dialogs->shown.isEmpty());
        QCOMPARE(window->label_resolution->text(), QStringLiteral("180x320 @ 25.0fps"));
    }

    // Sound that cannot be decoded does not cost the user the clip, unlike a picture that cannot
    // be, which is refused above. The notice names what is left out, and the audio stream is
    // absent from the details held, so later steps treat the clip as silent.
    void a_clip_whose_sound_cannot_be_decoded_is_taken_with_a_notice() {
        WindowHarness window;
        take_file(window, path("odd_sound.mp4"));
        QCOMPARE(window.dialogs->kinds(), QStringList{"information"});
        QCOMPARE(
            window.dialogs->shown[0].text,
            window.text("streams_left_out").replace("{streams}", window.text("stream_kind_audio")));
        // Checks the details before looking into them; the next line reads through video_info and
        // relies on this one having passed.
        QVERIFY(window->video_info && window->video_info->video_stream);
        QVERIFY(!window->video_info->audio_stream);
        QVERIFY(window->btn_convert->isEnabled());
    }

    void the_open_file_dialog_passes_its_choice_on_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("choice"); // empty: cancelled
        QTest::addColumn<QString>("filter");
        QTest::newRow("video") << mode_text("video") << clip_
                               << "Video Files (*.mp4 *.mov *.avi *.mkv *.webm *.m4v *.flv *.wmv "
                                  "*.vob *.mpg *.mpeg *.ts *.m2ts *.mts *.3gp *.ogv *.asf);;All "
                                  "Files (*.*)";
        QTest::newRow("image") << mode_text("image") << path("photo.jpg")
                               << "Image Files (*.jpg *.jpeg *.png *.webp *.ico);;All Files (*.*)";
        QTest::newRow("cancelled")
            << mode_text("video") << QString()
            << "Video Files (*.mp4 *.mov *.avi *.mkv *.webm *.m4v *.flv *.wmv *.vob *.mpg *.mpeg "
               "*.ts *.m2ts *.mts *.3gp *.ogv *.asf);;All Files (*.*)";
    }
    void the_open_file_dialog_passes_its_choice_on() {
        QFETCH(QString, mode);
        QFETCH(QString, choice);
        QFETCH(QString, filter);
        WindowHarness window;
        enter_mode(window, mode);
        // Queued before the click, which opens the dialog and takes the reply at once. An empty
        // reply stands for a cancelled dialog, so the last two checks expect neither an input nor
        // a usable Start button.
        window.dialogs->path_replies.enqueue(choice);
        window->btn_select_file->click();
        // In the video row the click returns while the clip is still being probed, so the probe
        // has to be brought to its end before the input and the Start button are looked at.
        window->_finish_probe();
        QCOMPARE(window.dialogs->kinds(), QStringList{"open_file"});
        QCOMPARE(window.dialogs->shown[0].title, window.text("select_file"));
        // The recorded text has two parts joined by a bar, and the first is empty here; the second
        // must be the complete filter for the mode.
        QCOMPARE(window.dialogs->shown[0].text, QLatin1Char('|') + filter);
        QCOMPARE(window->input_file.has_value(), !choice.isEmpty());
        QCOMPARE(window->btn_convert->isEnabled(), !choice.isEmpty());
    }

    // ---- Pictures taken in -------------------------------------------------------------------

    void a_picture_offers_what_its_format_allows_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("remembered"); // stored last_image_format; empty for none
        QTest::addColumn<QString>("format");
        QTest::addColumn<QStringList>("offered");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("hint");
        // The order counts: the first entry is the one selected when nothing usable is remembered.
        // JPEG and PNG also offer their own format, in last place, while the WEBP and ICO rows
        // leave theirs out.
        const QStringList from_jpeg = {"png", "ico", "webp", "jpg"};
        const QStringList from_png = {"jpg", "ico", "webp", "png"};
        QTest::newRow("jpeg") << "photo.jpg"
                              << ""
                              << "JPEG" << from_jpeg << "png"
                              << "Available formats: PNG, ICO, WEBP, JPG";
        QTest::newRow("jpeg, ico remembered") << "photo.jpg"
                                              << "ico"
                                              << "JPEG" << from_jpeg << "ico"
                                              << "Available formats: PNG, ICO, WEBP, JPG";
        QTest::newRow("jpeg, jpg remembered") << "photo.jpg"
                                              << "jpg"
                                              << "JPEG" << from_jpeg << "jpg"
                                              << "Available formats: PNG, ICO, WEBP, JPG";
        QTest::newRow("a png named .jpg goes by its content")
            << "pic.jpg"
            << ""
            << "PNG" << from_png << "jpg"
            << "Available formats: JPG, ICO, WEBP, PNG";
        QTest::newRow("png") << "image.png"
                             << "ico"
                             << "PNG" << from_png << "ico"
                             << "Available formats: JPG, ICO, WEBP, PNG";
        QTest::newRow("webp") << "image.webp"
                              << "png"
                              << "WEBP" << QStringList{"jpg", "png", "ico"} << "png"
                              << "Available formats: JPG, PNG, ICO";
        // A remembered format helps only if it is on offer. Here webp is not, so the selection
        // falls back to the first entry, jpg.
        QTest::newRow("webp, webp remembered but not offered")
            << "image.webp"
            << "webp"
            << "WEBP" << QStringList{"jpg", "png", "ico"} << "jpg"
            << "Available formats: JPG, PNG, ICO";
        QTest::newRow("icon") << "icon.ico"
                              << ""
                              << "ICO" << QStringList{"png", "jpg", "webp"} << "png"
                              << "Available formats: PNG, JPG, WEBP";
    }
    void a_picture_offers_what_its_format_allows() {
        QFETCH(QString, name);
        QFETCH(QString, remembered);
        QFETCH(QString, format);
        QFETCH(QStringList, offered);
        QFETCH(QString, selected);
        QFETCH(QString, hint);
        // Written to the settings before the window is built, so it starts in image mode with the
        // remembered format already known, as after an earlier session.
        WindowHarness window(Adapter::None, [&](SettingsManager& settings) {
            settings.set(QStringLiteral("conversion_mode"), "image");
            if (!remembered.isEmpty()) {
                settings.set(QStringLiteral("last_image_format"), remembered.toStdString());
            }
        });
        // Read after the window is built and before the picture goes in, so the later comparison
        // isolates what taking a picture in does to the stored value.
        const SettingsManager::Json stored_before = window.stored("last_image_format");

        take_file(window, files_.filePath(name));

        QVERIFY(window.dialogs->shown.isEmpty());
        QVERIFY(!window->info_group->isHidden());
        QCOMPARE(window->info_stack->currentIndex(), 1);
        QCOMPARE(window->label_image_format->text(), format);
        QCOMPARE(window->label_image_dimensions->text(), QStringLiteral("40x30"));
        QCOMPARE(window->label_image_size->text(),
                 VideoAnalyzer::format_size(QFileInfo(files_.filePath(name)).size()));
        QCOMPARE(item_ids(window->combo_image_format), offered);
        QCOMPARE(window->combo_image_format->currentData().toString(), selected);
        QVERIFY(window->combo_image_format->isEnabled());
        QCOMPARE(window->label_image_hint->text(), hint);
        QVERIFY(window->btn_convert->isEnabled());
        // Offering a format is not choosing it: nothing is remembered until the user picks.
        QVERIFY(window.stored("last_image_format") == stored_before);
        // Picks the last entry, which for a JPEG is item 3, "jpg". Where that entry is already
        // selected, as in the row that remembers jpg, no change is signalled, but the stored value
        // is the expected one anyway.
        window->combo_image_format->setCurrentIndex(offered.size() - 1);
        if (offered.size() > 1) {
            QVERIFY(window.stored("last_image_format") == offered.last().toStdString());
        }
    }

    // A bitmap named .png is taken in by its name but has no output by its content.
    void a_picture_of_another_format_is_held_without_an_output() {
        WindowHarness window(Adapter::None, [](SettingsManager& settings) {
            settings.set(QStringLiteral("conversion_mode"), "image");
        });
        take_file(window, path("bitmap.png"));
        QCOMPARE(window.dialogs->kinds(), QStringList{"warning"});
        QCOMPARE(window.dialogs->shown[0].text, window.text("image_conversion_not_available"));
        // The file stays held and its details are shown, unlike a refused input. What is missing
        // is an output format, and that alone keeps Start disabled.
        QCOMPARE(window->input_file,
                 std::optional<QString>(QDir::toNativeSeparators(path("bitmap.png"))));
        QVERIFY(window->image_info);
        QCOMPARE(window->label_image_format->text(), QStringLiteral("BMP"));
        QVERIFY(!window->info_group->isHidden());
        QCOMPARE(window->combo_image_format->count(), 0);
        QVERIFY(!window->combo_image_format->isEnabled());
        QCOMPARE(window->label_image_hint->text(), window.text("image_output_hint"));
        QVERIFY(!window->btn_convert->isEnabled());
    }

    // A stacked widget normally asks for the room of its largest page. This checks that the image
    // pages of both stacks, the controls and the information, are given their own smaller height.
    void a_short_page_takes_only_its_own_height() {
        WindowHarness window(Adapter::None, [](SettingsManager& settings) {
            settings.set(QStringLiteral("conversion_mode"), "image");
        });
        window->show();
        take_file(window, path("photo.jpg"));
        // Applies the pending layout at once; the event pass after it delivers the resizes that
        // result. Without the two, the heights below could still be those from before the picture
        // was taken in.
        window->centralWidget()->layout()->activate();
        QCoreApplication::processEvents();
        // Neither the taller video page nor the column's spare height spreads the image pages:
        // the page is as high as its wrapped hint needs at the width it has.
        const auto own_height = [&] {
            const QWidget* page = window->image_controls;
            return page->hasHeightForWidth() ? page->heightForWidth(window->mode_stack->width())
                                             : page->sizeHint().height();
        };
#ifdef Q_OS_WIN
        // With Wine's larger fonts the window first widens to its minimum width; the wrapped
        // rows then take a few more layout passes to settle.
        QTRY_COMPARE(window->mode_stack->height(), own_height());
#else
        QCOMPARE(window->mode_stack->height(), own_height());
#endif
        // Widget 0 is the video page. A stack still sized for its tallest page would be at least
        // as high as that page's hint, so the comparison is strict.
        QVERIFY(window->info_stack->height() < window->info_stack->widget(0)->sizeHint().height());
    }

    // ---- Modes -------------------------------------------------------------------------------

    void switching_modes_clears_the_input_and_parks_the_gpu_box_data() {
        QTest::addColumn<Adapter>("adapter");
        QTest::addColumn<bool>("gpu_before"); // the box as the user left it in video mode
        QTest::newRow("nvidia, gpu on") << Adapter::Nvidia << true;
        QTest::newRow("nvidia, gpu off") << Adapter::Nvidia << false;
        QTest::newRow("no adapter") << Adapter::None << false;
    }
    // Makes the round trip from video to image and back with a file held each way. Image mode must
    // clear the input and show the GPU box unticked and disabled; video mode must bring the box
    // back as the user left it. Without an adapter there is nothing to bring back, and the stored
    // preference must stay untouched.
    void switching_modes_clears_the_input_and_parks_the_gpu_box() {
        QFETCH(Adapter, adapter);
        QFETCH(bool, gpu_before);
        WindowHarness window(adapter);
        if (window->check_use_gpu->isChecked() != gpu_before) {
            window->check_use_gpu->click(); // the user's own choice, stored
        }
        take_file(window, clip_);
        // Shown by hand, as if a run had just ended, so that the switch has something to hide.
        window->progress_group->show();
        // Tells whether a switch writes the preference: a value the window never writes itself.
        window.settings().set(QStringLiteral("use_gpu"), "untouched");

        enter_mode(window, QStringLiteral("image"));
        QVERIFY(window.stored("conversion_mode") == "image");
        QCOMPARE(window->mode_stack->currentIndex(), 1);
        QVERIFY(!window->input_file && !window->video_info);
        QVERIFY(window->info_group->isHidden());
        QVERIFY(window->label_duration->text().isEmpty());
        QCOMPARE(window->label_selected_file->text(), window.text("select_image_input_file"));
        QCOMPARE(window->drop_zone->title_label->text(), window.text("select_image_file"));
        QCOMPARE(window->drop_zone->subtitle_label->text(), window.text("drop_image_prompt"));
        QVERIFY(window->progress_group->isHidden());
        // No picture has been taken in yet, so there is no format to offer: the list must be empty
        // and locked right after the switch.
        QCOMPARE(window->combo_image_format->count(), 0);
        QVERIFY(!window->combo_image_format->isEnabled());
        QVERIFY(!window->check_use_gpu->isChecked());
        QVERIFY(!window->check_use_gpu->isEnabled());
        QVERIFY(!window->btn_convert->isEnabled());

        // Gives the switch back to video mode a picture to let go of; on an empty window the
        // checks on input_file and image_info would pass regardless.
        take_file(window, path("photo.jpg"));
        enter_mode(window, QStringLiteral("video"));
        QVERIFY(window.stored("conversion_mode") == "video");
        QCOMPARE(window->mode_stack->currentIndex(), 0);
        QVERIFY(!window->input_file && !window->image_info);
        QVERIFY(window->info_group->isHidden());
        QCOMPARE(window->label_selected_file->text(), window.text("select_input_file"));
        QCOMPARE(window->drop_zone->title_label->text(), window.text("select_video_file"));
        QVERIFY(window->progress_group->isHidden()); // not shown again
        const bool available = adapter != Adapter::None;
        QCOMPARE(window->check_use_gpu->isEnabled(), available);
        QCOMPARE(window->check_use_gpu->isChecked(), gpu_before);
        // With an adapter the marker must have been replaced by the user's own choice, true or
        // false according to the row. With none it must still read "untouched", which shows that
        // the round trip wrote nothing. Both branches are wrapped in Json to give the conditional
        // one type.
        QVERIFY(window.stored("use_gpu") == (available ? SettingsManager::Json(gpu_before)
                                                       : SettingsManager::Json("untouched")));
        QVERIFY(!window->btn_convert->isEnabled());
        QVERIFY(window.dialogs->shown.isEmpty());
    }

    // The box can be held off for two reasons at once, the codec and the mode. Returning to video
    // mode lifts just the second, so the box must stay off until a codec with a hardware encoder
    // is chosen, and then come back ticked without the user touching it.
    void image_mode_remembers_a_gpu_box_held_off_by_the_codec() {
        WindowHarness window(Adapter::Nvidia);
        window->combo_video_codec->setCurrentIndex(
            window->combo_video_codec->findData(QStringLiteral("mpeg4")));
        QVERIFY(!window->check_use_gpu->isChecked());
        enter_mode(window, QStringLiteral("image"));
        enter_mode(window, QStringLiteral("video"));
        // MPEG-4 still has no hardware encoder: the box says so, as it did before the switch,
        // and the user's preference survives the program's holding it off.
        QVERIFY(!window->check_use_gpu->isChecked());
        QVERIFY(!window->check_use_gpu->isEnabled());
        // Read while the box is unticked, which shows that the stored preference and the visible
        // tick are kept apart.
        QVERIFY(window.stored("use_gpu") == true);
        window->combo_video_codec->setCurrentIndex(
            window->combo_video_codec->findData(QStringLiteral("h264")));
        QVERIFY(window->check_use_gpu->isChecked());
        QVERIFY(window->check_use_gpu->isEnabled());
    }

    // Image mode is reached here from the stored settings and not by a switch, so the start itself
    // has to leave the window in the same state: an empty, locked format list, the general hint
    // and a disabled GPU box.
    void starting_in_image_mode() {
        WindowHarness window(Adapter::Nvidia, [](SettingsManager& settings) {
            settings.set(QStringLiteral("conversion_mode"), "image");
        });
        QCOMPARE(window->combo_mode->currentData().toString(), QStringLiteral("image"));
        QCOMPARE(window->mode_stack->currentIndex(), 1);
        QCOMPARE(window->combo_image_format->count(), 0);
        QVERIFY(!window->combo_image_format->isEnabled());
        QCOMPARE(window->label_image_hint->text(), window.text("image_output_hint"));
        QVERIFY(!window->check_use_gpu->isEnabled());
        QVERIFY(window.dialogs->shown.isEmpty());
        // Video mode brings back the preference stored before the start.
        enter_mode(window, QStringLiteral("video"));
        // The box was disabled from the start, so its tick has to come from the stored preference;
        // a start in image mode that saved the parked state would leave it off here.
        QVERIFY(window->check_use_gpu->isChecked());
    }
};

QTEST_MAIN(TestUiInput)
#include "test_ui_input.moc"
