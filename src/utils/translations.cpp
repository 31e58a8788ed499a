/*
 * Holds the interface texts in English and French and hands them out by key. The rows of one table
 * are turned into a catalogue per language when the program starts, and a manager only stores
 * which catalogue it reads. The constructor and set_language() let through no code but "en" and
 * "fr", which is what allows get() to look up the catalogue without a check. Texts come out with
 * their {name} placeholders still in them, for the caller to fill.
 */
#include "utils/translations.h"

#include <QLocale>

namespace {

// Rows are filled by position, so swapping the last two strings compiles and shows each language
// in place of the other. Both texts of a row need the same placeholders, though their order may
// differ. The size label, for one, replaces {count}, {seconds} and {duration} by name: with 3
// samples, "{count} parts" becomes "3 parts" and "{count} extraits" becomes "3 extraits". A
// placeholder misspelt in one language would stay visible there, because replacing a name that is
// not found changes nothing.
struct Text {
    // Looked up exactly as written here, upper and lower case included. It is also what the user
    // sees when a lookup fails without a default, so a readable word helps to find the mistake.
    // Renaming a key means changing every caller as well, since the compiler does not connect the
    // two.
    const char* key;
    // Read as UTF-8, so signs such as "≈" and "…" may stand in it directly.
    const char* english;
    // A row with just two strings would still compile and leave this pointer null. fromUtf8()
    // makes an empty text of it, and get() would return that empty text rather than the default or
    // the key, because the key itself is found.
    const char* french;
};

// One row per key, so that both languages always hold the same keys.
const Text TEXTS[] = {
    {"app_title", "Vantorq Video Converter", "Vantorq Video Converter"},
    {"input_file", "Input file", "Fichier d'entrée"},
    {"conversion_mode", "Conversion mode", "Type de conversion"},
    {"file_info", "File information", "Informations du fichier"},
    {"duration", "Duration", "Durée"},
    {"dimensions", "Dimensions", "Dimensions"},
    {"current_codec", "Current codec", "Codec actuel"},
    {"current_bitrate", "Current bitrate", "Débit actuel"},
    {"original_size", "Original size", "Taille originale"},
    {"estimated_size", "Estimated size", "Taille estimée"},
    // How numbers are written in the window's language, whatever the system locale.
    {"decimal_separator", ".", ","},
    {"colon", ":", " :"},              // after a row's label: French puts a blank before it
    {"width_letter", "W", "L"},        // before the custom width: largeur
    {"percent_of_bar", "%p%", "%p %"}, // Qt puts the percentage in place of %p
    {"height_letter", "H", "H"},
    {"size_unit_b", "B", "o"},
    {"size_unit_kb", "KB", "Ko"},
    {"size_unit_mb", "MB", "Mo"},
    {"size_unit_gb", "GB", "Go"},
    {"size_unit_tb", "TB", "To"},
    {"picture_at_rate", "{width}x{height} @ {fps}fps", "{width}x{height} @ {fps} i/s"},
    {"estimate_first_guess", "≈ {size}", "≈ {size}"},
    {"estimate_measuring", "≈ {size} · measuring…", "≈ {size} · mesure en cours…"},
    {"estimate_first_guess_tip",
     "First guess from the bitrates. The size is measured once the options stay unchanged for a "
     "moment.",
     "Première estimation d'après les débits. La taille est mesurée dès que les options restent "
     "inchangées un instant."},
    {"estimate_measuring_tip",
     "Measuring: short parts of the video are being encoded with these settings…",
     "Mesure en cours : de courts extraits de la vidéo sont encodés avec ces réglages…"},
    {"estimate_unsure_tip", "First guess from the bitrates: the size could not be measured.",
     "Première estimation d'après les débits : la taille n'a pas pu être mesurée."},
    {"estimate_measured_whole_tip", "Measured: the whole video was encoded with these settings.",
     "Mesurée : toute la vidéo a été encodée avec ces réglages."},
    {"estimate_measured_one_tip",
     "Measured: {seconds} s of the video were encoded with these settings, then extrapolated to "
     "its {duration}.",
     "Mesurée : {seconds} s de la vidéo ont été encodées avec ces réglages, puis extrapolées à "
     "sa durée de {duration}."},
    {"estimate_measured_tip",
     "Measured: {count} parts of the video ({seconds} s in all) were encoded with these settings, "
     "then extrapolated to its {duration}.",
     "Mesurée : {count} extraits de la vidéo ({seconds} s en tout) ont été encodés avec ces "
     "réglages, puis extrapolés à sa durée de {duration}."},
    {"estimate_parts_tip", "Video {video}, audio {audio}, container {container}.",
     "Vidéo {video}, audio {audio}, conteneur {container}."},
    {"estimate_image_measuring", "Measuring…", "Mesure en cours…"},
    {"estimate_image_measured_tip", "Measured: the picture was converted with these settings.",
     "Mesurée : l'image a été convertie avec ces réglages."},
    {"estimate_image_unsure_tip", "The size could not be measured.",
     "La taille n'a pas pu être mesurée."},
    {"source_format", "Source format", "Format source"},
    {"quality_preset", "Quality preset", "Préréglage de qualité"},
    {"advanced_settings", "Advanced settings", "Paramètres avancés"},
    {"output_format", "Output format", "Format de sortie"},
    {"video_codec", "Video codec", "Codec vidéo"},
    {"audio_codec", "Audio codec", "Codec audio"},
    {"resolution", "Resolution", "Résolution"},
    {"video_bitrate", "Video bitrate (kbps)", "Débit vidéo (kbps)"},
    {"audio_bitrate", "Audio bitrate (kbps)", "Débit audio (kbps)"},
    {"frame_rate", "Frame rate", "Images/seconde"},
    {"image_settings", "Image settings", "Paramètres image"},
    {"image_output_format", "Image output format", "Format de sortie image"},
    {"output_folder", "Output folder", "Dossier de sortie"},
    {"theme", "Theme", "Thème"},
    {"language", "Language", "Langue"},
    {"progress", "Progress", "Progression"},
    {"time_remaining", "Time remaining", "Temps restant"},
    {"conversion_actions", "Conversion actions", "Actions de conversion"},
    {"mode_video", "Video", "Vidéo"},
    {"mode_image", "Image", "Image"},
    {"high_quality", "High quality", "Qualité élevée"},
    {"balanced", "Balanced", "Équilibrée"},
    {"max_compression", "Maximum compression (reduced quality)",
     "Compression maximale (qualité réduite)"},
    {"ultra_compression", "Ultra light (very low quality)", "Ultra léger (qualité très réduite)"},
    {"extreme_compression", "Extreme (minimal quality)", "Extrême (qualité minimale)"},
    {"custom", "Custom", "Personnalisé"},
    {"custom_resolution_option", "Custom resolution", "Résolution personnalisée"},
    {"dark", "Dark", "Sombre"},
    {"light", "Light", "Clair"},
    {"image_format_jpg", "JPG", "JPG"},
    {"image_format_png", "PNG", "PNG"},
    {"image_format_ico", "ICO", "ICO"},
    {"browse", "Browse", "Parcourir"},
    {"start_conversion", "Start conversion", "Démarrer la conversion"},
    {"stop", "Stop", "Arrêter"},
    {"gpu_detected", "GPU detected", "GPU détecté"},
    {"gpu_not_available", "GPU not available", "GPU non disponible"},
    {"gpu_checking", "GPU: checking…", "GPU : vérification…"},
    {"waiting_for_gpu_check", "Waiting for the GPU check…",
     "En attente de la vérification du GPU…"},
    {"reading_file", "Reading the file…", "Lecture du fichier…"},
    {"enabled", "Enabled", "Activé"},
    {"disabled", "Disabled", "Désactivé"},
    {"converting", "Converting...", "Conversion en cours..."},
    {"select_file", "Select a file", "Sélectionner un fichier"},
    {"select_video_file", "Select a video", "Sélectionner une vidéo"},
    {"select_image_file", "Select an image", "Sélectionner une image"},
    {"drop_video_prompt", "or drag and drop a video here", "ou glisser-déposer une vidéo ici"},
    {"drop_image_prompt", "or drag and drop an image here", "ou glisser-déposer une image ici"},
    {"select_input_file", "Please select an input file",
     "Veuillez sélectionner un fichier d'entrée"},
    {"select_image_input_file", "Please select an input image",
     "Veuillez sélectionner une image d'entrée"},
    {"quality_preset_hint",
     "Ultra and Extreme presets drastically lower bitrate and resolution to minimize file size.",
     "Les préréglages Ultra et Extrême réduisent fortement le débit et la résolution pour "
     "minimiser la taille."},
    {"image_output_hint", "Available formats will appear after selecting a file.",
     "Les formats disponibles seront proposés après sélection du fichier."},
    {"image_output_available", "Available formats: {formats}", "Formats disponibles : {formats}"},
    // {patterns}: the extensions the mode takes, from the media table.
    {"video_file_filter", "Video Files ({patterns});;All Files (*.*)",
     "Fichiers vidéo ({patterns});;Tous les fichiers (*.*)"},
    {"image_file_filter", "Image Files ({patterns});;All Files (*.*)",
     "Fichiers image ({patterns});;Tous les fichiers (*.*)"},
    {"error", "Error", "Erreur"},
    {"success", "Success", "Succès"},
    {"information", "Information", "Information"},
    {"select_output_folder", "Please select an output folder",
     "Veuillez sélectionner un dossier de sortie"},
    {"file_not_found", "File not found", "Fichier introuvable"},
    {"unsupported_video_input", "This video file is not supported.",
     "Ce fichier vidéo n'est pas pris en charge."},
    {"no_picture_in_file",
     "This file holds no picture to convert: it has no video stream, or only a cover picture.",
     "Ce fichier ne contient aucune image à convertir : il n'a pas de flux vidéo, ou seulement "
     "une pochette."},
    {"cannot_decode_picture", "This ffmpeg cannot decode {codec}, the picture of this file.",
     "Ce ffmpeg ne sait pas décoder {codec}, l'image de ce fichier."},
    {"streams_left_out",
     "ffmpeg cannot decode some streams of this file; the conversion leaves them out: {streams}.",
     "ffmpeg ne sait pas décoder certains flux de ce fichier ; la conversion les laisse de côté : "
     "{streams}."},
    {"stream_kind_audio", "audio track", "piste audio"},
    {"stream_kind_subtitle", "subtitles", "sous-titres"},
    {"stream_kind_other", "data stream", "flux de données"},
    {"unsupported_image_input", "This image file is not supported.",
     "Ce fichier image n'est pas pris en charge."},
    {"image_metadata_error", "Unable to read image metadata.",
     "Impossible de lire les métadonnées de l'image."},
    {"image_conversion_not_available", "No compatible output format is available for this image.",
     "Aucun format de sortie compatible pour cette image."},
    {"unsupported_image_conversion", "This image conversion is not supported.",
     "Cette conversion d'image n'est pas supportée."},
    {"image_conversion_failed", "Image conversion failed: {message}",
     "La conversion de l'image a échoué : {message}"},
    {"image_conversion_complete", "Image converted successfully: {path}",
     "Image convertie avec succès : {path}"},
    {"conversion_complete", "Conversion completed successfully", "Conversion terminée avec succès"},
    {"conversion_failed", "Conversion failed", "La conversion a échoué"},
    {"cancel_confirmation", "Do you really want to cancel the conversion?",
     "Voulez-vous vraiment annuler la conversion ?"},
    {"gpu_disabled_for_codec",
     "GPU acceleration is not available for this codec. Falling back to CPU.",
     "L'accélération GPU n'est pas disponible pour ce codec. Utilisation du CPU."},
    {"format_codec_adjusted_title", "Codec compatibility", "Compatibilité des codecs"},
    {"format_codec_adjusted_message",
     "The {format} container supports only certain codecs:\n{details}",
     "Le format {format} supporte uniquement certains codecs :\n{details}"},
    {"format_video_codec_adjusted", "Video codec set to {codec}", "Codec vidéo ajusté à {codec}"},
    {"format_audio_codec_adjusted", "Audio codec set to {codec}", "Codec audio ajusté à {codec}"},
    {"open_folder", "Open folder", "Ouvrir le dossier"},
    {"show_file", "Show file", "Afficher le fichier"},
    {"folder_without_videos", "This folder holds no video.",
     "Ce dossier ne contient aucune vidéo."},
    {"folder_without_pictures", "This folder holds no picture.",
     "Ce dossier ne contient aucune image."},
    {"queue_count", "{count} files", "{count} fichiers"},
    {"queue_file", "File", "Fichier"},
    {"queue_list", "Files to convert", "Fichiers à convertir"},
    {"batch_progress", "Progress of the batch", "Progression du lot"},
    {"queue_details", "Duration or size", "Durée ou taille"},
    {"queue_state", "State", "État"},
    {"queue_waiting", "Waiting", "En attente"},
    {"queue_converting", "Converting… {percent}%", "Conversion… {percent} %"},
    {"queue_done", "Done, {size}", "Terminé, {size}"},
    {"queue_failed", "Failed: {cause}", "Échec : {cause}"},
    {"queue_skipped", "Skipped: {reason}", "Ignoré : {reason}"},
    {"queue_stopped", "Stopped", "Arrêté"},
    {"queue_remove", "Remove", "Retirer"},
    {"queue_clear", "Clear list", "Vider la liste"},
    {"skip_not_a_picture", "not a picture", "pas une image"},
    {"skip_not_a_video", "not a video", "pas une vidéo"},
    {"skip_unreadable", "cannot be read", "illisible"},
    {"skip_no_pair", "cannot become {format}", "ne peut pas devenir {format}"},
    {"skip_existing", "the output exists", "la sortie existe déjà"},
    {"skip_stopped", "stopped before its turn", "arrêté avant son tour"},
    {"batch_overall", "Overall: {done} of {total} files", "Ensemble : {done} sur {total} fichiers"},
    {"batch_time_left", "Overall time left: {time}", "Temps restant total : {time}"},
    {"stop_batch_question", "Stop the conversion of {name}?", "Arrêter la conversion de {name} ?"},
    {"stop_this_file", "Stop this file", "Arrêter ce fichier"},
    {"stop_all", "Stop all", "Tout arrêter"},
    {"continue", "Continue", "Continuer"},
    {"replace_batch_question", "{count} output files already exist in the output folder.",
     "{count} fichiers de sortie existent déjà dans le dossier de sortie."},
    {"replace_all", "Replace all", "Tout remplacer"},
    {"skip_existing_files", "Skip existing", "Ignorer les existants"},
    {"batch_finished", "Batch finished", "Lot terminé"},
    {"batch_summary",
     "{converted} converted, {failed} failed, {skipped} skipped.\nTotal size: {before} before, "
     "{after} after.",
     "{converted} converti(s), {failed} en échec, {skipped} ignoré(s).\nTaille totale : {before} "
     "avant, {after} après."},
    {"batch_failures", "Failed:", "En échec :"},
    {"run_finished", "Conversion finished", "Conversion terminée"},
    {"gpu_forced_off_for_codec",
     "GPU acceleration was disabled because {codec} requires software encoding.",
     "L'accélération GPU a été désactivée car {codec} nécessite un encodage logiciel."},
    {"calculating", "Calculating…", "Calcul…"},
    {"choose_input_file", "Choose a video or picture", "Choisir une vidéo ou une image"},
    {"choose_output_folder", "Choose the output folder", "Choisir le dossier de sortie"},
    {"custom_width", "Custom width", "Largeur personnalisée"},
    {"custom_height", "Custom height", "Hauteur personnalisée"},
    {"switched_to_image_mode", "A picture: the window switched to image mode.",
     "Une image : la fenêtre est passée en mode image."},
    {"switched_to_video_mode", "A video: the window switched to video mode.",
     "Une vidéo : la fenêtre est passée en mode vidéo."},
    {"conversion_stopped", "Conversion stopped", "Conversion arrêtée"},
    {"output_exists_title", "File already exists", "Le fichier existe déjà"},
    {"output_exists",
     "{path} already exists.\nReplace it, or keep both and give the new file the next free name?",
     "{path} existe déjà.\nLe remplacer, ou garder les deux en donnant au nouveau fichier le "
     "prochain nom libre ?"},
    {"replace", "Replace", "Remplacer"},
    {"keep_both", "Keep both", "Garder les deux"},
    {"no_free_name", "No free name is left for the new file in this folder.",
     "Aucun nom libre ne reste pour le nouveau fichier dans ce dossier."},
    {"probe_failed", "This file cannot be read as a video.",
     "Ce fichier ne peut pas être lu comme une vidéo."},
    {"unknown_codec", "an unknown codec", "un codec inconnu"},
    {"resolution_auto", "Auto (Original)", "Auto (originale)"},
    {"resolution_426x240", "Very low (240p)", "Très basse (240p)"},
    {"resolution_320x180", "Extreme (180p)", "Extrême (180p)"},
    // The sentence for each failure cause, cause first and then what to do.
    {"cause_unrecognised",
     "The program stopped with an error (status {status}). Its last messages are in the details.",
     "Le programme s'est arrêté sur une erreur (code {status}). Ses derniers messages figurent "
     "dans les détails."},
    {"cause_program_not_started",
     "FFmpeg could not be started ({detail}). Install FFmpeg or check that it is on the search "
     "path.",
     "Impossible de lancer FFmpeg ({detail}). Installez FFmpeg ou vérifiez qu'il se trouve dans "
     "le chemin de recherche."},
    {"cause_probe_timed_out",
     "Reading the file took too long. It may be on a slow or unreachable drive.",
     "La lecture du fichier a pris trop de temps. Il se trouve peut-être sur un disque lent ou "
     "inaccessible."},
    {"cause_input_missing", "The source file is no longer there. Choose it again.",
     "Le fichier source n'existe plus. Choisissez-le à nouveau."},
    {"cause_input_not_regular",
     "The source is not an ordinary file (a folder, a pipe or a device). Choose a video file.",
     "La source n'est pas un fichier ordinaire (dossier, tube ou périphérique). Choisissez un "
     "fichier vidéo."},
    {"cause_output_not_replaceable",
     "Something other than a file (a folder, a link or a device) stands where the output goes: "
     "{path}. Choose another output folder.",
     "Autre chose qu'un fichier (dossier, lien ou périphérique) occupe la place de la sortie : "
     "{path}. Choisissez un autre dossier de sortie."},
    {"cause_output_not_written", "The finished file could not be put in place ({detail}): {path}.",
     "Le fichier terminé n'a pas pu être mis en place ({detail}) : {path}."},
    {"cause_disk_full",
     "The disk is full. Free some space or choose an output folder on another drive.",
     "Le disque est plein. Libérez de la place ou choisissez un dossier de sortie sur un autre "
     "disque."},
    {"cause_folder_not_writable", "The output folder cannot be written. Choose another folder.",
     "Impossible d'écrire dans le dossier de sortie. Choisissez un autre dossier."},
    {"cause_name_too_long",
     "The file name is too long. Rename the source file or choose a folder with a shorter path.",
     "Le nom du fichier est trop long. Renommez le fichier source ou choisissez un dossier au "
     "chemin plus court."},
    {"cause_hardware_encoder_failed",
     "The graphics encoder failed. Untick the GPU option and start again.",
     "L'encodeur graphique a échoué. Décochez l'option GPU et relancez."},
    {"cause_picture_too_large",
     "The picture is too large for this codec. Choose a smaller size or another format.",
     "L'image est trop grande pour ce codec. Choisissez une taille plus petite ou un autre "
     "format."},
    {"cause_encoder_missing",
     "The encoder {codec} is missing from this ffmpeg. Choose another codec or install a "
     "complete FFmpeg.",
     "L'encodeur {codec} est absent de cet ffmpeg. Choisissez un autre codec ou installez un "
     "FFmpeg complet."},
    {"cause_undecodable_source",
     "The source cannot be decoded: this ffmpeg has no decoder for {codec}. Install a complete "
     "FFmpeg or choose another file.",
     "La source ne peut pas être décodée : cet ffmpeg n'a pas de décodeur pour {codec}. "
     "Installez un FFmpeg complet ou choisissez un autre fichier."},
    {"cause_damaged_source",
     "The source file is damaged or is not a video. Try another copy of the file.",
     "Le fichier source est endommagé ou n'est pas une vidéo. Essayez une autre copie du "
     "fichier."},
    {"cause_empty_output",
     "ffmpeg wrote nothing: the output holds no picture nor sound. The source may be damaged; "
     "try another copy of the file.",
     "ffmpeg n'a rien écrit : la sortie ne contient ni image ni son. La source est peut-être "
     "endommagée ; essayez une autre copie du fichier."},
    {"conversion_truncated",
     "Only {converted} of {total} could be converted: the source seems damaged. The result is "
     "here:",
     "Seules {converted} sur {total} ont pu être converties : la source semble endommagée. Le "
     "résultat est ici :"},
};

// Turns the rows into one catalogue per language, keyed first by language code and then by text
// key. The row "size_unit_mb" becomes tables["en"]["size_unit_mb"] = "MB" and
// tables["fr"]["size_unit_mb"] = "Mo". A further language needs a column in Text and an assignment
// here, and also its code in is_supported(), an entry in get_available_languages() and, if it is
// to be detected, a case in _language_for_locale().
std::map<QString, TranslationManager::Catalogue> build_translations() {
    std::map<QString, TranslationManager::Catalogue> tables;
    // Rows are taken from top to bottom. If a key stood twice, the later row would replace the
    // earlier one in both languages, without any message.
    for (const Text& text : TEXTS) {
        // The [] operator creates the language's catalogue at the first row and finds it again at
        // the later ones, so no catalogue has to be prepared before the loop.
        tables[QStringLiteral("en")][QString::fromUtf8(text.key)] = QString::fromUtf8(text.english);
        // Written in the same pass as the English text, which gives both catalogues the same set
        // of keys. That is why get() can do without a second look in the other language when a key
        // is missing.
        tables[QStringLiteral("fr")][QString::fromUtf8(text.key)] = QString::fromUtf8(text.french);
    }
    return tables;
}

// The gate for every code that comes from a caller. A code accepted here must have a catalogue in
// build_translations(): with one that has none, at() in get() would throw std::out_of_range at the
// first text asked for. The reverse mistake is quieter, as a catalogue whose code is not listed
// here can never be chosen.
bool is_supported(const QString& language) {
    // Whole codes are compared, so a locale name such as "fr_FR" is refused. Such names have to go
    // through _language_for_locale() first.
    return language == QLatin1String("fr") || language == QLatin1String("en");
}

} // namespace

// Built once, before main(), and shared by all managers, so creating a manager copies no texts.
// TEXTS consists of constant pointers and is ready before any code runs, whereas this map is
// filled by a call. The order of such calls between source files is not fixed: a static object
// elsewhere that asks for a text in its constructor could find the map still empty, and at() would
// throw.
const std::map<QString, TranslationManager::Catalogue> TranslationManager::TRANSLATIONS =
    build_translations();

// Leaves current_language_ at "en" or "fr" whatever is passed in. With no language given on a
// system set to "fr_CA", detection yields "fr". With "de" given, the result is "en" even on that
// same system, because a language that was passed but is not supported does not bring detection
// back.
TranslationManager::TranslationManager(const std::optional<QString>& language) {
    // The system is asked just when the optional is empty. The answer is then kept, so a locale
    // changed later does not alter an existing manager.
    const QString chosen = language ? *language : _detect_system_language();
    // Codes are taken as written: "FR" or "auto" are not languages of the catalogue.
    current_language_ = is_supported(chosen) ? chosen : QStringLiteral("en");
}

// Looks the key up in the current language, then falls back to the default, then to the key. It
// never fails for an unknown key, so a missing text shows up in the window rather than as an
// error. The result is a string of its own: a caller may replace placeholders in it without
// changing the catalogue.
QString TranslationManager::get(const QString& key,
                                const std::optional<QString>& default_value) const {
    // Cannot throw once TRANSLATIONS is built, because current_language_ holds one of its two
    // codes. The map is const, so [], which inserts missing entries, could not be used here.
    const Catalogue& catalogue = TRANSLATIONS.at(current_language_);
    const auto text = catalogue.find(key);
    // Being found is what counts, not having content: an empty text in the table is returned as it
    // is.
    if (text != catalogue.end())
        return text->second;
    // An empty default counts as none, so that a label does not end up blank. For an unknown key
    // "abc", a default of "Stop" gives "Stop", while no default or an empty one gives "abc".
    return default_value && !default_value->isEmpty() ? *default_value : key;
}

// Affects later calls of get() and nothing else. Strings already handed out keep their language,
// so whoever shows them has to fetch them again after a change.
void TranslationManager::set_language(const QString& language) {
    // An unsupported code is ignored without a message and the present language stays: after "fr",
    // asking for "de" leaves "fr". The constructor differs here, since it has no earlier choice to
    // keep and takes English.
    if (is_supported(language))
        current_language_ = language;
}

// Pairs of a code and the name to show for it. Each code must be one that is_supported() accepts,
// or choosing it would change nothing. The names are written in their own language and do not come
// from the catalogue, so a user can recognise theirs whichever language is current. French stands
// first in the list, although English is the fallback elsewhere.
std::vector<std::pair<QString, QString>> TranslationManager::get_available_languages() {
    return {{QStringLiteral("fr"), QStringLiteral("Français")},
            {QStringLiteral("en"), QStringLiteral("English")}};
}

// Used by the constructor when it is given no language. The result is already a supported code, so
// it passes the constructor's check unchanged.
QString TranslationManager::_detect_system_language() {
    // QLocale names a locale by language and territory, as in "fr_FR" or "en_US", which is why the
    // name is mapped to a code before use.
    return _language_for_locale(QLocale::system().name());
}

// Reduces a locale name to a catalogue code. It depends on its argument alone and reads nothing
// from the system, so the mapping can be tried with any name.
QString TranslationManager::_language_for_locale(const QString& locale_name) {
    // Comparing the beginning covers each French territory with one test: "fr", "fr_FR" and
    // "fr_CA" all give "fr". Names such as "en_US", "de_DE" or "C" give "en", and so does an empty
    // name, so there is no failure for the caller to handle. The comparison minds case, which
    // suits QLocale's lower-case language part.
    return locale_name.startsWith(QLatin1String("fr")) ? QStringLiteral("fr")
                                                       : QStringLiteral("en");
}
