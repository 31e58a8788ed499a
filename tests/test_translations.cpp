/*
 * Checks the built-in English and French catalogues and how TranslationManager picks between them.
 * The first tests go through the static TRANSLATIONS table as a whole, the next compare chosen
 * texts character by character, and the rest cover the choice of language: from a code, from a
 * locale name, and from the real system locale. That last one cannot be tried within one process,
 * so the program starts itself again with another environment and reads what the child prints.
 */
#include "utils/translations.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <optional>

namespace {

// Keeps the catalogue's own order, so two results are equal only if both languages give the same
// keys in the same order.
QStringList keys_of(const TranslationManager::Catalogue& catalogue) {
    QStringList keys;
    for (const auto& [key, text] : catalogue)
        keys << key;
    return keys;
}

} // namespace

class TestTranslations : public QObject {
    Q_OBJECT

private slots:
    void both_languages_hold_the_same_187_keys() {
        QCOMPARE(TranslationManager::TRANSLATIONS.size(), size_t(2));
        const auto& english = TranslationManager::TRANSLATIONS.at("en");
        const auto& french = TranslationManager::TRANSLATIONS.at("fr");
        // Comparing the languages would not notice a key added to or dropped from both; this
        // number does, and has to change with the catalogues.
        QCOMPARE(english.size(), size_t(187));
        // Lists are compared rather than sizes, so a key misspelt in one language fails even
        // though the counts agree.
        QCOMPARE(keys_of(french), keys_of(english));
        for (const auto& catalogue : {english, french})
            for (const auto& [key, text] : catalogue)
                QVERIFY2(!text.isEmpty(), qPrintable(key));
    }

    void french_puts_a_blank_before_colons_and_question_marks() {
        // Matches a colon or question mark right after anything but a plain space: "disponibles:"
        // fails on "s:", while "disponibles : {formats}" passes. A no-break space counts as glued
        // too, and a mark that opens the text is not matched, as nothing stands before it.
        const QRegularExpression glued(QStringLiteral("[^ ][:?]"));
        for (const auto& [key, text] : TranslationManager::TRANSLATIONS.at("fr"))
            QVERIFY2(!glued.match(text).hasMatch(), qPrintable(key + ": " + text));
    }

    void holds_the_exact_texts_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::newRow("title, en") << "en"
                                   << "app_title"
                                   << "Vantorq Video Converter";
        QTest::newRow("title, fr") << "fr"
                                   << "app_title"
                                   << "Vantorq Video Converter";
        QTest::newRow("size unit") << "fr"
                                   << "size_unit_mb"
                                   << "Mo";
        QTest::newRow("accents") << "fr"
                                 << "balanced"
                                 << "Équilibrée";
        QTest::newRow("apostrophe") << "fr"
                                    << "input_file"
                                    << "Fichier d'entrée";
        QTest::newRow("placeholder after a blank colon") << "fr"
                                                         << "image_output_available"
                                                         << "Formats disponibles : {formats}";
        QTest::newRow("question mark") << "fr"
                                       << "cancel_confirmation"
                                       << "Voulez-vous vraiment annuler la conversion ?";
        // The line feed is a real character in the text, and the placeholders come back unfilled:
        // the lookup does not replace them.
        QTest::newRow("two placeholders and a line feed")
            << "en"
            << "format_codec_adjusted_message"
            << "The {format} container supports only certain codecs:\n{details}";
        QTest::newRow("line feed, fr")
            << "fr"
            << "format_codec_adjusted_message"
            << "Le format {format} supporte uniquement certains codecs :\n{details}";
        // Qt's file dialogs split the filters at the double semicolon, so a translation has to
        // keep it.
        QTest::newRow("file dialog filter") << "en"
                                            << "video_file_filter"
                                            << "Video Files ({patterns});;All Files (*.*)";
        QTest::newRow("ellipsis as three dots") << "fr"
                                                << "converting"
                                                << "Conversion en cours...";
        QTest::newRow("codec placeholder")
            << "en"
            << "gpu_forced_off_for_codec"
            << "GPU acceleration was disabled because {codec} requires software encoding.";
    }
    void holds_the_exact_texts() {
        QFETCH(QString, language);
        QFETCH(QString, key);
        QFETCH(QString, text);
        const TranslationManager tr(language);
        QCOMPARE(tr(key), text);
        // With the key present the default must not win, so both ways of asking give the same
        // text.
        QCOMPARE(tr.get(key, QStringLiteral("ignored")), text);
    }

    void takes_only_fr_and_en_as_written_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("fr") << "fr"
                            << "fr";
        QTest::newRow("en") << "en"
                            << "en";
        // "auto" is not resolved to the system's language here; it falls back to English like any
        // other unknown code.
        QTest::newRow("auto") << "auto"
                              << "en";
        QTest::newRow("other language") << "de"
                                        << "en";
        // Codes are compared with their case, so "FR" is as unknown as "de".
        QTest::newRow("upper case") << "FR"
                                    << "en";
        QTest::newRow("empty") << ""
                               << "en";
    }
    void takes_only_fr_and_en_as_written() {
        QFETCH(QString, language);
        QFETCH(QString, chosen);
        QCOMPARE(TranslationManager(language).current_language(), chosen);
    }

    void missing_key_gives_the_default_or_the_key_data() {
        QTest::addColumn<std::optional<QString>>("default_value");
        QTest::addColumn<QString>("text");
        QTest::newRow("no default") << std::optional<QString>() << "no_such_key";
        // An empty default counts as none: the key comes back, so a missing text shows up as
        // "no_such_key" and not as a blank.
        QTest::newRow("empty default") << std::optional<QString>("") << "no_such_key";
        QTest::newRow("default") << std::optional<QString>("Fallback") << "Fallback";
    }
    void missing_key_gives_the_default_or_the_key() {
        QFETCH(std::optional<QString>, default_value);
        QFETCH(QString, text);
        // Run in both languages, since the fallback must not depend on which catalogue was
        // searched.
        for (const char* language : {"fr", "en"})
            QCOMPARE(TranslationManager(language).get("no_such_key", default_value), text);
    }

    void set_language_ignores_unknown_codes() {
        TranslationManager tr("en");
        tr.set_language("de");
        QCOMPARE(tr.current_language(), QString("en"));
        tr.set_language("fr");
        QCOMPARE(tr.current_language(), QString("fr"));
        // The switch takes effect on the same object at once: the next lookup already reads the
        // French catalogue.
        QCOMPARE(tr("stop"), QString("Arrêter"));
    }

    void lists_french_then_english() {
        const std::vector<std::pair<QString, QString>> expected = {{"fr", "Français"},
                                                                   {"en", "English"}};
        // Compared as a whole, so the order counts as well as the codes and the names, each
        // written in its own language.
        QVERIFY(TranslationManager::get_available_languages() == expected);
    }

    void language_of_a_locale_name_data() {
        QTest::addColumn<QString>("locale_name");
        QTest::addColumn<QString>("language");
        // Only the language part decides: fr_CA and fr_FR both give "fr", and what is not French
        // gives "en".
        QTest::newRow("fr_CA") << "fr_CA"
                               << "fr";
        QTest::newRow("fr_FR") << "fr_FR"
                               << "fr";
        QTest::newRow("bare fr") << "fr"
                                 << "fr";
        QTest::newRow("en_US") << "en_US"
                               << "en";
        QTest::newRow("de_DE") << "de_DE"
                               << "en";
        QTest::newRow("C locale") << "C"
                                  << "en";
        QTest::newRow("none") << ""
                              << "en";
    }
    void language_of_a_locale_name() {
        QFETCH(QString, locale_name);
        QFETCH(QString, language);
        QCOMPARE(TranslationManager::_language_for_locale(locale_name), language);
    }

    // Run by follows_the_system_locale in a child process with the locale under test.
    void report_detected_language() {
        // Built without a language, the manager takes the system's. In a run of the whole program
        // this slot also runs by itself and passes, as it only prints.
        qInfo("detected=%s", qPrintable(TranslationManager().current_language()));
    }

    void follows_the_system_locale_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("language");
        QTest::newRow("fr_CA") << "fr_CA.UTF-8"
                               << "fr";
        QTest::newRow("en_US") << "en_US.UTF-8"
                               << "en";
        QTest::newRow("de_DE") << "de_DE.UTF-8"
                               << "en";
        QTest::newRow("C") << "C"
                           << "en";
        QTest::newRow("none") << ""
                              << "en";
    }
    void follows_the_system_locale() {
#ifdef Q_OS_WIN
        QSKIP("Windows takes the locale from the user's settings, not from LC_ALL");
#endif
        QFETCH(QString, locale);
        QFETCH(QString, language);
        // The four variables are removed first so that the machine's own settings cannot decide
        // the result. LC_ALL is then the only one set, and the row "none" leaves all of them
        // unset.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE"})
            environment.remove(name);
        if (!locale.isEmpty())
            environment.insert("LC_ALL", locale);
        QProcess child;
        child.setProcessEnvironment(environment);
        // A slot's name as argument makes Qt Test run that slot alone, so the child does not start
        // children of its own. A new process is needed because Qt may already have read the locale
        // in this one.
        child.start(QCoreApplication::applicationFilePath(), {"report_detected_language"});
        // Also false if the child could not be started, not only after the 30 seconds.
        QVERIFY(child.waitForFinished(30000));
        const QByteArray output = child.readAllStandardOutput();
        // Qt Test writes the qInfo line to standard output among its own lines, hence a search and
        // not a comparison; on failure the child's whole output is shown.
        QVERIFY2(output.contains("detected=" + language.toUtf8()), output.constData());
    }
};

// No window is needed, but the application object is: applicationFilePath depends on it.
QTEST_GUILESS_MAIN(TestTranslations)
#include "test_translations.moc"
