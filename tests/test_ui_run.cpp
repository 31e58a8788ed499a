// Run control without a worker thread: the output folder, the checks before a start, image
// conversions of real pictures under the wait cursor, and closing an idle window.

#include "ui/drop_zone.h"
#include "window_harness.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {

QString write_picture(const QString& dir, const QString& name, const char* format) {
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(QColor(30, 120, 200));
    const QString path = QDir(dir).filePath(name);
    return image.save(path, format) ? path : QString();
}

} // namespace

class TestUiRun : public QObject {
    Q_OBJECT

    std::unique_ptr<WindowHarness> window;
    QString output_folder() const { return window->dir.filePath(QStringLiteral("out")); }

    // Image mode with the output folder set and `file_name` (a picture written as `format`)
    // taken in; the boxes of the set-up are forgotten.
    QString take_picture(const QString& file_name, const char* format) {
        (*window)->_set_mode(QStringLiteral("image"));
        (*window)->label_output_folder->setText(output_folder());
        const QString path = write_picture(window->dir.path(), file_name, format);
        emit(*window)->drop_zone->file_dropped(path);
        window->dialogs->shown.clear();
        return path;
    }

private slots:
    void init() {
        window = std::make_unique<WindowHarness>();
        QVERIFY(QDir().mkpath(output_folder()));
        (*window)->show();
    }
    void cleanup() { window.reset(); }

    void output_folder_dialog_starts_at_the_last_folder() {
        window->settings().set(QStringLiteral("last_output_folder"), "/srv/media");
        window->dialogs->path_replies.enqueue(output_folder());
        (*window)->btn_select_output->click();
        const ShownDialog dialog = window->dialogs->shown.last();
        QCOMPARE(dialog.kind, QStringLiteral("directory"));
        QCOMPARE(dialog.title, window->text("output_folder"));
        QCOMPARE(dialog.text, QStringLiteral("/srv/media"));
        QCOMPARE((*window)->label_output_folder->text(), output_folder());
        QVERIFY(window->stored("last_output_folder") == output_folder().toStdString());

        (*window)->btn_select_output->click(); // cancelled: nothing changes
        QCOMPARE((*window)->label_output_folder->text(), output_folder());
        QVERIFY(window->stored("last_output_folder") == output_folder().toStdString());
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
        (*window)->_set_mode(mode);
        (*window)->label_output_folder->setText(with_input ? QString() : output_folder());
        if (with_input && mode == QLatin1String("video"))
            VTQ_REQUIRE_FFMPEG();
        if (with_input) {
            const QString input =
                mode == QLatin1String("image")
                    ? write_picture(window->dir.path(), QStringLiteral("photo.jpg"), "JPEG")
                    : make_clip(window->dir.path(), QStringLiteral("clip.mov"));
            emit(*window)->drop_zone->file_dropped(input);
            QVERIFY((*window)->input_file.has_value());
        }
        window->dialogs->shown.clear();
        (*window)->_start_conversion();
        QCOMPARE(window->dialogs->kinds(), QStringList{QStringLiteral("warning")});
        QCOMPARE(window->dialogs->shown[0].title, window->text("error"));
        QCOMPARE(window->dialogs->shown[0].text, (*window)->tr(warning));
        QVERIFY(!(*window)->converter.is_converting());
        QVERIFY((*window)->current_worker.isNull());
        QVERIFY(window->error_log().isEmpty());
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
        take_picture(file_name, qPrintable(written_as));
        const int item = (*window)->combo_image_format->findData(target);
        QVERIFY(item >= 0);
        (*window)->combo_image_format->setCurrentIndex(item);
        bool cursor_was_restored = false;
        window->dialogs->while_open = [&](const ShownDialog&) {
            cursor_was_restored = QApplication::overrideCursor() == nullptr;
        };

        (*window)->btn_convert->click();
        QCOMPARE(window->dialogs->shown.size(), 1);
        const ShownDialog box = window->dialogs->shown[0];
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        QVERIFY((*window)->btn_convert->isEnabled());
        QVERIFY(window->error_log().isEmpty());
        if (output_name.isEmpty()) {
            QCOMPARE(box.kind, QStringLiteral("warning"));
            QCOMPARE(box.text, window->text("unsupported_image_conversion"));
            QVERIFY(QDir(output_folder()).isEmpty());
            return;
        }
        const QString output =
            QDir::toNativeSeparators(QDir(output_folder()).filePath(output_name));
        QCOMPARE(box.kind, QStringLiteral("information"));
        QCOMPARE(box.title, window->text("success"));
        QCOMPARE(
            box.text,
            window->text("image_conversion_complete").replace(QStringLiteral("{path}"), output));
        QVERIFY(cursor_was_restored);
        QImageReader written(output);
        QCOMPARE(QString::fromLatin1(written.format()), target);
        QVERIFY(written.canRead());
    }

    void image_deleted_after_selection_fails_under_the_wait_cursor() {
        QVERIFY(QFile::remove(take_picture(QStringLiteral("photo.jpg"), "JPEG")));
        Qt::CursorShape cursor_under_box = Qt::ArrowCursor;
        bool start_disabled_under_box = false;
        window->dialogs->while_open = [&](const ShownDialog&) {
            if (const QCursor* cursor = QApplication::overrideCursor())
                cursor_under_box = cursor->shape();
            start_disabled_under_box = !(*window)->btn_convert->isEnabled();
        };

        (*window)->btn_convert->click();
        QCOMPARE(window->dialogs->kinds(), QStringList{QStringLiteral("critical")});
        const ShownDialog box = window->dialogs->shown[0];
        QCOMPARE(box.title, window->text("error"));
        const QString prefix = window->text("image_conversion_failed").section(u'{', 0, 0);
        QVERIFY2(box.text.startsWith(prefix) && box.text.size() > prefix.size(),
                 qPrintable(box.text));
        const QString description = box.text.mid(prefix.size());
        QCOMPARE(cursor_under_box, Qt::WaitCursor);
        QVERIFY(start_disabled_under_box);
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        QVERIFY((*window)->btn_convert->isEnabled());
        const QString log = window->error_log();
        QCOMPARE(log.count(u'\n'), 1);
        QVERIFY2(log.trimmed().endsWith(QStringLiteral("] Image conversion error: ") + description),
                 qPrintable(log));
        QVERIFY(QDir(output_folder()).isEmpty());
    }

    void close_while_idle_asks_nothing_and_stores_the_size() {
        (*window)->resize(1050, 640);
        // Wine's fonts make the window's minimum width larger than this one.
        if ((*window)->width() != 1050)
            QSKIP("the window cannot be made 1050 pixels wide with these fonts");
        QVERIFY((*window)->close());
        QVERIFY(window->dialogs->shown.isEmpty());
        QVERIFY(window->stored("window_width") == 1050);
        QVERIFY(window->stored("window_height") == 640);
    }
};

QTEST_MAIN(TestUiRun)
#include "test_ui_run.moc"
