/*
 * Checks the settings store against real files: where it keeps them, how it merges a stored file
 * over the defaults, what it writes byte for byte and what it does when a file cannot be read or
 * written. Errors do not reach the caller as exceptions but as lines on standard output, so many
 * tests capture the output around a constructor or a set. A damaged file is left alone on loading
 * and moved to a .bak copy by the first save. Each test starts from an empty configuration folder,
 * which init clears, and the helpers below compute the expected paths without asking the store.
 */
#include "core/settings.h"
#include "file_faults.h"
#include "stdout_capture.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <functional>
#include <optional>

using Json = SettingsManager::Json;

namespace {

// The exact text of a saved default file: four-space indentation, this order of keys and no line
// end after the last brace. Tests compare it byte for byte, so a new default setting has to be
// added here at the same place.
const QByteArray DEFAULTS_FILE = R"json({
    "language": "auto",
    "theme": "dark",
    "last_output_folder": "",
    "last_format": "mp4",
    "last_video_codec": "h264",
    "last_audio_codec": "aac",
    "last_quality_preset": "balanced",
    "use_gpu": true,
    "window_width": 1000,
    "window_height": 700,
    "advanced_settings": {
        "video_bitrate": 2500,
        "audio_bitrate": 192,
        "resolution": "auto",
        "frame_rate": "auto"
    }
})json";

// The two prefixes tell a failed load from a failed save. What follows them is the reason, which
// some tests compare in full.
const QString LOAD_ERROR = QStringLiteral("Erreur lors du chargement des paramètres: ");
const QString SAVE_ERROR = QStringLiteral("Erreur lors de la sauvegarde des paramètres: ");

// JSON values compared as their compact text, which QtTest can show.
QString json_text(const Json& value) {
    // The text keeps the order of members, so these comparisons also notice keys that moved.
    return QString::fromStdString(value.dump());
}

// The user's configuration folder: ~/.config on Linux, APPDATA on Windows (the test's own).
QString config_root() {
#ifdef Q_OS_WIN
    // Forward slashes, so that the result can be compared with paths built by Qt.
    return QDir::fromNativeSeparators(qEnvironmentVariable("APPDATA"));
#else
    return QDir::homePath() + QStringLiteral("/.config");
#endif
}
QString settings_dir() {
    return config_root() + QStringLiteral("/Vantorq_Converter");
}
QString settings_path() {
    return settings_dir() + QStringLiteral("/settings.json");
}

// Creates the folder first, because init has removed it. A failing QVERIFY here leaves just this
// helper: the failure is recorded, but the calling test goes on.
void write_settings_file(const QByteArray& bytes) {
    QDir().mkpath(settings_dir());
    QFile file(settings_path());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Files under tests/data hold fixtures whose quotes and backslashes read more plainly there.
QByteArray read_test_data(const QString& name) {
    // A fixture that cannot be opened reads as empty.
    QFile file(QStringLiteral(VTQ_SOURCE_DIR "/tests/data/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A missing file and an empty one both give an empty array, so tests that need a file to be absent
// ask QFile::exists instead. The file is opened without text mode, which keeps CR LF visible on
// Windows.
QByteArray read_file(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray read_settings_file() {
    return read_file(settings_path());
}

QString backup_path() {
    return settings_path() + QStringLiteral(".bak");
}

// A settings text as the store writes it: its lines end in CR LF on Windows.
QByteArray as_saved(QByteArray text) {
#ifdef Q_OS_WIN
    // Expects text with bare LF line ends; applied twice, it would double the CRs.
    text.replace("\n", "\r\n");
#endif
    return text;
}

// A store made while the test watches what it prints; the lines printed.
QStringList printed_lines(const std::function<void()>& action) {
    // The capture has to exist before the action runs. Empty lines are dropped, so no output at
    // all gives an empty list.
    StdoutCapture output;
    action();
    return output.take().split('\n', Qt::SkipEmptyParts);
}

} // namespace

class TestSettings : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and each data row. It deletes the whole
    // configuration folder and not just the store's part, so these tests must run with a HOME (on
    // Windows an APPDATA) of their own.
    void init() { QDir(config_root()).removeRecursively(); }

    void lives_in_the_home_configuration_folder() {
#ifdef Q_OS_WIN
        // The test's own APPDATA, in its own HOME (tests/CMakeLists.txt sets both).
        QCOMPARE(config_root(), QDir::fromNativeSeparators(qEnvironmentVariable("HOME")) +
                                    QStringLiteral("/AppData/Roaming"));
#else
        QCOMPARE(QDir::homePath(), qEnvironmentVariable("HOME"));
#endif
        SettingsManager settings;
        QCOMPARE(settings.settings_dir, settings_dir());
        QCOMPARE(settings.settings_file, settings_path());
        // Constructing a store creates its folder but no file; a file appears with the first save.
        QVERIFY(QFileInfo(settings_dir()).isDir());
        QVERIFY(!QFile::exists(settings_path()));
    }

    void without_a_file_gives_the_defaults_and_writes_nothing() {
        StdoutCapture output;
        SettingsManager settings;
        // A missing file is the normal first start and not an error, so nothing is printed.
        QCOMPARE(output.take(), QString());
        QCOMPARE(json_text(settings.get("theme")), json_text(Json("dark")));
        QCOMPARE(json_text(settings.get("advanced_settings.video_bitrate")), json_text(Json(2500)));
        // The defaults have no conversion_mode, so this answer is the caller's own default.
        QCOMPARE(json_text(settings.get("conversion_mode", "video")), json_text(Json("video")));
        QCOMPARE(json_text(settings.get_all()), json_text(SettingsManager::DEFAULT_SETTINGS));
        QVERIFY(!QFile::exists(settings_path()));
    }

    void writes_the_defaults_byte_for_byte() {
        SettingsManager settings;
        // Resetting also saves: no separate call to save() is needed before the file is read.
        settings.reset_to_defaults();
        QCOMPARE(read_settings_file(), as_saved(DEFAULTS_FILE));
    }

    void changed_key_keeps_its_place() {
        SettingsManager settings;
        settings.set("theme", "light");
        // The expected file differs from the defaults in this one value, which shows that a
        // changed key is neither moved to the end nor written twice.
        QByteArray expected = DEFAULTS_FILE;
        expected.replace(R"("theme": "dark")", R"("theme": "light")");
        QCOMPARE(read_settings_file(), as_saved(expected));
    }

    void writes_a_merged_file_byte_for_byte() {
        // The input goes through loading, merging and one change before it is compared, so the
        // expected file fixes the order of merged keys as well as the formatting.
        write_settings_file(read_test_data("settings_merged_input.json"));
        SettingsManager settings;
        settings.set("conversion_mode", "image");
        QCOMPARE(read_settings_file(), as_saved(read_test_data("settings_merged_expected.json")));
    }

    // Each row gives a stored file, a dotted key, the default passed to get and the expected
    // answer, the last two as JSON text. The rule behind the rows: a stored value wins over the
    // built-in default whatever its type, and the caller's default answers when the path leads
    // nowhere or to null.
    void reads_the_merged_tree_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("caller_default");
        QTest::addColumn<QString>("expected");
        const QByteArray light = R"({"theme": "light"})";
        QTest::newRow("stored member") << light << "theme"
                                       << "null"
                                       << R"("light")";
        QTest::newRow("other members keep their defaults") << light << "language"
                                                           << "null"
                                                           << R"("auto")";
        const QByteArray partial = R"({"advanced_settings": {"video_bitrate": 900}})";
        QTest::newRow("partial map: stored sub-key") << partial << "advanced_settings.video_bitrate"
                                                     << "null"
                                                     << "900";
        QTest::newRow("partial map: default sub-key")
            << partial << "advanced_settings.audio_bitrate"
            << "null"
            << "192";
        const QByteArray number = R"({"advanced_settings": 5})";
        QTest::newRow("number replaces a map") << number << "advanced_settings"
                                               << "null"
                                               << "5";
        // The stored 5 has replaced the whole map, so the built-in 2500 is gone too and the
        // caller's 42 is returned.
        QTest::newRow("path through a number gives the caller's default")
            << number << "advanced_settings.video_bitrate"
            << "42"
            << "42";
        QTest::newRow("map replaces a number")
            << QByteArray(R"({"window_width": {"a": 1}})") << "window_width.a"
            << "null"
            << "1";
        QTest::newRow("stored null gives the caller's default")
            << QByteArray(R"({"language": null})") << "language"
            << R"("fr")"
            << R"("fr")";
        // Null replaces the map in the merged tree instead of leaving the defaults in place, so
        // the built-in "auto" for resolution is not found either.
        QTest::newRow("null replaces a map")
            << QByteArray(R"({"advanced_settings": null})") << "advanced_settings.resolution"
            << R"("d")"
            << R"("d")";
        // Empty text, false and zero are real values here. A lookup that tested for truth instead
        // of null would return the caller's default and fail this row and the next two.
        QTest::newRow("empty text as stored")
            << QByteArray(R"({"last_output_folder": ""})") << "last_output_folder"
            << R"("/home")"
            << R"("")";
        QTest::newRow("false as stored") << QByteArray(R"({"use_gpu": false})") << "use_gpu"
                                         << "true"
                                         << "false";
        QTest::newRow("zero as stored") << QByteArray(R"({"window_width": 0})") << "window_width"
                                        << "5"
                                        << "0";
        QTest::newRow("another type is taken unchanged")
            << QByteArray(R"({"window_width": "wide"})") << "window_width"
            << "1000"
            << R"("wide")";
        QTest::newRow("unknown key survives")
            << QByteArray(R"({"custom": {"a": [1, null]}})") << "custom.a"
            << "null"
            << "[1, null]";
        QTest::newRow("missing key") << QByteArray("{}") << "nope.deeper"
                                     << R"("d")"
                                     << R"("d")";
        // The built-in theme is a text, and a path cannot go on below a text.
        QTest::newRow("path through a text") << QByteArray("{}") << "theme.x"
                                             << "7"
                                             << "7";
        QTest::newRow("repeated member: the last one counts")
            << QByteArray(R"({"theme": "a", "theme": "b"})") << "theme"
            << "null"
            << R"("b")";
        QTest::newRow("non-ASCII member names")
            << QByteArray(R"({"dossier é": {"ñ": "ü"}})") << "dossier é.ñ"
            << "null"
            << R"("ü")";
    }
    void reads_the_merged_tree() {
        QFETCH(QByteArray, file);
        QFETCH(QString, key);
        QFETCH(QString, caller_default);
        QFETCH(QString, expected);
        write_settings_file(file);
        StdoutCapture output;
        SettingsManager settings;
        QCOMPARE(output.take(), QString());
        // Both sides are parsed and dumped again, so spacing in the table does not matter: "[1,
        // null]" matches [1,null].
        QCOMPARE(json_text(settings.get(key, Json::parse(caller_default.toStdString()))),
                 json_text(Json::parse(expected.toStdString())));
    }

    void merge_keeps_existing_places_and_appends_new_keys() {
        // The incoming keys come in the order n, b, m, a, but a, m and b keep their places in base
        // and just n is appended. Two maps are merged member by member, so m keeps y, replaces x
        // and gains z. Any other pair is replaced: the number b becomes a map and a becomes null.
        Json base = Json::parse(R"({"a": 1, "m": {"x": 1, "y": 2}, "b": 2})");
        SettingsManager::_merge_dicts(
            base, Json::parse(R"({"n": 0, "b": {"k": 1}, "m": {"z": 3, "x": [1]}, "a": null})"));
        QCOMPARE(json_text(base),
                 QString(R"({"a":null,"m":{"x":[1],"y":2,"z":3},"b":{"k":1},"n":0})"));
    }

    void set_creates_missing_maps_on_the_way() {
        SettingsManager settings;
        settings.set("window.geometry.x", 5);
        QCOMPARE(json_text(settings.get("window.geometry.x")), json_text(Json(5)));
        const Json saved = Json::parse(read_settings_file().toStdString());
        // The new top-level key comes last in the file, and one call has made both window and
        // geometry. The size check then shows that nothing else was added.
        QCOMPARE(json_text(saved.back()), json_text(Json::parse(R"({"geometry": {"x": 5}})")));
        QCOMPARE(saved.size(), SettingsManager::DEFAULT_SETTINGS.size() + 1);
    }

    void set_adds_to_an_existing_map() {
        SettingsManager settings;
        // crf is new and goes to the end of the map, while video_bitrate exists and changes where
        // it stands.
        settings.set("advanced_settings.crf", 23);
        settings.set("advanced_settings.video_bitrate", 800);
        QCOMPARE(json_text(settings.get("advanced_settings")),
                 QString(R"({"video_bitrate":800,"audio_bitrate":192,"resolution":"auto",)"
                         R"("frame_rate":"auto","crf":23})"));
    }

    void set_of_null_is_written_and_reads_as_the_default() {
        SettingsManager settings;
        // Setting null stores null and does not remove the key. get then gives the caller's "en"
        // and not the built-in "auto", and a store that loads the file again still holds the null.
        settings.set("language", nullptr);
        QCOMPARE(json_text(settings.get("language", "en")), json_text(Json("en")));
        QVERIFY(read_settings_file().contains(R"("language": null,)"));
        QVERIFY(SettingsManager().get_all().at("language").is_null());
    }

    void set_through_a_text_changes_nothing() {
        SettingsManager settings;
        StdoutCapture output;
        // theme holds a text, which cannot take a member. The failure is printed as a save error;
        // the old value stays in memory and no file is written.
        settings.set("theme.colour", "red");
        QVERIFY(output.take().startsWith(SAVE_ERROR));
        QCOMPARE(json_text(settings.get("theme")), json_text(Json("dark")));
        QVERIFY(!QFile::exists(settings_path()));
    }

    void get_all_is_a_deep_copy() {
        SettingsManager settings;
        Json copy = settings.get_all();
        // A change deep inside the copy must not show in the store, so the nested maps have to be
        // copied too.
        copy["advanced_settings"]["video_bitrate"] = 1;
        QCOMPARE(json_text(settings.get("advanced_settings.video_bitrate")), json_text(Json(2500)));
    }

    void a_new_store_reads_what_the_last_one_wrote() {
        {
            SettingsManager settings;
            // Accents, quotes and a backslash have to survive being escaped on writing and read
            // back by another store.
            settings.set("last_output_folder", "/home/éric/Vidéos \"neuves\"\\x");
            settings.set("window_width", 1280);
        }
        SettingsManager settings;
        QCOMPARE(json_text(settings.get("last_output_folder")),
                 json_text(Json("/home/éric/Vidéos \"neuves\"\\x")));
        QCOMPARE(json_text(settings.get("window_width")), json_text(Json(1280)));
    }

    // The rows cover text that is not complete JSON, valid JSON whose top is not an object, bytes
    // that are not UTF-8, a number beyond the range of a double and lists nested 100000 deep.
    // Several of them hold a readable theme, which must still not be used: a file is taken whole
    // or not at all.
    void damaged_file_is_left_untouched_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::newRow("not JSON") << QByteArray(R"({"theme": "light",)");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF{\"theme\": \"light\"}");
        QTest::newRow("top-level list") << QByteArray(R"([{"theme": "light"}])");
        QTest::newRow("top-level text") << QByteArray(R"("light")");
        QTest::newRow("invalid UTF-8") << QByteArray("{\"theme\": \"\xFF\"}");
        QTest::newRow("number out of range")
            << QByteArray(R"({"theme": "light", "window_width": 1e400})");
        QTest::newRow("trailing garbage") << QByteArray(R"({"theme": "light"} x)");
        QTest::newRow("nested too deep") << QByteArray(R"({"theme": "light", "a": )") +
                                                QByteArray(100000, '[') + QByteArray(100000, ']') +
                                                "}";
    }
    void damaged_file_is_left_untouched() {
        QFETCH(QByteArray, file);
        write_settings_file(file);
        StdoutCapture output;
        SettingsManager settings;
        // Exactly one line is printed, and the length check after it makes sure that a reason
        // follows the prefix.
        const QStringList lines = output.take().split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines[0].startsWith(LOAD_ERROR), qPrintable(lines[0]));
        QVERIFY(lines[0].size() > LOAD_ERROR.size());
        QCOMPARE(json_text(settings.get_all()), json_text(SettingsManager::DEFAULT_SETTINGS));
        // Loading alone changes nothing on disk; the user's damaged file is still there until
        // something is saved.
        QCOMPARE(read_settings_file(), file);

        // The first save moves the damaged file aside before it writes the new one. A store that
        // repeated this on the next save would overwrite the copy with its own good file.
        settings.reset_to_defaults();
        QCOMPARE(read_settings_file(), as_saved(DEFAULTS_FILE));
        // The damaged file is kept aside, and only once: later saves leave the copy alone.
        QCOMPARE(read_file(backup_path()), file);
        settings.set("theme", "light");
        QCOMPARE(read_file(backup_path()), file);
    }

    void damaged_file_replaces_an_older_copy() {
        write_settings_file(R"({"theme": "light", "window_width": 1e400})");
        QFile older(backup_path());
        QVERIFY(older.open(QIODevice::WriteOnly));
        older.write("older damaged file");
        older.close();
        // The optional lets the store be built inside the captured action and still be used after
        // the capture has ended.
        std::optional<SettingsManager> settings;
        QCOMPARE(printed_lines([&] { settings.emplace(); }),
                 QStringList{LOAD_ERROR + "[json.exception.out_of_range.406] number overflow "
                                          "parsing '1e400'"});
        // An older .bak file gives way to the newly damaged one, so the copy always stems from the
        // latest file that failed to load.
        settings->set("language", "fr");
        QCOMPARE(read_file(backup_path()),
                 QByteArray(R"({"theme": "light", "window_width": 1e400})"));
        // A file that loads is never moved aside.
        SettingsManager next;
        next.set("language", "en");
        QCOMPARE(read_file(backup_path()),
                 QByteArray(R"({"theme": "light", "window_width": 1e400})"));
        QCOMPARE(json_text(next.get("language")), json_text(Json("en")));
    }

    // Two instances started on the same damaged file: the first save keeps it aside, the
    // second instance's save finds a file it did not load and keeps the copy as it is.
    void damaged_file_survives_two_instances() {
        const QByteArray damaged = R"({"theme": "light",)";
        write_settings_file(damaged);
        std::optional<SettingsManager> first;
        std::optional<SettingsManager> second;
        printed_lines([&] {
            first.emplace();
            second.emplace();
        });
        // After this save the path holds a good file, while second still remembers that its own
        // load failed. Its save must notice that the file has changed, or it would replace the
        // damaged copy with first's good file.
        first->set("theme", "dark");
        QCOMPARE(read_file(backup_path()), damaged);
        second->set("language", "fr");
        QCOMPARE(read_file(backup_path()), damaged);
        // second wrote its own settings, so its language is what a fresh store reads.
        QCOMPARE(json_text(SettingsManager().get("language")), json_text(Json("fr")));
        second->set("language", "en"); // and later saves too
        QCOMPARE(read_file(backup_path()), damaged);
    }

    void file_over_16_mb_is_damaged() {
        // 16 * 1024 * 1024 is 16777216 characters of text, and the JSON around them adds 9 bytes,
        // so the file is 16777225 bytes: valid JSON that is refused for its size alone.
        const QByteArray big = "{\"a\": \"" + QByteArray(16 * 1024 * 1024, 'x') + "\"}";
        write_settings_file(big);
        std::optional<SettingsManager> settings;
        const QStringList lines = printed_lines([&] { settings.emplace(); });
        QCOMPARE(lines, QStringList{LOAD_ERROR + "le fichier dépasse 16 Mo"});
        QCOMPARE(json_text(settings->get_all()), json_text(SettingsManager::DEFAULT_SETTINGS));
        settings->set("theme", "light");
        // A file too big to load is still kept aside at its full length and not cut at the limit.
        QCOMPARE(QFileInfo(backup_path()).size(), big.size());
    }

    void refuses_special_files_data() {
        add_special_file_rows({"fifo", "zero device", "full device", "socket", "directory",
                               "link to fifo", "link to zero device", "link to directory"});
    }
    void refuses_special_files() {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QDir().mkpath(settings_dir());
        if (!make_special(settings_path(), kind))
            QSKIP(cannot_make_reason(kind).constData());
        // The kind of node and the names in the folder are noted before the store runs. Comparing
        // them afterwards shows that neither loading nor saving replaced the node, made a copy of
        // it or left a temporary file.
        const QString before = node_description(settings_path());
        const QStringList names =
            QDir(settings_dir())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        // Opening a pipe that has no other end can wait without limit. The watchdog keeps such a
        // wait from hanging the test, and fired() tells whether it had to step in.
        const FifoWatchdog watchdog(settings_path(), 3000);
        std::optional<SettingsManager> settings;
        QCOMPARE(printed_lines([&] { settings.emplace(); }), QStringList{LOAD_ERROR + reason});
        QVERIFY2(!watchdog.fired(), "the store waited on the pipe");
        QCOMPARE(json_text(settings->get_all()), json_text(SettingsManager::DEFAULT_SETTINGS));
        // Saving is refused for the same reason as loading, with the save prefix in place of the
        // load one.
        QCOMPARE(printed_lines([&] { settings->set("theme", "light"); }),
                 QStringList{SAVE_ERROR + reason});
        QCOMPARE(node_description(settings_path()), before);
        QCOMPARE(
            QDir(settings_dir())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            names);
    }

    void follows_links_to_regular_files_data() {
        QTest::addColumn<bool>("existing"); // the link's target is there already
        QTest::newRow("link to a settings file") << true;
        // A dangling link counts as a missing file: the defaults are loaded without a message, and
        // the first save creates the target.
        QTest::newRow("dangling link") << false;
    }
    void follows_links_to_regular_files() {
        QFETCH(bool, existing);
        if (!links_possible())
            QSKIP(kNoLinksReason);
        QDir().mkpath(settings_dir());
        const QString target = settings_dir() + "/elsewhere.json";
        if (existing) {
            QFile file(target);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(R"({"theme": "light"})");
        }
        // The relative target is looked up from the folder of the link, which is where target
        // lies.
        QVERIFY(make_link("elsewhere.json", settings_path()));
        std::optional<SettingsManager> settings;
        QCOMPARE(printed_lines([&] { settings.emplace(); }), QStringList());
        QCOMPARE(json_text(settings->get("theme")), json_text(Json(existing ? "light" : "dark")));
        settings->set("language", "fr");
        // The link has to remain a link. Renaming a finished file over the settings path itself
        // would put a regular file in its place and leave the target unchanged.
        QCOMPARE(node_description(settings_path()), QString("link to regular"));
        QVERIFY(read_file(target).contains(R"("language": "fr")"));
    }

    // The copy of a damaged file reached through links goes beside that file, and the link
    // stays: the next saves still reach the place the user chose.
    void damaged_file_behind_a_link_is_kept_beside_it() {
        if (!links_possible())
            QSKIP(kNoLinksReason);
        // Lies under the configuration folder, so init clears it before the next test.
        const QString elsewhere = config_root() + "/elsewhere";
        QDir().mkpath(elsewhere);
        QDir().mkpath(settings_dir());
        const QByteArray damaged = R"({"theme": "light",)";
        QFile file(elsewhere + "/chosen.json");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(damaged);
        file.close();
        // Two links in a row: settings.json, then a relative one beside the file.
        QVERIFY(make_link("chosen.json", elsewhere + "/current.json"));
        // This link is absolute and the one before it relative, so both ways of resolving a target
        // are followed in one chain.
        QVERIFY(make_link(elsewhere + "/current.json", settings_path()));
        std::optional<SettingsManager> settings;
        QCOMPARE(printed_lines([&] { settings.emplace(); }).size(), 1);
        QCOMPARE(printed_lines([&] { settings->set("language", "fr"); }), QStringList());
        QCOMPARE(node_description(settings_path()), QString("link to regular"));
        QCOMPARE(node_description(elsewhere + "/current.json"), QString("link to regular"));
        // The copy takes its name from the file at the end of the chain, chosen.json, and not from
        // settings.json; the last check confirms that no copy lies beside the first link.
        QCOMPARE(read_file(elsewhere + "/chosen.json.bak"), damaged);
        QVERIFY(read_file(elsewhere + "/chosen.json").contains(R"("language": "fr")"));
        QVERIFY(!QFile::exists(backup_path()));
    }

    void keeps_the_damaged_file_when_its_copy_cannot_be_replaced_data() {
        add_special_file_rows({"directory", "fifo", "link to zero device"});
    }
    void keeps_the_damaged_file_when_its_copy_cannot_be_replaced() {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        const QByteArray damaged = R"({"theme": "light",)";
        write_settings_file(damaged);
        // Something that is not a regular file already takes the place of the copy, so the damaged
        // file cannot be put there.
        if (!make_special(backup_path(), kind))
            QSKIP(cannot_make_reason(kind).constData());
        const QString before = node_description(backup_path());
        std::optional<SettingsManager> settings;
        printed_lines([&] { settings.emplace(); });
        // The save gives up instead of overwriting the damaged file, which would lose the user's
        // one copy of it. The message names the path of the copy, since that is what stands in the
        // way.
        QCOMPARE(printed_lines([&] { settings->set("theme", "dark"); }),
                 QStringList{SAVE_ERROR + QDir::toNativeSeparators(backup_path()) + ": " + reason});
        QCOMPARE(read_settings_file(), damaged);
        QCOMPARE(node_description(backup_path()), before);
    }

    void deep_but_sensible_nesting_loads() {
        // 200 nested lists load without a message, while the 100000 in the damaged-file table are
        // refused: the depth limit has to lie between the two.
        write_settings_file(R"({"a": )" + QByteArray(200, '[') + QByteArray(200, ']') + "}");
        StdoutCapture output;
        SettingsManager settings;
        QCOMPARE(output.take(), QString());
        QVERIFY(settings.get("a").is_array());
    }

    void full_disk_leaves_the_previous_file_whole() {
        if (!FileSizeLimit::available())
            QSKIP(kNoFullDiskReason);
        SettingsManager settings;
        // Puts a complete file in place first, so that there is something for the failed save to
        // leave intact.
        settings.reset_to_defaults();
        {
            // Stands in for a full disk: the text alone is 500 characters, so the write cannot
            // finish within 300 bytes. The limit ends with this block, which is what allows the
            // later save to succeed.
            const FileSizeLimit limit(300);
            StdoutCapture output;
            settings.set("last_output_folder", QString(500, 'x').toStdString());
            const QString printed = output.take();
            QVERIFY2(printed.startsWith(SAVE_ERROR), qPrintable(printed));
        }
        // The old file must still be complete, so new content may take its place only after it has
        // been written in full.
        QCOMPARE(read_settings_file(), as_saved(DEFAULTS_FILE));
        // No half-written temporary file stays behind either.
        QCOMPARE(QDir(settings_dir()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"settings.json"});
        // The change stays in memory and reaches the file with the next save that succeeds.
        QCOMPARE(json_text(settings.get("last_output_folder")),
                 json_text(Json(std::string(500, 'x'))));
        settings.save();
        QVERIFY(read_settings_file().contains(QByteArray(500, 'x')));
    }

    void unwritable_folder_reports_the_save() {
        SettingsManager settings;
        // The constructor made the folder, so it is removed afterwards. A save does not create it
        // again but prints one line, and the new value stays in memory.
        QVERIFY(QDir(settings_dir()).removeRecursively());
        StdoutCapture output;
        settings.set("theme", "light");
        const QString printed = output.take();
        QVERIFY2(printed.startsWith(SAVE_ERROR), qPrintable(printed));
        QCOMPARE(printed.count('\n'), 1);
        QCOMPARE(json_text(settings.get("theme")), json_text(Json("light")));
        QVERIFY(!QFile::exists(settings_path()));
    }
};

QTEST_GUILESS_MAIN(TestSettings)
#include "test_settings.moc"
