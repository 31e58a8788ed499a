/*
 * Builds the whole line first, so text and line feed leave in one write.
 */
#include "core/diagnostics.h"

#include <cstdio>

void print_diagnostic(const QString& line) {
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}
