// Running conversions from the window: real clips converted by the real ffmpeg, stopping,
// failing, closing during a run, and image conversions of real pictures.

#include "core/process_runner.h"
#include "scripted_dialogs.h"
#include "test_media.h"
#include "ui/compact_card.h"
#include "ui/drop_zone.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// A machine without a graphics adapter: the runs encode on the processor.
HardwareFacilities machine_without_adapter() {
    HardwareFacilities facilities = HardwareFacilities::system();
    facilities.list_adapters = [] {
        return platform::AdapterListing{};
    };
    return facilities;
}

// ffprobe's names of the codecs in a file, one per stream: "h264,aac".
QString stream_codecs(const QString& path) {
    const ProcessResult result =
        run_process(QStringLiteral("ffprobe"),
                    {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                     QStringLiteral("stream=codec_name"), QStringLiteral("-of"),
                     QStringLiteral("csv=p=0"), ffmpeg_file_argument(path)},
                    {30000, false});
    return split_lines(result.standard_output).join(u',');
}

QString write_picture(const QString& dir, const QString& name, const char* format) {
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(QColor(30, 120, 200));
    const QString path = QDir(dir).filePath(name);
    return image.save(path, format) ? path : QString();
}

} // namespace

class TestUiRun : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<SettingsManager> settings;
    ScriptedDialogs* dialogs = nullptr; // owned by the window
    std::unique_ptr<MainWindow> window;

    QString app_path() const { return dir->filePath(QStringLiteral("app")); }
    QString output_folder() const { return dir->filePath(QStringLiteral("out")); }
    QString log_text() const {
        QFile log(QDir(app_path()).filePath(QStringLiteral("logs/conversion_errors.log")));
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
    }
    QString text(const char* key) const { return window->tr(QString::fromLatin1(key)); }
    // A stored setting as JSON text: "1100", "\"/srv/media\"".
    QString stored(const char* key) const {
        return QString::fromStdString(settings->get(QString::fromLatin1(key)).dump());
    }

    void open_window(const QString& ffmpeg = QStringLiteral("ffmpeg")) {
        MainWindowServices services;
        services.hardware_facilities = machine_without_adapter();
        services.ffmpeg_path = ffmpeg;
        auto scripted = std::make_unique<ScriptedDialogs>();
        dialogs = scripted.get();
        services.dialogs = std::move(scripted);
        window = std::make_unique<MainWindow>(*settings, app_path(), std::move(services));
        window->show();
    }

    // A video taken by a drop, the output folder chosen in its dialog, the output format set;
    // the boxes of the set-up are forgotten.
    void prepare_video(const QString& clip, const QString& format) {
        emit window->drop_zone->file_dropped(clip);
        QVERIFY(window->video_info.has_value());
        dialogs->path_replies.enqueue(output_folder());
        window->btn_select_output->click();
        window->combo_format->setCurrentText(format);
        QCOMPARE(window->combo_format->currentText(), format);
        dialogs->shown.clear();
    }

    // Starts a long VP9 run (a slow encoder) and waits for its first progress report.
    void start_long_run() {
        ClipSpec spec;
        spec.seconds = 30;
        prepare_video(make_clip(dir->path(), QStringLiteral("long.mov"), spec),
                      QStringLiteral("webm"));
        window->btn_convert->click();
        QTRY_VERIFY_WITH_TIMEOUT(!window->label_time_remaining->text().isEmpty(), 20000);
        QVERIFY(window->converter.is_converting());
    }

    void verify_idle_controls() {
        QVERIFY(window->btn_convert->isVisible());
        QVERIFY(window->btn_stop->isHidden());
        QCOMPARE(window->progress_bar->value(), 0);
    }

private slots:
    void init() {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(QDir().mkpath(app_path()) && QDir().mkpath(output_folder()));
        settings = std::make_unique<SettingsManager>();
        settings->reset_to_defaults();
        open_window();
    }

    void cleanup() {
        window.reset();
        settings.reset();
        dir.reset();
        QCOMPARE(count_child_processes_named(QStringLiteral("ffmpeg")), 0);
    }

    void output_folder_dialog_starts_at_the_last_folder() {
        settings->set(QStringLiteral("last_output_folder"), "/srv/media");
        dialogs->path_replies.enqueue(output_folder());
        window->btn_select_output->click();
        QCOMPARE(dialogs->shown.last().kind, QStringLiteral("directory"));
        QCOMPARE(dialogs->shown.last().title, text("output_folder"));
        QCOMPARE(dialogs->shown.last().text, QStringLiteral("/srv/media"));
        QCOMPARE(window->label_output_folder->text(), output_folder());
        QCOMPARE(stored("last_output_folder"), u'"' + output_folder() + u'"');

        window->btn_select_output->click(); // cancelled: nothing changes
        QCOMPARE(window->label_output_folder->text(), output_folder());
    }

    void start_refused_without_input_or_folder_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("with_input");
        QTest::addColumn<QString>("warning");
        QTest::newRow("video, no input") << "video" << false << "select_input_file";
        QTest::newRow("image, no input") << "image" << false << "select_image_input_file";
        QTest::newRow("video, no folder") << "video" << true << "select_output_folder";
        QTest::newRow("image, no folder") << "image" << true << "select_output_folder";
    }
    void start_refused_without_input_or_folder() {
        QFETCH(QString, mode);
        QFETCH(bool, with_input);
        QFETCH(QString, warning);
        window->_set_mode(mode);
        window->label_output_folder->setText(with_input ? QString() : output_folder());
        if (with_input) {
            const QString input =
                mode == QLatin1String("image")
                    ? write_picture(dir->path(), QStringLiteral("photo.jpg"), "JPEG")
                    : make_clip(dir->path(), QStringLiteral("clip.mov"));
            emit window->drop_zone->file_dropped(input);
            QVERIFY(window->input_file.has_value());
        }
        dialogs->shown.clear();
        window->_start_conversion();
        QCOMPARE(dialogs->kinds(), QStringList{QStringLiteral("warning")});
        QCOMPARE(dialogs->shown[0].title, text("error"));
        QCOMPARE(dialogs->shown[0].text, window->tr(warning));
        QVERIFY(!window->converter.is_converting());
        QVERIFY(window->progress_group->isHidden());
        QVERIFY(log_text().isEmpty());
    }

    void dropped_clip_is_converted_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("codecs");
        QTest::newRow("mp4") << "mp4"
                             << "h264,aac";
        QTest::newRow("mkv") << "mkv"
                             << "h264,aac";
        QTest::newRow("webm") << "webm"
                              << "vp9,opus";
    }
    void dropped_clip_is_converted() {
        QFETCH(QString, format);
        QFETCH(QString, codecs);
        ClipSpec spec;
        spec.size = QStringLiteral("160x120");
        prepare_video(make_clip(dir->path(), QStringLiteral("clip.mov"), spec), format);

        window->btn_convert->click();
        QVERIFY(window->progress_group->isVisible());
        QVERIFY(window->btn_convert->isHidden());
        QVERIFY(window->btn_stop->isVisible());
        QCOMPARE(window->label_progress_status->text().left(text("converting").size()),
                 text("converting"));
        QVERIFY(window->current_worker);

        QTRY_VERIFY_WITH_TIMEOUT(!dialogs->shown.isEmpty(), 30000);
        const QString output = QDir::toNativeSeparators(
            QDir(output_folder()).filePath(QStringLiteral("clip_converted.") + format));
        QCOMPARE(dialogs->kinds(), QStringList{QStringLiteral("information")});
        QCOMPARE(dialogs->shown[0].title, text("success"));
        QCOMPARE(dialogs->shown[0].text, text("conversion_complete") + u'\n' + output);
        QCOMPARE(stream_codecs(output), codecs);
        verify_idle_controls();
        QVERIFY(window->progress_group->isVisible()); // the last run stays on show
        QVERIFY(log_text().isEmpty());
    }

    void stop_asks_resets_at_once_then_reports_the_cancellation() {
        start_long_run();
        dialogs->question_replies.enqueue(true);
        dialogs->while_open = [this](const ShownDialog& shown) {
            if (shown.kind != QLatin1String("question"))
                return;
            // The run goes on under the question: its reports still repaint the bar.
            const int before = window->progress_bar->value();
            QTRY_VERIFY_WITH_TIMEOUT(window->progress_bar->value() > before, 20000);
        };
        window->btn_stop->click();
        QCOMPARE(dialogs->kinds(), QStringList{QStringLiteral("question")});
        QCOMPARE(dialogs->shown[0].title, text("stop"));
        QCOMPARE(dialogs->shown[0].text, text("cancel_confirmation"));
        verify_idle_controls(); // before the worker has said anything

        QTRY_COMPARE_WITH_TIMEOUT(dialogs->shown.size(), 2, 10000);
        QCOMPARE(dialogs->shown[1].kind, QStringLiteral("warning"));
        QCOMPARE(dialogs->shown[1].title, text("error"));
        QCOMPARE(dialogs->shown[1].text,
                 text("conversion_failed") + QStringLiteral("\nConversion annulée"));
        QCOMPARE(log_text().count(u'\n'), 1);
        QVERIFY(log_text().trimmed().endsWith(u"] Conversion échouée : Conversion annulée"));
        QCOMPARE(count_child_processes_named(QStringLiteral("ffmpeg")), 0);
        verify_idle_controls();
    }

    void stop_answered_no_lets_the_run_go_on() {
        start_long_run();
        window->btn_stop->click(); // no reply queued: the box is closed without a choice
        QVERIFY(window->converter.is_converting());
        QVERIFY(window->btn_stop->isVisible());
        const int before = window->progress_bar->value();
        QTRY_VERIFY_WITH_TIMEOUT(window->progress_bar->value() > before, 20000);
        QCOMPARE(dialogs->kinds(), QStringList{QStringLiteral("question")});
    }

    void stopped_run_leaves_the_next_run_alone() {
        start_long_run();
        dialogs->question_replies.enqueue(true);
        window->btn_stop->click();
        QPointer<ConversionWorker> stopped = window->current_worker;

        // Started before the stopped run has reported its end.
        ClipSpec spec;
        spec.size = QStringLiteral("160x120");
        prepare_video(make_clip(dir->path(), QStringLiteral("clip.mov"), spec),
                      QStringLiteral("mp4"));
        window->btn_convert->click();
        QVERIFY(window->current_worker != stopped);
        QTRY_VERIFY_WITH_TIMEOUT(!dialogs->shown.isEmpty(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(stopped.isNull() || stopped->isFinished(), 10000);
        QCoreApplication::processEvents(); // the stopped run's last reports
        QCOMPARE(dialogs->kinds(), QStringList{QStringLiteral("information")});
        QVERIFY(dialogs->shown[0].text.endsWith(QStringLiteral("clip_converted.mp4")));
        QVERIFY(log_text().isEmpty());
    }

    void ffmpeg_failure_shows_two_boxes_and_logs_two_lines() {
        window.reset();
        open_window(write_fake_program(dir->path(), QStringLiteral("ffmpeg"),
                                       QStringLiteral("echo 'Unknown encoder'\nexit 1")));
        ClipSpec spec;
        spec.size = QStringLiteral("160x120");
        prepare_video(make_clip(dir->path(), QStringLiteral("clip.mov"), spec),
                      QStringLiteral("mp4"));
        // A real box waits in a nested event loop, where the completion report that follows
        // the error report is handled.
        dialogs->while_open = [this](const ShownDialog& shown) {
            if (shown.kind == QLatin1String("critical"))
                QTRY_COMPARE_WITH_TIMEOUT(dialogs->shown.size(), 2, 10000);
        };
        window->btn_convert->click();
        QTRY_COMPARE_WITH_TIMEOUT(dialogs->shown.size(), 2, 20000);

        const QString message =
            QStringLiteral("FFmpeg a retourné le code 1.\nDernières lignes de sortie :\n"
                           "Unknown encoder");
        QCOMPARE(dialogs->kinds(),
                 (QStringList{QStringLiteral("critical"), QStringLiteral("warning")}));
        QCOMPARE(dialogs->shown[0].title, text("error"));
        QCOMPARE(dialogs->shown[0].text, message);
        QCOMPARE(dialogs->shown[1].title, text("error"));
        QCOMPARE(dialogs->shown[1].text, text("conversion_failed") + u'\n' + message);
        const QString log = log_text();
        const qsizetype failed = log.indexOf(QStringLiteral("] Conversion échouée : ") + message);
        const qsizetype error = log.indexOf(QStringLiteral("] Erreur de conversion : ") + message);
        QVERIFY2(failed >= 0 && error > failed, qPrintable(log));
        QCOMPARE(log.count(QStringLiteral("] ")), 2);
        verify_idle_controls();
    }

    void close_during_a_run_asks_then_stops_it() {
        window->resize(1100, 650);
        start_long_run();

        QVERIFY(!window->close()); // no reply queued: No
        QVERIFY(window->isVisible());
        QCOMPARE(dialogs->kinds(), QStringList{QStringLiteral("question")});
        QCOMPARE(dialogs->shown[0].title, text("stop"));
        QCOMPARE(dialogs->shown[0].text, text("cancel_confirmation"));
        const int before = window->progress_bar->value();
        QTRY_VERIFY_WITH_TIMEOUT(window->progress_bar->value() > before, 20000);

        dialogs->question_replies.enqueue(true);
        QVERIFY(window->close());
        QVERIFY(!window->isVisible());
        QVERIFY(!window->converter.is_converting());
        QTRY_COMPARE_WITH_TIMEOUT(count_child_processes_named(QStringLiteral("ffmpeg")), 0, 2000);
        QCOMPARE(stored("window_width"), QStringLiteral("1100"));
        QCOMPARE(stored("window_height"), QStringLiteral("650"));
        // The stopped run's end is not shown over a closed window.
        QCoreApplication::processEvents();
        QCOMPARE(dialogs->kinds(),
                 (QStringList{QStringLiteral("question"), QStringLiteral("question")}));
        QVERIFY(log_text().isEmpty());
    }

    void close_while_idle_asks_nothing() {
        window->resize(1050, 640);
        QVERIFY(window->close());
        QVERIFY(dialogs->shown.isEmpty());
        QCOMPARE(stored("window_width"), QStringLiteral("1050"));
        QCOMPARE(stored("window_height"), QStringLiteral("640"));
    }

    void image_conversion_data() {
        QTest::addColumn<QString>("file_name");
        QTest::addColumn<QString>("written_as");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("output_name"); // empty: refused before converting
        QTest::newRow("jpeg to png") << "photo.jpg"
                                     << "JPEG"
                                     << "png"
                                     << "photo.png";
        QTest::newRow("jpeg to ico") << "photo.jpg"
                                     << "JPEG"
                                     << "ico"
                                     << "photo.ico";
        // Offered by its content, refused by its name: a jpg may become only png or ico.
        QTest::newRow("png named jpg") << "pic.jpg"
                                       << "PNG"
                                       << "jpg"
                                       << "";
    }
    void image_conversion() {
        QFETCH(QString, file_name);
        QFETCH(QString, written_as);
        QFETCH(QString, target);
        QFETCH(QString, output_name);
        window->_set_mode(QStringLiteral("image"));
        window->label_output_folder->setText(output_folder());
        emit window->drop_zone->file_dropped(
            write_picture(dir->path(), file_name, qPrintable(written_as)));
        const int item = window->combo_image_format->findData(target);
        QVERIFY(item >= 0);
        window->combo_image_format->setCurrentIndex(item);
        dialogs->shown.clear();
        bool cursor_was_restored = false;
        dialogs->while_open = [&](const ShownDialog&) {
            cursor_was_restored = QApplication::overrideCursor() == nullptr;
        };

        window->btn_convert->click();
        QCOMPARE(dialogs->shown.size(), 1);
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        QVERIFY(window->btn_convert->isEnabled());
        QVERIFY(log_text().isEmpty());
        if (output_name.isEmpty()) {
            QCOMPARE(dialogs->shown[0].kind, QStringLiteral("warning"));
            QCOMPARE(dialogs->shown[0].text, text("unsupported_image_conversion"));
            QVERIFY(QDir(output_folder()).isEmpty());
            return;
        }
        const QString output =
            QDir::toNativeSeparators(QDir(output_folder()).filePath(output_name));
        QCOMPARE(dialogs->shown[0].kind, QStringLiteral("information"));
        QCOMPARE(dialogs->shown[0].title, text("success"));
        QCOMPARE(dialogs->shown[0].text,
                 text("image_conversion_complete").replace(QStringLiteral("{path}"), output));
        QVERIFY(cursor_was_restored);
        QImageReader written(output);
        QCOMPARE(QString::fromLatin1(written.format()), target);
        QVERIFY(written.canRead());
    }

    void image_deleted_after_selection_fails_under_the_wait_cursor() {
        window->_set_mode(QStringLiteral("image"));
        window->label_output_folder->setText(output_folder());
        const QString photo = write_picture(dir->path(), QStringLiteral("photo.jpg"), "JPEG");
        emit window->drop_zone->file_dropped(photo);
        QVERIFY(QFile::remove(photo));
        dialogs->shown.clear();
        Qt::CursorShape cursor_under_box = Qt::ArrowCursor;
        dialogs->while_open = [&](const ShownDialog&) {
            if (const QCursor* cursor = QApplication::overrideCursor())
                cursor_under_box = cursor->shape();
            QVERIFY(!window->btn_convert->isEnabled());
        };

        window->btn_convert->click();
        QCOMPARE(dialogs->kinds(), QStringList{QStringLiteral("critical")});
        QCOMPARE(dialogs->shown[0].title, text("error"));
        const QString prefix = text("image_conversion_failed").section(QStringLiteral("{"), 0, 0);
        QVERIFY2(dialogs->shown[0].text.startsWith(prefix) &&
                     dialogs->shown[0].text.size() > prefix.size(),
                 qPrintable(dialogs->shown[0].text));
        const QString description = dialogs->shown[0].text.mid(prefix.size());
        QCOMPARE(cursor_under_box, Qt::WaitCursor);
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        QVERIFY(window->btn_convert->isEnabled());
        QCOMPARE(log_text().count(u'\n'), 1);
        QVERIFY(log_text().trimmed().endsWith(QStringLiteral("] Image conversion error: ") +
                                              description));
        QVERIFY(QDir(output_folder()).isEmpty());
    }
};

QTEST_MAIN(TestUiRun)
#include "test_ui_run.moc"
