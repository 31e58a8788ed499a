#include "core/numbers.h"

#include <QByteArray>

#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>
#include <system_error>

std::optional<double> parse_decimal(const QString& text) {
    const QByteArray numeral = text.trimmed().toLatin1();
    std::string_view digits(numeral.constData(), static_cast<size_t>(numeral.size()));
    // from_chars takes a minus sign but not a plus sign.
    if (digits.size() > 1 && digits[0] == '+' && digits[1] != '-')
        digits.remove_prefix(1);
    double value = 0.0;
    const char* const end = digits.data() + digits.size();
    const auto [stop, error] = std::from_chars(digits.data(), end, value);
    if (digits.empty() || stop != end || error == std::errc::invalid_argument)
        return std::nullopt;
    if (error == std::errc::result_out_of_range) {
        // from_chars leaves the value alone then; Qt's reader, which agrees on the syntax,
        // gives the infinity (overflow) or the zero (underflow).
        return QString::fromLatin1(digits.data(), static_cast<qsizetype>(digits.size())).toDouble();
    }
    return value;
}

qint64 truncate_toward_zero(double value) {
    if (std::isnan(value))
        return 0;
    // 2^63 is exact as a double; every double below it converts without overflow.
    constexpr double limit = 9223372036854775808.0;
    if (value >= limit)
        return std::numeric_limits<qint64>::max();
    if (value < -limit)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(value);
}

QString fixed_decimals(double value, int decimals) {
    // The largest double has 309 digits before the point.
    char buffer[400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    return QString::fromLatin1(buffer, static_cast<qsizetype>(result.ptr - buffer));
}
