/*
 * Turns text prefixes into numbers and doubles into "%f" text without consulting the C locale. The
 * integer reader stops at the first non-digit and saturates. The double reader feeds
 * std::from_chars and imitates strtod's handling of white space, a plus sign and out-of-range
 * values.
 */
#include "base/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <system_error>

namespace base {

std::int32_t ParseLeadingInt32(std::string_view text) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && text[i] == '-') {
        negative = true;
        ++i;
    }
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Capping at 2^31 keeps the int64 far from overflow and still lets "-2147483648" reach
        // INT32_MIN after negation.
        if (value > 2147483648LL) value = 2147483648LL;  // saturate; keeps the loop overflow-free
    }
    if (negative) value = -value;
    // Only the positive side needs the clamp: 2^31 becomes 2147483647, while -2^31 already fits.
    if (value > std::numeric_limits<std::int32_t>::max()) value = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(value);
}

double ParseLeadingDouble(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r' ||
                               text[i] == '\f' || text[i] == '\v')) {
        ++i;
    }
    // std::from_chars accepts a leading "-" but not white space or "+", so both are skipped here.
    if (i < text.size() && text[i] == '+') ++i;
    double value = 0.0;
    auto res = std::from_chars(text.data() + i, text.data() + text.size(), value, std::chars_format::general);
    // On this error from_chars leaves value untouched, so the sign and the exponent's sign are
    // read from the text. "1e999" gives infinity and "-1e-999" gives -0.0.
    if (res.ec == std::errc::result_out_of_range) {
        // Like strtod: overflow gives a signed infinity, underflow zero.
        bool negative = i < text.size() && text[i] == '-';
        std::string_view digits = text.substr(i + (negative ? 1 : 0));
        std::size_t e = digits.find_first_of("eE");
        bool tiny = e != std::string_view::npos && e + 1 < digits.size() && digits[e + 1] == '-';
        if (tiny) return negative ? -0.0 : 0.0;
        return negative ? -HUGE_VAL : HUGE_VAL;
    }
    // Covers text with no readable number, such as "x1", which gives 0.
    if (res.ec != std::errc()) return 0.0;
    return value;
}

std::string FormatFixed6(double value) {
    if (std::isnan(value)) return value < 0 || std::signbit(value) ? "-nan" : "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    // std::to_chars is locale-independent; the fixed format with precision 6 is printf's "%f".
    char buf[400];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 6);
    if (res.ec != std::errc()) return std::string();
    return std::string(buf, res.ptr);
}

}  // namespace base
