/*
 * Reads fields out of the line's own copy of its text: positions beyond the end give an empty
 * field, and the hexadecimal readers accept a field only when each of its characters is a
 * hexadecimal digit, converting it with toInt.
 */
#include "connection/AnswerLine.h"

#include "vartype/StrToInt.h"

#include <algorithm>

namespace conn {

int32_t toInt(std::string_view text, int base) {
    return vartype::StrToInt32(text, base);
}

namespace {
bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The value of a field that holds hexadecimal digits only (none: 0).
std::optional<int32_t> hexDigitsValue(std::string_view digits) {
    // An empty field passes this loop, and toInt turns it into 0.
    for (char c : digits) {
        if (!isHexDigit(c)) {
            return std::nullopt;
        }
    }
    return toInt(digits, 16);
}
} // namespace

std::optional<int32_t> AnswerLine::hexField(std::size_t pos, std::size_t count) const {
    return hexDigitsValue(restView(pos).substr(0, count));
}

std::optional<int32_t> AnswerLine::hexAt(std::size_t pos) const {
    std::string_view rest = restView(pos);
    // Skips leading blanks; a rest of blanks only becomes empty, because the npos from
    // find_first_not_of is clipped to its size.
    rest.remove_prefix(std::min(rest.size(), rest.find_first_not_of(' ')));
    return hexDigitsValue(rest.substr(0, rest.find(' ')));
}

std::string AnswerLine::field(std::size_t pos, std::size_t count) const {
    if (pos >= m_text.size()) {
        return {};
    }
    return m_text.substr(pos, count);
}

std::string_view AnswerLine::restView(std::size_t pos) const {
    if (pos >= m_text.size()) {
        return {};
    }
    return std::string_view(m_text).substr(pos);
}

} // namespace conn
