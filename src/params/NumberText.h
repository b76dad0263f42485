// Decimal numbers typed into the parameter fields. Shared by the codecs: a
// field's text must be a plain number before its value goes into a command.
#pragma once

#include <string_view>

namespace params {

// Whether a text is a plain decimal number: digits, with blanks around them
// (the "%3d" texts the decoders show) and nothing else.
bool isDecimalNumber(std::string_view text);

} // namespace params
