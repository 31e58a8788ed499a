// The window for keyboard and screen-reader users: every input has a name of its own in the
// window's language, and Enter presses the focused button.

#include "ui/queue_widget.h"
#include "window_harness.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTest>

#include <map>

namespace {

// What a screen reader says a control is: its name, or for a list on Linux (where Qt names a
// list by its current value) the label it is linked to, without the colon (and the blank French
// puts before it).
QString announced_as(QWidget* widget, const QString& expected) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    if (!accessible)
        return {};
    const QString name = accessible->text(QAccessible::Name);
    if (name == expected)
        return name;
    for (const auto& [label, relation] : accessible->relations(QAccessible::Label)) {
        QString text = label->text(QAccessible::Name);
        if (text.endsWith(u':'))
            text = text.chopped(1).trimmed(); // French puts a blank before the colon
        if (text == expected)
            return text;
    }
    return name;
}

} // namespace

class TestUiAccessibility : public QObject {
    Q_OBJECT

private slots:
    void every_input_has_a_name_data() {
        QTest::addColumn<QString>("language");
        QTest::newRow("en") << "en";
        QTest::newRow("fr") << "fr";
    }
    void every_input_has_a_name() {
        QFETCH(QString, language);
        WindowHarness window(Adapter::None, [&](SettingsManager& stored) {
            stored.set(QStringLiteral("language"), language.toStdString());
        });
        MainWindow& w = *window;
        // The control, and the catalogue key of the name a screen reader gives it.
        const std::map<QWidget*, const char*> names = {
            {w.combo_mode, "conversion_mode"},
            {w.btn_select_file, "choose_input_file"},
            {w.combo_preset, "quality_preset"},
            {w.combo_format, "output_format"},
            {w.combo_video_codec, "video_codec"},
            {w.combo_audio_codec, "audio_codec"},
            {w.combo_resolution, "resolution"},
            {w.spin_custom_width, "custom_width"},
            {w.spin_custom_height, "custom_height"},
            {w.spin_video_bitrate, "video_bitrate"},
            {w.spin_audio_bitrate, "audio_bitrate"},
            {w.combo_fps, "frame_rate"},
            {w.combo_image_format, "image_output_format"},
            {w.btn_select_output, "choose_output_folder"},
            {w.combo_language, "language"},
            {w.combo_theme, "theme"},
            {w.progress_bar, "progress"},
            {w._queue_view().view, "queue_list"},
            {w._queue_view().overall_bar, "batch_progress"},
        };
        QSet<QString> seen;
        for (const auto& [widget, key] : names) {
            const QString name = announced_as(widget, window.text(key));
            QVERIFY2(name == window.text(key), qPrintable(QString::fromLatin1(key) + ": " + name));
            QCOMPARE(widget->accessibleName(), window.text(key)); // what Windows reads
            seen.insert(name);
        }
        QCOMPARE(seen.size(), static_cast<qsizetype>(names.size())); // no two alike
        // The GPU box and the action buttons are named by their own texts.
        for (QWidget* widget : std::initializer_list<QWidget*>{w.check_use_gpu, w.btn_convert}) {
            QVERIFY(
                !QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name).isEmpty());
        }
    }

    void enter_presses_the_focused_button_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("pressed");
        QTest::newRow("Enter") << int(Qt::Key_Return) << int(Qt::NoModifier) << true;
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << true;
        QTest::newRow("Space, as before") << int(Qt::Key_Space) << int(Qt::NoModifier) << true;
        QTest::newRow("Ctrl+Enter is another shortcut")
            << int(Qt::Key_Return) << int(Qt::ControlModifier) << false;
    }
    void enter_presses_the_focused_button() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, pressed);
        WindowHarness window;
        window->show();
        QVERIFY(QTest::qWaitForWindowActive(window.window.get()));
        window->btn_select_output->setFocus();
        QTest::keyClick(window->btn_select_output, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QTRY_COMPARE_WITH_TIMEOUT(window.dialogs->kinds().contains(QStringLiteral("directory")),
                                  pressed, 500);
    }
};

QTEST_MAIN(TestUiAccessibility)
#include "test_ui_accessibility.moc"
