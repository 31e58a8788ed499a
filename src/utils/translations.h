#pragma once

#include <QString>
#include <map>
#include <optional>
#include <utility>
#include <vector>

// Every text the window shows, in French and English, under short keys. The language is chosen
// once, at construction: "fr" or "en", or the system locale's when none is given.
class TranslationManager {
public:
    using Catalogue = std::map<QString, QString>; // key to text

    // Language code ("fr", "en") to its catalogue; both hold the same keys.
    static const std::map<QString, Catalogue> TRANSLATIONS;

    explicit TranslationManager(const std::optional<QString>& language = std::nullopt);

    // The text of the key in the current language, exactly as stored (placeholders such as
    // {format} are left for the caller). A missing key gives default_value when that is
    // non-empty, else the key itself, so that a missing text shows as its key.
    QString get(const QString& key,
                const std::optional<QString>& default_value = std::nullopt) const;
    QString operator()(const QString& key,
                       const std::optional<QString>& default_value = std::nullopt) const {
        return get(key, default_value);
    }

    // "fr" or "en" becomes the current language; anything else is ignored.
    void set_language(const QString& language);
    const QString& current_language() const { return current_language_; }

    // Language codes with their own names, French first.
    static std::vector<std::pair<QString, QString>> get_available_languages();

    // "fr" when the system locale's language is French, else "en".
    static QString _detect_system_language();
    // The same rule for a locale name such as "fr_CA" or "en_US"; an empty name gives "en".
    static QString _language_for_locale(const QString& locale_name);

private:
    QString current_language_;
};
