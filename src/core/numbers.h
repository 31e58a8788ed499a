#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// Number reading and writing that ignores the system locale: a French locale must not turn
// "1.5" into 1 or 1.5 into "1,5".

// Reads a decimal number the way ffprobe and the user write it: surrounding white space, a sign,
// a fraction, an exponent, "inf" and "nan" are accepted. A number too large for a double reads as
// an infinity, one too small as zero. Anything else (a unit, a comma, an empty text) gives none.
std::optional<double> parse_decimal(const QString& text);

// The integer part of value, saturated to the range of qint64; NaN gives 0.
qint64 truncate_toward_zero(double value);

// value with exactly `decimals` digits after a point, rounded to nearest (ties to even) on its
// exact binary value, as printf does in the C locale.
QString fixed_decimals(double value, int decimals);
