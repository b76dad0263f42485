/*
 * Converts a span of text to a 32-bit signed integer in the manner of strtol, reading only inside
 * the span. It skips C white space, takes an optional sign and, for base 16, an optional "0x"
 * prefix. Digits then accumulate in 64 bits, clamped so the result stays inside the 32-bit range.
 */
#include "vartype/StrToInt.h"

#include <limits>

namespace vartype {

namespace {
bool isCSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int digitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    // 99 is at least every allowed base (at most 36), so any character that is not a letter or
    // digit ends the digits.
    return 99;
}
} // namespace

std::int32_t StrToInt32(std::string_view text, int base) {
    if (base < 2 || base > 36)
        return 0;
    std::size_t i = 0;
    while (i < text.size() && isCSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // The prefix is skipped only if a hexadecimal digit follows it: for "0xg" only the "0" is
    // read, so the result is 0.
    if (base == 16 && i + 2 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
        digitValue(text[i + 2]) < 16)
        i += 2;
    // Accumulate with saturation: anything beyond the 32-bit range is clamped.
    constexpr std::int64_t limit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        const int d = digitValue(text[i]);
        if (d >= base)
            break;
        value = value * base + d;
        // Clamping at 2^31 keeps the product from overflowing on long inputs, and the negative
        // case can still reach exactly INT32_MIN.
        if (value > limit)
            value = limit;
    }
    if (negative)
        return static_cast<std::int32_t>(-value); // -limit is exactly INT32_MIN
    return value >= limit ? std::numeric_limits<std::int32_t>::max() : static_cast<std::int32_t>(value);
}

} // namespace vartype
