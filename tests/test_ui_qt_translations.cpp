// Qt's own texts in the window's language: the buttons of the real message boxes and file
// dialogs that the window opens, as the user sees them, on the offscreen platform.

#include "ui/dialogs.h"
#include "ui/qt_translations.h"
#include "window_harness.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

QString shown_text(const QAbstractButton* button) {
    return button == nullptr ? QString() : button->text().remove(QLatin1Char('&'));
}

// Runs `open_dialog` (which opens one modal dialog and returns once it is closed) and gives
// the texts of the dialog's `roles` buttons, read while it is open; then the dialog is
// rejected.
QStringList button_texts(const std::function<void()>& open_dialog,
                         const QList<QDialogButtonBox::StandardButton>& roles) {
    QStringList texts;
    QTimer::singleShot(0, [&] {
        QDialog* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) {
            return; // the test fails on the empty list; nothing is left open
        }
        const auto* box = dialog->findChild<QDialogButtonBox*>();
        for (const QDialogButtonBox::StandardButton role : roles) {
            texts << shown_text(box == nullptr ? nullptr : box->button(role));
        }
        dialog->reject();
    });
    open_dialog();
    return texts;
}

// The Yes and No buttons of the question box, as the stop and close questions show it.
QStringList question_buttons(QWidget* parent) {
    QtDialogs dialogs;
    return button_texts([&] { dialogs.question(parent, QStringLiteral("?"), QStringLiteral("?")); },
                        {QDialogButtonBox::Yes, QDialogButtonBox::No});
}

} // namespace

class TestUiQtTranslations : public QObject {
    Q_OBJECT

private slots:
    void qt_texts_follow_the_window_language_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("question");
        QTest::addColumn<QStringList>("file_dialog");
        QTest::newRow("fr") << "fr" << QStringList{"Oui", "Non"}
                            << QStringList{"Ouvrir", "Annuler"};
        QTest::newRow("en") << "en" << QStringList{"Yes", "No"} << QStringList{"Open", "Cancel"};
    }

    // A French window after an English one and the other way round: each window's own
    // catalogue, none left over from the previous window.
    void qt_texts_follow_the_window_language() {
        QFETCH(QString, language);
        QFETCH(QStringList, question);
        QFETCH(QStringList, file_dialog);
        WindowHarness window(Adapter::None, [&](SettingsManager& settings) {
            settings.set(QStringLiteral("language"), language.toStdString());
        });

        QCOMPARE(question_buttons(&*window), question);
        QtDialogs dialogs;
        const QStringList file_buttons = button_texts(
            [&] {
                dialogs.getOpenFileName(&*window, QStringLiteral("?"), window.dir.path(),
                                        window.text("video_file_filter"));
            },
            {QDialogButtonBox::Open, QDialogButtonBox::Cancel});
        QCOMPARE(file_buttons, file_dialog);
    }

    void a_new_language_replaces_the_catalogue() {
        QWidget parent;
        QtTranslations qt_texts(QStringLiteral("fr"));
        QCOMPARE(question_buttons(&parent), (QStringList{"Oui", "Non"}));
        QVERIFY(qt_texts.load(QStringLiteral("en")));
        QCOMPARE(question_buttons(&parent), (QStringList{"Yes", "No"}));
    }

    // Without a catalogue for the language, Qt's English texts show.
    void an_unknown_language_leaves_qt_english() {
        QWidget parent;
        QtTranslations qt_texts(QStringLiteral("fr"));
        QVERIFY(!qt_texts.load(QStringLiteral("xx")));
        QCOMPARE(question_buttons(&parent), (QStringList{"Yes", "No"}));
    }

    // The Windows build's translations/ folder beside the program, as windeployqt fills it:
    // one combined qt_fr.qm, looked for before Qt's own folder.
    void a_folder_with_the_combined_catalogue() {
        QTemporaryDir empty;
        QTemporaryDir deployed;
        const QString qt_folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
        QVERIFY(QFile::copy(qt_folder + QStringLiteral("/qtbase_fr.qm"),
                            deployed.filePath(QStringLiteral("qt_fr.qm"))));
        QWidget parent;
        QtTranslations qt_texts(QStringLiteral("fr"), {empty.path()});
        QCOMPARE(question_buttons(&parent), (QStringList{"Yes", "No"}));
        QVERIFY(qt_texts.load(QStringLiteral("fr"), {empty.path(), deployed.path()}));
        QCOMPARE(question_buttons(&parent), (QStringList{"Oui", "Non"}));
    }
};

QTEST_MAIN(TestUiQtTranslations)
#include "test_ui_qt_translations.moc"
