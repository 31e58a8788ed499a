#pragma once

#include <QByteArray>
#include <QString>
#include <nlohmann/json.hpp>

// The user's remembered choices, kept in one JSON file per user and read and written by dotted
// key ("advanced_settings.video_bitrate"). Every set() rewrites the whole file at once.
class SettingsManager {
public:
    using Json = nlohmann::ordered_json;

    // The tree a new user starts with; its key order is the order of the file.
    static const Json DEFAULT_SETTINGS;
    // A larger settings file is taken as damaged rather than read into memory.
    static constexpr qint64 MAX_SETTINGS_FILE_SIZE = 16 * 1024 * 1024;

    // Creates the settings folder and loads the file; writes nothing.
    SettingsManager();

    // The value at the dotted key, or default_value when the key is missing, passes through a
    // value that is not a map, or holds null. false, 0 and "" are returned as stored.
    Json get(const QString& key, const Json& default_value = nullptr) const;
    // Stores the value at the dotted key, creating missing maps on the way, then saves.
    void set(const QString& key, const Json& value);
    // Writes the tree to settings_file; a failure is reported on standard output only. The first
    // save over a file that could not be loaded first moves that file aside as settings.json.bak
    // (behind a link: the file the link leads to, renamed beside itself, the link kept).
    void save();
    Json get_all() const { return settings; }
    void reset_to_defaults();

    // Merges override into base in place: maps merge member by member, anything else replaces
    // the value (keeping the key's place; new keys go last).
    static void _merge_dicts(Json& base, const Json& override);

    // The settings tree held by the bytes of a settings file: the defaults with the document
    // merged in. Throws std::exception, with a description, when the bytes are not a JSON
    // object (a byte-order mark, bad UTF-8, invalid JSON, another top-level type).
    static Json _parse_settings(const QByteArray& bytes);
    // The bytes of the settings file for a tree: four-space indentation, non-ASCII written as
    // itself, the platform's line ends and none after the closing brace.
    static QByteArray _serialize_settings(const Json& tree);

    const QString settings_dir;
    const QString settings_file;

private:
    static QString _get_settings_directory();
    Json _load_settings();
    QByteArray _read_settings_bytes() const;
    // Moves the file that could not be loaded, or the one its links lead to, to the same name
    // with ".bak" added; the reason on failure.
    QString _keep_unloaded_file() const;
    // The SHA-256 of the settings file as it is now; empty when it cannot be read.
    QByteArray _current_digest() const;

    // A file is there that could not be loaded and has not been moved aside yet.
    bool _unloaded_file = false;
    // The SHA-256 of that file's bytes, to tell it from a file another instance saved since;
    // empty when it could not be read.
    QByteArray _unloaded_digest;
    Json settings;
};
