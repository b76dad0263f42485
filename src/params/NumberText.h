// Decimal numbers typed into the parameter fields. Shared by the codecs: a
// field's text must be a plain number before its value goes into a command.
#pragma once

#include <string_view>

namespace params {

// A decimal digit '0'..'9' (and no other character, whatever the locale).
constexpr bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Whether a text is a plain decimal number: digits, with blanks around them
// (the "%3d" texts the decoders show) and nothing else.
bool isDecimalNumber(std::string_view text);

} // namespace params
