/*
 * Words an outcome by taking the sentence template of its cause and filling in the placeholders.
 */
#include "ui/outcome_text.h"

#include "utils/translations.h"

QString cause_sentence(const TranslationManager& tr, const Outcome& outcome) {
    const QString codec =
        outcome.codec.isEmpty() ? tr(QStringLiteral("unknown_codec")) : outcome.codec;
    // An unset status shows as "?", while a status of 0 shows as "0".
    const QString status =
        outcome.exit_status ? QString::number(*outcome.exit_status) : QStringLiteral("?");
    // The detail goes in last, so a "{path}" that happens to stand in it is left as it is.
    return tr(QStringLiteral("cause_") + cause_name(outcome.cause))
        .replace(QStringLiteral("{codec}"), codec)
        .replace(QStringLiteral("{status}"), status)
        .replace(QStringLiteral("{path}"), outcome.output_path)
        .replace(QStringLiteral("{detail}"), outcome.detail);
}

QString outcome_details(const Outcome& outcome) {
    return outcome.last_lines.join(u'\n');
}
