#include "core/settings.h"

#include "core/diagnostics.h"
#include "core/json_reading.h"
#include "core/platform/paths_platform.h"
#include "core/safe_files.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <unordered_map>

using Json = SettingsManager::Json;

const Json SettingsManager::DEFAULT_SETTINGS = {
    {"language", "auto"},
    {"theme", "dark"},
    {"last_output_folder", ""},
    {"last_format", "mp4"},
    {"last_video_codec", "h264"},
    {"last_audio_codec", "aac"},
    {"last_quality_preset", "balanced"},
    {"use_gpu", true},
    {"window_width", 1000},
    {"window_height", 700},
    {"advanced_settings",
     {{"video_bitrate", 2500},
      {"audio_bitrate", 192},
      {"resolution", "auto"},
      {"frame_rate", "auto"}}},
};

namespace {

const QString LOAD_ERROR = QStringLiteral("Erreur lors du chargement des paramètres: ");
const QString SAVE_ERROR = QStringLiteral("Erreur lors de la sauvegarde des paramètres: ");

// The file a path leads to once every link on the way is followed; the path itself when it is
// no link. Renaming the link instead would put a regular file in its place at the next save.
QString link_destination(const QString& path) {
    constexpr int kMaxLinks = 40; // as the system gives up on a loop
    QString current = path;
    for (int i = 0; i < kMaxLinks && QFileInfo(current).isSymLink(); ++i)
        current = QFileInfo(current).symLinkTarget();
    return current;
}

} // namespace

SettingsManager::SettingsManager()
    : settings_dir(_get_settings_directory()),
      settings_file(QDir(settings_dir).filePath(QStringLiteral("settings.json"))),
      settings(_load_settings()) {}

QString SettingsManager::_get_settings_directory() {
    const QString dir = platform_settings_directory();
    // A folder that cannot be created shows up at the first save, which reports it.
    QDir().mkpath(dir);
    return dir;
}

Json SettingsManager::_load_settings() {
    const PathKind kind = path_kind(settings_file);
    if (kind == PathKind::Missing)
        return DEFAULT_SETTINGS;
    QByteArray bytes;
    try {
        if (kind != PathKind::RegularFile)
            throw std::runtime_error(refusal_reason(kind).toStdString());
        bytes = _read_settings_bytes();
        return _parse_settings(bytes);
    } catch (const std::exception& error) {
        if (!bytes.isNull())
            _unloaded_digest = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
        print_diagnostic(LOAD_ERROR + QString::fromUtf8(error.what()));
        _unloaded_file = kind == PathKind::RegularFile;
        return DEFAULT_SETTINGS;
    }
}

QByteArray SettingsManager::_read_settings_bytes() const {
    QFile file(settings_file);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(file.errorString().toStdString());
    const auto too_large = [](qint64 size) {
        if (size > MAX_SETTINGS_FILE_SIZE)
            throw std::runtime_error("le fichier dépasse 16 Mo");
    };
    too_large(file.size());
    const QByteArray bytes = file.readAll();
    too_large(bytes.size()); // it may have grown meanwhile
    if (file.error() != QFileDevice::NoError)
        throw std::runtime_error(file.errorString().toStdString());
    return bytes;
}

Json SettingsManager::_parse_settings(const QByteArray& bytes) {
    // The JSON library would skip a byte-order mark silently; the file format has none.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        throw std::runtime_error("le fichier commence par une marque d'ordre des octets (BOM)");
    const Json document =
        parse_json_bounded(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    if (!document.is_object())
        throw std::runtime_error("le document n'est pas un objet JSON");
    Json tree = DEFAULT_SETTINGS;
    _merge_dicts(tree, document);
    return tree;
}

void SettingsManager::_merge_dicts(Json& base, const Json& override) {
    // An ordered object finds a key by looking through its members. The override's keys are
    // distinct (the reader keeps one member per key), so only base's own keys need an index; the
    // merge of many keys stays linear rather than quadratic.
    auto& members = base.get_ref<Json::object_t&>();
    std::unordered_map<std::string, std::size_t> positions;
    for (std::size_t i = 0; i < members.size(); ++i)
        positions.emplace((members.begin() + std::ptrdiff_t(i))->first, i);
    for (const auto& [key, value] : override.items()) {
        const auto known = positions.find(key);
        if (known == positions.end()) {
            members.emplace_back(key, value);
            continue;
        }
        Json& existing = (members.begin() + std::ptrdiff_t(known->second))->second;
        if (existing.is_object() && value.is_object())
            _merge_dicts(existing, value);
        else
            existing = value;
    }
}

QByteArray SettingsManager::_serialize_settings(const Json& tree) {
    // Strings from the file were checked when it was read; replacing keeps a save from failing
    // on a caller's malformed text.
    const std::string text = tree.dump(4, ' ', false, Json::error_handler_t::replace);
    QByteArray bytes = QByteArray::fromStdString(text);
#ifdef Q_OS_WIN
    // JSON escapes every line feed inside a string, so each one left is a line end.
    bytes.replace("\n", "\r\n");
#endif
    return bytes;
}

Json SettingsManager::get(const QString& key, const Json& default_value) const {
    const Json* current = &settings;
    for (const QString& segment : key.split(QLatin1Char('.'))) {
        if (!current->is_object())
            return default_value;
        const auto member = current->find(segment.toStdString());
        if (member == current->end())
            return default_value;
        current = &*member;
    }
    return current->is_null() ? default_value : *current;
}

void SettingsManager::set(const QString& key, const Json& value) {
    const QStringList segments = key.split(QLatin1Char('.'));
    Json* current = &settings;
    for (qsizetype i = 0; i + 1 < segments.size(); ++i) {
        const std::string segment = segments[i].toStdString();
        if (!current->contains(segment))
            (*current)[segment] = Json::object();
        current = &(*current)[segment];
        // A text or number on the way has no member to hold the value; overwriting it would
        // lose the user's data, so the change is refused.
        if (!current->is_object()) {
            print_diagnostic(
                SAVE_ERROR +
                QStringLiteral("« %1 » ne désigne pas une valeur dans un objet").arg(key));
            return;
        }
    }
    (*current)[segments.last().toStdString()] = value;
    save();
}

void SettingsManager::save() {
    // A file that could not be loaded may hold choices the user wants back: it is kept aside
    // rather than overwritten by the defaults.
    if (_unloaded_file) {
        const QString refused = _keep_unloaded_file();
        if (!refused.isEmpty())
            return print_diagnostic(SAVE_ERROR + refused);
        _unloaded_file = false;
    }
    AtomicFileWriter file(settings_file);
    const QByteArray bytes = _serialize_settings(settings);
    if (!file.begin() || file.write(bytes) != bytes.size() || !file.commit())
        print_diagnostic(SAVE_ERROR + file.errorString());
}

QString SettingsManager::_keep_unloaded_file() const {
    if (!is_regular_file(settings_file))
        return QString(); // gone, or something the writer refuses anyway
    const QByteArray now = _current_digest();
    if (!_unloaded_digest.isEmpty() && !now.isEmpty() && now != _unloaded_digest)
        return QString(); // another instance has kept it aside and saved in its place
    // Beside the file itself, so that a link to it keeps leading to the saved settings.
    const QString damaged = link_destination(settings_file);
    const QString kept = damaged + QStringLiteral(".bak");
    const QString refused = refusal_reason(path_kind(kept));
    if (!refused.isEmpty())
        return QDir::toNativeSeparators(kept) + QStringLiteral(": ") + refused;
    // A rename replaces an older copy at once, or leaves both files as they were.
    std::error_code error;
    std::filesystem::rename(std::filesystem::u8path(damaged.toStdString()),
                            std::filesystem::u8path(kept.toStdString()), error);
    if (error)
        return QDir::toNativeSeparators(kept) + QStringLiteral(": ") +
               QString::fromLocal8Bit(error.message());
    return QString();
}

QByteArray SettingsManager::_current_digest() const {
    try {
        return QCryptographicHash::hash(_read_settings_bytes(), QCryptographicHash::Sha256);
    } catch (const std::exception&) {
        return {};
    }
}

void SettingsManager::reset_to_defaults() {
    settings = DEFAULT_SETTINGS;
    save();
}
