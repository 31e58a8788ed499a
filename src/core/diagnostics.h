#pragma once

#include <QString>

// Writes one diagnostic line (UTF-8, then a line feed) on standard output and flushes it, so that
// the line is seen at once even when the program is killed later.
void print_diagnostic(const QString& line);
