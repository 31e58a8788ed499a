/*
 * Builds the main window under many stored settings, resource files and adapter lists, and checks
 * what it shows, stores and logs. Each test makes a WindowWorld of its own, puts settings and
 * resources into it first and asks it for the window last, because the window takes its first
 * state from them while it is built. The world is declared before the window and therefore
 * outlives it. Dialogs the window asks for are recorded in the world's list, where a test can read
 * them; only the test of the button widths opens a real message box. Changes of font, layout and
 * focus go through the event loop, so some checks wait or retry.
 */
#include "core/process_runner.h"
#include "core/settings.h"
#include "stdout_capture.h"
#include "ui/compact_card.h"
#include "ui/dialogs.h"
#include "ui/drop_zone.h"
#include "ui/main_window.h"
#include "ui/wheel_guard.h"
#include "window_harness.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWheelEvent>

#include <memory>

class TestUiWindowConstruction : public QObject {
    Q_OBJECT

private slots:
    // No settings are written first, so these are the values a new user meets.
    void first_start_defaults() {
        WindowWorld world;
        world.install_resource(QStringLiteral("styles/dark.qss"));
        const auto window = world.window();
        MainWindow& w = *window;

        QCOMPARE(w.width(), 1000); // its height is the contents' (first_size_fits_the_cards)
        QCOMPARE(w.windowTitle(), QStringLiteral("Vantorq Video Converter"));
        QCOMPARE(w.combo_mode->currentData().toString(), QStringLiteral("video"));
        QCOMPARE(w.mode_stack->currentIndex(), 0);
        QCOMPARE(w.combo_theme->currentData().toString(), QStringLiteral("dark"));
        QCOMPARE(w.combo_language->currentData().toString(), QStringLiteral("auto"));
        QFile dark(world.root() + QStringLiteral("/resources/styles/dark.qss"));
        QVERIFY(dark.open(QIODevice::ReadOnly));
        // The sheet reaches the window exactly as the file holds it, with nothing added or
        // replaced.
        QCOMPARE(w.styleSheet(), QString::fromUtf8(dark.readAll()));

        QCOMPARE(w.combo_preset->currentIndex(), 1);
        QCOMPARE(w.combo_preset->count(), 6);
        QCOMPARE(w.combo_format->currentText(), QStringLiteral("mp4"));
        QCOMPARE(item_texts(w.combo_format), (QStringList{"mp4", "mov", "avi", "mkv", "webm"}));
        QCOMPARE(w.spin_video_bitrate->value(), 2500);
        QCOMPARE(w.spin_audio_bitrate->value(), 192);
        QCOMPARE(w.combo_resolution->currentData().toString(), QStringLiteral("auto"));
        QCOMPARE(w.combo_fps->currentText(), QStringLiteral("Auto"));
        QCOMPARE(item_texts(w.combo_fps), (QStringList{"Auto", "24", "25", "30", "50", "60"}));
        QCOMPARE(w.spin_custom_width->value(), 1920);
        QCOMPARE(w.spin_custom_height->value(), 1080);
        // The two size fields already hold 1920 and 1080, but stay out of sight because the
        // resolution is "auto".
        QVERIFY(w.custom_resolution_widget->isHidden());
        QVERIFY(w.label_output_folder->text().isEmpty());

        QVERIFY(!w.input_file.has_value());
        QVERIFY(!w.video_info.has_value());
        QVERIFY(!w.image_info.has_value());
        QVERIFY(w.current_worker.isNull());
        QVERIFY(w._format_change_feedback_enabled);
        QVERIFY(w.info_group->isHidden());
        QVERIFY(w.progress_group->isHidden());
        // With no input chosen the convert button can be seen but not pressed, while the stop
        // button is hidden altogether.
        QVERIFY(!w.btn_convert->isEnabled());
        QVERIFY(!w.btn_convert->isHidden());
        QVERIFY(w.btn_stop->isHidden());
        QCOMPARE(w.btn_convert->minimumHeight(), 36);
        QCOMPARE(w.btn_stop->minimumHeight(), 36);
        QCOMPARE(w.progress_bar->minimum(), 0);
        QCOMPARE(w.progress_bar->maximum(), 100);
        QVERIFY(w.dialogs != nullptr);
        QVERIFY(world.dialogs->shown.isEmpty());
    }

    // The lists come from the controller's tables, in their order, with ids as item data.
    void option_lists_follow_the_tables() {
        WindowWorld world;
        // Fixes the language because the item texts below are translated. The ids in the item data
        // do not depend on it.
        world.write_settings(R"({"language": "en"})");
        const auto window = world.window();
        MainWindow& w = *window;
        QStringList codec_ids;
        // Walks the table in its own order, so a combo box with the same ids in another order
        // fails as well.
        for (const auto& [id, name] : VideoConverter::VIDEO_CODECS) {
            codec_ids << id;
        }
        QCOMPARE(item_data(w.combo_video_codec), codec_ids);
        QCOMPARE(w.combo_video_codec->itemText(0), QStringLiteral("H.264 (AVC)"));
        QCOMPARE(w.combo_audio_codec->count(),
                 static_cast<int>(VideoConverter::AUDIO_CODECS.size()));
        QCOMPARE(w.combo_audio_codec->itemData(0).toString(), QStringLiteral("aac"));
        QCOMPARE(w.combo_resolution->count(), static_cast<int>(VideoConverter::RESOLUTIONS.size()));
        // Looks the item up by its id instead of a fixed position. A missing id gives -1, whose
        // text is empty, so the next line would fail.
        const int custom = w.combo_resolution->findData(QStringLiteral("custom"));
        QCOMPARE(w.combo_resolution->itemText(custom), QStringLiteral("Custom resolution"));
        QCOMPARE(w.combo_resolution->itemText(0), QStringLiteral("Auto (Original)"));
        QCOMPARE(item_data(w.combo_mode), (QStringList{"video", "image"}));
        // The languages are listed under their own names, so "Français" keeps its form in the
        // English window.
        QCOMPARE(item_texts(w.combo_language), (QStringList{"Auto", "Français", "English"}));
        QCOMPARE(item_data(w.combo_theme), (QStringList{"dark", "light"}));
        QCOMPARE(w.combo_preset->itemText(5), QStringLiteral("Custom"));
        QCOMPARE(w.spin_video_bitrate->minimum(), 150);
        QCOMPARE(w.spin_video_bitrate->maximum(), 50000);
        QCOMPARE(w.spin_video_bitrate->suffix(), QStringLiteral(" kbps"));
        QCOMPARE(w.spin_audio_bitrate->minimum(), 48);
        QCOMPARE(w.spin_audio_bitrate->maximum(), 512);
        QCOMPARE(w.spin_custom_width->minimum(), 144);
        QCOMPARE(w.spin_custom_height->maximum(), 8192);
        QCOMPARE(w.spin_custom_width->suffix(), QStringLiteral(" px"));
        QCOMPARE(w.drop_zone->title_label->text(), QStringLiteral("Select a video"));
        QCOMPARE(w.drop_zone->subtitle_label->text(),
                 QStringLiteral("or drag and drop a video here"));
        QCOMPARE(w.label_selected_file->text(), QStringLiteral("Please select an input file"));
    }

    // Every combo box and spin box of the window ignores a wheel turn while it is closed or
    // unfocused; the two bitrate fields ignore it always.
    void every_choice_carries_the_wheel_guard() {
        WindowWorld world;
        const auto window = world.window();
        MainWindow& w = *window;
        const QList<QComboBox*> combos = w.findChildren<QComboBox*>();
        const QList<QSpinBox*> spins = w.findChildren<QSpinBox*>();
        // Guards against a search that finds too little: with no boxes found, both loops would
        // pass without testing anything. Adding a combo box or spin box to the window changes this
        // number.
        QCOMPARE(combos.size() + spins.size(), 14);
        for (QComboBox* combo : combos) {
            const int before = combo->currentIndex();
            // Turned towards the user, which would move a combo box to its next item. An upward
            // turn would prove nothing for a box that already stands on its first one.
            QWheelEvent wheel(QPointF(4, 4), QPointF(4, 4), QPoint(), QPoint(0, -120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(combo, &wheel);
            QCOMPARE(combo->currentIndex(), before);
        }
        for (QSpinBox* spin : spins) {
            const int before = spin->value();
            // Turned the other way from the combo boxes, so an unguarded spin box would go up. A
            // value at its minimum could not have moved with a downward turn.
            QWheelEvent wheel(QPointF(4, 4), QPointF(4, 4), QPoint(), QPoint(0, 120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(spin, &wheel);
            QCOMPARE(spin->value(), before);
        }
        for (QSpinBox* spin : {w.spin_video_bitrate, w.spin_audio_bitrate}) {
            QCOMPARE(spin->property("blockWheelAlways"), QVariant(true));
            QVERIFY(w._wheel_guard->_should_block_wheel_always(spin));
        }
        // The size fields follow the ordinary rule for spin boxes instead, and take the wheel once
        // they have the focus.
        QVERIFY(!w._wheel_guard->_should_block_wheel_always(w.spin_custom_width));
    }

    void application_font_reaches_the_widgets() {
        WindowWorld world;
        world.install_resource(QStringLiteral("styles/dark.qss"));
        const auto window = world.window();
        // Read after the window is built, because building the window is what sets the
        // application's font.
        const QFont font = QApplication::font();
        QCOMPARE(font.family(), QStringLiteral("Inter"));
        QCOMPARE(font.pointSize(), 9);
        QCOMPARE(font.hintingPreference(), QFont::PreferFullHinting);
        // The style strategy is a set of flags, so the one of interest is masked out and others
        // may be set beside it.
        QCOMPARE(font.styleStrategy() & QFont::PreferAntialias, QFont::PreferAntialias);
        // The checks above read the font that was asked for and hold on any machine. Those below
        // need the family itself, since Qt would otherwise put another in its place.
        if (!QFontDatabase::families().contains(QStringLiteral("Inter"))) {
            QSKIP("the Inter family is not installed");
        }
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // QFontInfo tells which font is really used, where QFont repeats the request. The window
        // is shown first so that the style sheet has been applied to its labels.
        QCOMPARE(QFontInfo(window->label_selected_file->font()).family(), QStringLiteral("Inter"));
        const QFont title = window->drop_zone->title_label->font();
        QCOMPARE(QFontInfo(title).family(), QStringLiteral("Inter"));
        // The title keeps its own size and weight, 11 points and bold, over the application's 9,
        // and takes just the family from it.
        QCOMPARE(title.pointSize(), 11);
        QVERIFY(title.bold());
    }

    // The first window leaves no large band empty below its cards, and an input's details and
    // a run's progress then appear without moving a column or resizing the window.
    void first_size_fits_the_cards() {
        WindowWorld world;
        world.install_resource(QStringLiteral("styles/dark.qss"));
        const auto window = world.window();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QWidget* central = window->centralWidget();
        // Looks at direct children only. A search through all levels would also return the cards
        // and labels inside the columns.
        const QWidgetList columns =
            central->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        QCOMPARE(columns.size(), 3);
        // Reads the positions anew at each call, so the same function serves before and after the
        // cards appear.
        const auto geometries = [&] {
            QList<QRect> rects;
            for (const QWidget* column : columns)
                rects << column->geometry();
            return rects;
        };
        // Size and columns are noted before the hidden cards come up, as the state they must not
        // disturb.
        const QSize first_size = window->size();
        const QList<QRect> first_columns = geometries();
        int tallest = 0;
        for (const QWidget* column : columns)
            tallest = std::max(tallest, column->sizeHint().height());
        // The tallest column's contents have to need more than two thirds of the height: in a
        // column of 600 pixels, more than 400. Multiplying both sides keeps the sum in whole
        // numbers.
        QVERIFY2(tallest * 3 > first_columns.first().height() * 2,
                 qPrintable(QStringLiteral("cards %1 px tall in %2 px")
                                .arg(tallest)
                                .arg(first_columns.first().height())));

        // Both cards are hidden in a new window and are shown here by hand, as they would be with
        // an input loaded and a run going.
        window->info_group->show();
        window->progress_group->show();
        window->label_progress_status->setText(QStringLiteral("Conversion en cours - 12.5x"));
        window->label_time_remaining->setText(QStringLiteral("Temps restant : 1h 23m"));
        // Layouts are worked out again through posted events, so the sizes below are read after
        // the event loop has had time to deliver them.
        QTest::qWait(50);
        QCOMPARE(window->size(), first_size);
        QCOMPARE(geometries(), first_columns);
        for (const QWidget* card : {static_cast<QWidget*>(window->info_group),
                                    static_cast<QWidget*>(window->progress_group)}) {
            // A card sits inside a column, so its corner is first carried over into the central
            // widget's coordinates. The card has to lie wholly inside, with nothing cut off at an
            // edge.
            const QRect in_window(card->mapTo(central, QPoint()), card->size());
            QVERIFY(central->rect().contains(in_window));
        }
    }

    void restores_a_bounded_size_data() {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QSize>("size");
        // Each side is raised to its own minimum: 800 becomes 1000 and 500 becomes 600.
        QTest::newRow("too small")
            << QByteArray(R"({"window_width": 800, "window_height": 500})") << QSize(1000, 600);
        QTest::newRow("large") << QByteArray(R"({"window_width": 1400, "window_height": 900})")
                               << QSize(1400, 900);
        // Values that are present but null lead to 1280 by 720. A first start differs, as its
        // width is 1000 and its height follows the contents.
        QTest::newRow("stored null")
            << QByteArray(R"({"window_width": null, "window_height": null})") << QSize(1280, 720);
        // Text and lists are handled like null, so a damaged settings file still gives a window of
        // a usable size.
        QTest::newRow("not integers")
            << QByteArray(R"({"window_width": "wide", "window_height": [1]})") << QSize(1280, 720);
    }
    void restores_a_bounded_size() {
        QFETCH(QByteArray, stored);
        QFETCH(QSize, size);
        WindowWorld world;
        world.write_settings(stored);
        QCOMPARE(world.window()->size(), size);
    }

    void closing_stores_a_bounded_size() {
        WindowWorld world;
        const auto window = world.window();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // Smaller than both stored minimums, so what is saved on closing shows whether the limits
        // are applied: 1000 by 600 instead of 900 by 550.
        window->resize(900, 550);
        // Wine's fonts make the window's minimum width larger than the stored one.
        if (window->width() > 1000)
            QSKIP("the window cannot be made narrower than 1000 pixels with these fonts");
        QVERIFY(window->close());
        QVERIFY(world.settings->get(QStringLiteral("window_width")) == SettingsManager::Json(1000));
        QVERIFY(world.settings->get(QStringLiteral("window_height")) == SettingsManager::Json(600));
    }

    void closing_while_minimised_keeps_the_stored_size() {
        WindowWorld world;
        world.write_settings(R"({"window_width": 1200, "window_height": 800})");
        const auto window = world.window();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        window->showMinimized();
        // The window system may take a moment to minimise the window. Closing it earlier would
        // test the ordinary case instead.
        QTRY_VERIFY(window->isMinimized());
        QVERIFY(window->close());
        // A second manager reads the settings afresh, so the check is on what was saved and not on
        // what the window's own manager still holds.
        SettingsManager reread;
        QVERIFY(reread.get(QStringLiteral("window_width")) == SettingsManager::Json(1200));
        QVERIFY(reread.get(QStringLiteral("window_height")) == SettingsManager::Json(800));
    }

    void picks_the_style_sheet_data() {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QStringList>("sheets"); // the theme files that exist
        QTest::addColumn<QString>("applied");    // the theme whose sheet is applied; "" for none
        QTest::newRow("light") << "light" << QStringList{"dark", "light"} << "light";
        QTest::newRow("light missing: dark") << "light" << QStringList{"dark"} << "dark";
        QTest::newRow("neither: no sheet") << "light" << QStringList{} << "";
        // The fallback goes one way: a missing light sheet is replaced by the dark one, but a
        // missing dark sheet is not replaced by the light one.
        QTest::newRow("dark missing: no sheet") << "dark" << QStringList{"light"} << "";
        QTest::newRow("unknown theme: dark") << "blue" << QStringList{"dark", "light"} << "dark";
        // From resources/styles the name climbs two folders to the world's root, where the test
        // puts an escape.qss. The dark sheet has to be applied instead of that file.
        QTest::newRow("path outside the folder: dark")
            << "../../escape" << QStringList{"dark", "light"} << "dark";
    }
    void picks_the_style_sheet() {
        QFETCH(QString, theme);
        QFETCH(QStringList, sheets);
        QFETCH(QString, applied);
        WindowWorld world;
        world.write_settings(QStringLiteral(R"({"theme": "%1"})").arg(theme).toUtf8());
        for (const QString& sheet : sheets) {
            // Each sheet carries its theme's name in a comment at the start, so comparing the
            // whole text tells which file was applied.
            world.write_resource(
                QStringLiteral("styles/%1.qss").arg(sheet),
                QStringLiteral("/* %1 */ QLabel { color: #123456; }").arg(sheet).toUtf8());
        }
        // The file that the escaping name would reach if it were followed.
        QFile escape(world.root() + QStringLiteral("/escape.qss"));
        QVERIFY(escape.open(QIODevice::WriteOnly));
        escape.write("QLabel { color: red; }");
        escape.close();
        const auto window = world.window();
        // An empty name in the table stands for a window without a style sheet. The last check
        // adds that this is accepted without a message to the user.
        const QString expected =
            applied.isEmpty() ? QString()
                              : QStringLiteral("/* %1 */ QLabel { color: #123456; }").arg(applied);
        QCOMPARE(window->styleSheet(), expected);
        QVERIFY(world.dialogs->shown.isEmpty());
    }

    // Under either sheet a box's buttons are as wide as their labels, the long French ones too.
    void box_buttons_keep_their_labels_data() {
        QTest::addColumn<QString>("theme");
        QTest::newRow("dark") << "dark";
        QTest::newRow("light") << "light";
    }
    void box_buttons_keep_their_labels() {
        QFETCH(QString, theme);
        WindowWorld world;
        // French is set because its labels are longer than the English ones and the first to be
        // cut off.
        world.write_settings(
            QStringLiteral(R"({"language": "fr", "theme": "%1"})").arg(theme).toUtf8());
        world.install_resource(QStringLiteral("styles/%1.qss").arg(theme));
        const auto window = world.window();
        QStringList squeezed;
        bool seen = false;
        // Set before the box is opened, since the call below returns only once the box is closed.
        // The timer fires within the box's own event loop, when its buttons have been laid out.
        QTimer::singleShot(100, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            // Without this mark, a box that did not open would leave the list of squeezed buttons
            // empty and the test would pass.
            seen = true;
            // A button narrower than its size hint has no room for its whole label. The labels are
            // gathered so that a failure names each of them.
            for (const QAbstractButton* button : box->buttons())
                if (button->width() < button->sizeHint().width())
                    squeezed << button->text();
            // Closes the box, which lets the waiting call return. The result does not matter here.
            box->done(0);
        });
        // Uses the real dialogs in place of the recording ones, because widths exist only for a
        // box on the screen. With the window as parent, the box also takes over its style sheet.
        QtDialogs().information_with_actions(
            window.get(), window->tr(QStringLiteral("success")),
            window->tr(QStringLiteral("conversion_complete")),
            {window->tr(QStringLiteral("open_folder")), window->tr(QStringLiteral("show_file"))});
        QVERIFY(seen);
        QVERIFY2(squeezed.isEmpty(), qPrintable(squeezed.join(", ")));
    }

    // The settings store, not the combo box, names the sheet; a new choice replaces the old
    // sheet at once, and one without a file removes it.
    void choosing_a_theme_applies_it() {
        WindowWorld world;
        world.write_settings(R"({"theme": "light"})");
        // Only the light sheet is written, so choosing the dark theme below finds no file.
        world.write_resource(QStringLiteral("styles/light.qss"), "QLabel { color: #101010; }");
        const auto window = world.window();
        QCOMPARE(window->styleSheet(), QStringLiteral("QLabel { color: #101010; }"));
        // The item is looked up by its id, and a change of index made in code sets off the same
        // signal as a choice by the user.
        window->combo_theme->setCurrentIndex(window->combo_theme->findData("dark"));
        QCOMPARE(stored_text(*world.settings, "theme"), QStringLiteral("dark"));
        // The choice has been stored although its sheet is missing, and the light sheet is gone
        // instead of staying under the wrong theme.
        QCOMPARE(window->styleSheet(), QString());
        window->combo_theme->setCurrentIndex(window->combo_theme->findData("light"));
        QCOMPARE(window->styleSheet(), QStringLiteral("QLabel { color: #101010; }"));
    }

    void unknown_stored_choices_leave_the_first_item_data() {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("theme");
        QTest::newRow("unknown texts")
            << QByteArray(R"({"language": "de", "theme": "blue"})") << "auto"
            << "dark";
        // A number and an object stand where texts belong. They have to be treated like unknown
        // names, not stop the window from being built.
        QTest::newRow("other kinds")
            << QByteArray(R"({"language": 3, "theme": {"a": 1}})") << "auto"
            << "dark";
        QTest::newRow("known") << QByteArray(R"({"language": "en", "theme": "light"})") << "en"
                               << "light";
    }
    void unknown_stored_choices_leave_the_first_item() {
        QFETCH(QByteArray, stored);
        QFETCH(QString, language);
        QFETCH(QString, theme);
        WindowWorld world;
        world.write_settings(stored);
        const auto window = world.window();
        QCOMPARE(window->combo_language->currentData().toString(), language);
        QCOMPARE(window->combo_theme->currentData().toString(), theme);
        SettingsManager reread; // nothing was stored over the unknown values
        QVERIFY(reread.get(QStringLiteral("language")) == world.settings->get("language"));
        QVERIFY(reread.get(QStringLiteral("theme")) == world.settings->get("theme"));
        // An unknown value is passed over quietly, without a message at the start.
        QVERIFY(world.dialogs->shown.isEmpty());
    }

    void choosing_a_language_waits_for_a_restart() {
        WindowWorld world;
        world.write_settings(R"({"language": "en"})");
        const auto window = world.window();
        // The new language is stored at once, but the texts already on the screen and the window's
        // translator go on in English, as the end of the test checks.
        window->combo_language->setCurrentIndex(window->combo_language->findData("fr"));
        QCOMPARE(stored_text(*world.settings, "language"), QStringLiteral("fr"));
        QCOMPARE(world.dialogs->kinds(), QStringList{"information"});
        QCOMPARE(world.dialogs->shown.at(0).title, QStringLiteral("Info"));
        // The message is given in both languages, so it can be read by someone who knows either
        // the old language or the new one.
        QCOMPARE(world.dialogs->shown.at(0).text,
                 QStringLiteral("Please restart the application for language changes to take "
                                "effect.\nVeuillez redémarrer l'application pour appliquer le "
                                "changement de langue."));
        QCOMPARE(window->btn_select_file->text(), QStringLiteral("Browse"));
        QCOMPARE(window->tr(QStringLiteral("browse")), QStringLiteral("Browse"));
    }

    void gpu_box_follows_the_adapter_data() {
        QTest::addColumn<QStringList>("adapters");
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<bool>("checked");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("gpu_label"); // empty: no "GPU: " label
        QTest::newRow("no adapter") << QStringList{} << QByteArray(R"({"language": "en"})") << false
                                    << false << "GPU not available"
                                    << "";
        // The stored wish for a GPU does not count without an adapter: the box is cleared and
        // cannot be ticked.
        QTest::newRow("no adapter, GPU wanted")
            << QStringList{} << QByteArray(R"({"language": "en", "use_gpu": true})") << false
            << false << "GPU not available"
            << "";
        // With an adapter and no stored choice, the GPU is used by default.
        QTest::newRow("adapter") << QStringList{kNvidia} << QByteArray(R"({"language": "en"})")
                                 << true << true << "GPU detected (Enabled)"
                                 << "GPU: " + kNvidia;
        // A stored refusal is kept, yet the box stays enabled so that the user can change it.
        QTest::newRow("adapter, GPU refused")
            << QStringList{kNvidia} << QByteArray(R"({"language": "en", "use_gpu": false})")
            << false << true << "GPU detected (Disabled)"
            << "GPU: " + kNvidia;
    }
    void gpu_box_follows_the_adapter() {
        QFETCH(QStringList, adapters);
        QFETCH(QByteArray, stored);
        QFETCH(bool, checked);
        QFETCH(bool, enabled);
        QFETCH(QString, text);
        QFETCH(QString, gpu_label);
        WindowWorld world;
        world.write_settings(stored);
        const auto window = world.window(adapters);
        QCOMPARE(window->check_use_gpu->isChecked(), checked);
        QCOMPARE(window->check_use_gpu->isEnabled(), enabled);
        QCOMPARE(window->check_use_gpu->text(), text);
        QStringList gpu_labels;
        // Finds the label by how its text begins. Gathering all matches also catches a second such
        // label, and a label that is there when no adapter exists.
        for (const QLabel* label : window->findChildren<QLabel*>()) {
            if (label->text().startsWith(QLatin1String("GPU: "))) {
                gpu_labels << label->text();
            }
        }
        QCOMPARE(gpu_labels, gpu_label.isEmpty() ? QStringList{} : QStringList{gpu_label});
    }

    void toggling_the_gpu_box_stores_the_choice() {
        WindowWorld world;
        world.write_settings(R"({"language": "en"})");
        const auto window = world.window({kNvidia});
        // click() acts like a mouse click: it toggles the box and sends its signals. The box
        // starts ticked, because an adapter is present and no choice is stored.
        window->check_use_gpu->click();
        QVERIFY(world.settings->get(QStringLiteral("use_gpu")) == SettingsManager::Json(false));
        // The window remembers the last choice beside the stored setting, and both have to change
        // together.
        QVERIFY(!window->_last_gpu_state);
        QCOMPARE(window->check_use_gpu->text(), QStringLiteral("GPU detected (Disabled)"));
        window->check_use_gpu->click();
        QVERIFY(world.settings->get(QStringLiteral("use_gpu")) == SettingsManager::Json(true));
        QCOMPARE(window->check_use_gpu->text(), QStringLiteral("GPU detected (Enabled)"));
    }

    // A short page of a stack keeps its own height instead of the tallest page's.
    void stacks_take_the_current_page_height() {
        WindowWorld world;
        world.install_resource(QStringLiteral("styles/dark.qss"));
        const auto window = world.window();
        // The info card is hidden in a new window and a hidden widget gets no height, so it is
        // shown before anything is measured.
        window->info_group->show();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // Both heights are taken on the first page, the one for video, and serve as the measure
        // for the shorter image pages.
        const int video_info_height = window->info_stack->height();
        const int video_page_height = window->mode_stack->height();
        window->info_stack->setCurrentIndex(1);
        window->mode_stack->setCurrentIndex(1);
        // A QStackedWidget normally asks for the height of its tallest page, and the image page
        // would then stay as high as the other. If the video page is 300 pixels high, this one has
        // to be below 200.
        QTRY_VERIFY(window->info_stack->height() < video_info_height * 2 / 3);
        QTRY_VERIFY(window->mode_stack->height() < video_page_height / 2);
        // Going back has to bring the first height again, so the smaller height belongs to the
        // page and does not stick to the stack.
        window->info_stack->setCurrentIndex(0);
        QTRY_COMPARE(window->info_stack->height(), video_info_height);
    }

    // Every row label ends with a colon and the bar with a percent sign, both of which French
    // sets off with a blank ("Langue :", "38 %").
    void punctuation_follows_the_language_data() {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("ending");
        QTest::addColumn<QString>("percent");
        // The pattern wants the colon right after a character that is not a blank, so "Language:"
        // matches and "Language :" does not.
        QTest::newRow("english") << QByteArray(R"({"language": "en"})") << R"([^ ]:$)"
                                 << "38%";
        // Here one blank has to stand between the last character and the colon. The character
        // before it may not be a blank, which rules out two in a row.
        QTest::newRow("french") << QByteArray(R"({"language": "fr"})") << R"([^ ] :$)"
                                << "38 %";
    }
    void punctuation_follows_the_language() {
        QFETCH(QByteArray, stored);
        QFETCH(QString, ending);
        QFETCH(QString, percent);
        WindowWorld world;
        world.write_settings(stored);
        const auto window = world.window();
        // Some labels may hold markup, and a closing tag after the colon would hide it from the
        // check on the text's end.
        const QRegularExpression tags(QStringLiteral("<[^>]*>"));
        int rows = 0;
        for (const QLabel* label : window->findChildren<QLabel*>()) {
            const QString text = label->text().remove(tags);
            if (!text.endsWith(u':'))
                continue;
            ++rows;
            QVERIFY2(QRegularExpression(ending).match(text).hasMatch(), qPrintable(text));
        }
        // The loop passes over labels without a colon, so this makes sure that enough rows were
        // really checked.
        QVERIFY2(rows >= 15, qPrintable(QString::number(rows))); // the option and info rows
        window->progress_bar->setValue(38);
        QCOMPARE(window->progress_bar->text(), percent);
    }

    // The row labels differ in width ("Duration:", "Current bitrate:"); the values still
    // start in one column on each page of the info card, in either language.
    void info_values_line_up_data() {
        QTest::addColumn<QByteArray>("stored");
        QTest::newRow("english") << QByteArray(R"({"language": "en"})");
        QTest::newRow("french") << QByteArray(R"({"language": "fr"})");
    }
    void info_values_line_up() {
        QFETCH(QByteArray, stored);
        WindowWorld world;
        world.write_settings(stored);
        world.install_resource(QStringLiteral("styles/dark.qss"));
        // As at a real start, the window's own font replaces another one: the labels are
        // measured in the font they end up with.
        QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 12));
        const auto window = world.window();
        window->info_group->show();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // Where the values start in their rows, and where the widest row label has them start
        // (the row's spacing is 8).
        using Starts = std::pair<QList<int>, QList<int>>;
        // Returns two lists to compare: the distinct positions where the given values start, and
        // the single position where they should. Values that line up leave just one position in
        // the set.
        const auto starts = [](std::initializer_list<QLabel*> values) {
            QSet<int> found;
            // The name column is at least 80 pixels wide, so with short names the values start at
            // 88.
            int widest = 80;
            for (const QLabel* value : values) {
                found.insert(value->x());
                // The name is the first item in the same row layout as its value, so it is reached
                // through the value's parent and needs no member of its own.
                const QWidget* name = value->parentWidget()->layout()->itemAt(0)->widget();
                widest = std::max(widest, name->sizeHint().width());
            }
            // If the widest name needs 95 pixels, the values should start at 95 + 8 = 103.
            return Starts(found.values(), {widest + 8});
        };
        // The second list has one entry, so two different starts make the lists unequal whatever
        // the positions are.
        const auto same = [](const Starts& starts) {
            return starts.first == starts.second;
        };
        // A function and not a stored result, because the retry below has to measure anew each
        // time until the layout has settled.
        const auto video_starts = [&] {
            return starts({window->label_duration, window->label_resolution, window->label_codec,
                           window->label_bitrate, window->label_size, window->label_estimated});
        };
        QTRY_VERIFY2(same(video_starts()), qPrintable(QTest::toString(video_starts().first)));
        // The image page gets its layout once it is the current page, so its rows are measured
        // after the switch.
        window->info_stack->setCurrentIndex(1);
        const auto image_starts = [&] {
            return starts({window->label_image_format, window->label_image_dimensions,
                           window->label_image_size, window->label_image_estimated});
        };
        QTRY_VERIFY2(same(image_starts()), qPrintable(QTest::toString(image_starts().first)));
    }

    void icons_come_from_the_resource_root_data() {
        QTest::addColumn<bool>("installed");
        QTest::newRow("installed") << true;
        QTest::newRow("missing") << false;
    }
    void icons_come_from_the_resource_root() {
        QFETCH(bool, installed);
        WindowWorld world;
        if (installed) {
            world.install_resource(QStringLiteral("icons/icon.ico"));
            world.install_resource(QStringLiteral("icons/upload.svg"));
        }
        // Without the files the window is still built. It then has no icon of its own, and the
        // zone hides its icon label.
        const auto window = world.window();
        QCOMPARE(!window->windowIcon().isNull(), installed);
        QCOMPARE(!window->drop_zone->icon_label->isHidden(), installed);
        if (installed) { // every size the file holds, as Qt itself reads them
            const QIcon file_icon(world.root() + QStringLiteral("/resources/icons/icon.ico"));
            QCOMPARE(window->windowIcon().availableSizes(), file_icon.availableSizes());
            // Fixes the number of sizes in the icon file itself. The line above would also hold if
            // both sides had lost some.
            QCOMPARE(window->windowIcon().availableSizes().size(), 6);
            for (const QSize& size : file_icon.availableSizes()) {
                // Brings both pictures to one pixel format, so that the comparison is about their
                // contents and not about how they are stored.
                const auto pixels = [size](const QIcon& icon) {
                    return icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
                };
                QCOMPARE(pixels(window->windowIcon()), pixels(file_icon));
            }
        }
    }

    void two_errors_in_one_second() {
        WindowWorld world;
        const auto window = world.window();
        const QString logs = world.root() + QStringLiteral("/logs");
        QCOMPARE(window->_log_file, logs + QStringLiteral("/conversion_errors.log"));
        // Building the window does not create the log folder. It appears with the first error that
        // is written.
        QVERIFY(!QFileInfo::exists(logs));
        // Both lines are written early in one second. A busy machine may still hold the test
        // past that second's end between them: then both go again, in a later second.
        QStringList console;
        for (int attempt = 1;; ++attempt) {
            // Waits for the first 300 milliseconds of a second. At 0.85 s, for example, it sleeps
            // in steps of 20 until the next second has begun, which leaves about 700 milliseconds
            // for the two lines.
            while (QDateTime::currentMSecsSinceEpoch() % 1000 > 300) {
                QThread::msleep(20);
            }
            // Noted before writing and compared afterwards: the same number means that both lines
            // were written within one second.
            const qint64 second = QDateTime::currentSecsSinceEpoch();
            // A new capture for each attempt, so the console text that is kept belongs to the last
            // attempt alone.
            StdoutCapture output;
            window->_log_error(QStringLiteral("Conversion échouée : first"));
            window->_log_error(QStringLiteral("second"));
            console = split_lines(output.take());
            // The fifth attempt is final even if the second has changed, so the loop ends on a
            // very slow machine too. The checks below then decide.
            if (QDateTime::currentSecsSinceEpoch() == second || attempt == 5)
                break;
            // Takes away the lines of the failed attempt. The log is appended to, so they would
            // otherwise be counted with the next ones.
            QVERIFY(QFile::remove(window->_log_file));
        }

        QFile log(window->_log_file);
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QStringList lines = split_lines(QString::fromUtf8(log.readAll()));
        QCOMPARE(lines.size(), 2);
        // The console shows the same lines as the file, time stamps included. The accented letter
        // in the first message also checks that both are written as UTF-8.
        QCOMPARE(console, lines);
        static const QRegularExpression format(
            QStringLiteral("^\\[(\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2})\\] (.*)$"));
        const QRegularExpressionMatch first = format.match(lines.at(0));
        const QRegularExpressionMatch second = format.match(lines.at(1));
        QVERIFY2(first.hasMatch(), qPrintable(lines.at(0)));
        QVERIFY2(second.hasMatch(), qPrintable(lines.at(1)));
        // Two errors in the same second keep a line each, under the same stamp, and neither
        // replaces the other.
        QCOMPARE(first.captured(1), second.captured(1));
        QCOMPARE(first.captured(2), QStringLiteral("Conversion échouée : first"));
        QCOMPARE(second.captured(2), QStringLiteral("second"));
        // The stamp is read back as local time and has to lie within five seconds of now, so a
        // stamp in UTC would fail wherever the two differ.
        const QDateTime stamp =
            QDateTime::fromString(first.captured(1), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        QVERIFY(qAbs(stamp.secsTo(QDateTime::currentDateTime())) < 5);
    }

    void appends_to_an_existing_log() {
        WindowWorld world;
        const auto window = world.window();
        // The folder has to be made by hand, since the window has not logged anything yet.
        QDir().mkpath(world.root() + QStringLiteral("/logs"));
        QFile existing(window->_log_file);
        QVERIFY(existing.open(QIODevice::WriteOnly));
        // The earlier line ends with a line feed, so the new one starts on a line of its own and
        // two lines are expected.
        existing.write("[2026-01-01 00:00:00] earlier\n");
        existing.close();
        // Catches the copy of the message that goes to the console. Its text is thrown away,
        // because this test is about the file.
        StdoutCapture output;
        window->_log_error(QStringLiteral("later"));
        output.take();
        // The same QFile is opened a second time, after the window has written, and so reads the
        // old line together with the new one.
        QVERIFY(existing.open(QIODevice::ReadOnly));
        const QStringList lines = split_lines(QString::fromUtf8(existing.readAll()));
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.at(0), QStringLiteral("[2026-01-01 00:00:00] earlier"));
        // The new line starts with the current time, which the test cannot know beforehand, so
        // only its end is compared.
        QVERIFY(lines.at(1).endsWith(QLatin1String("] later")));
    }
};

QTEST_MAIN(TestUiWindowConstruction)
#include "test_ui_window_construction.moc"
