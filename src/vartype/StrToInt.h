#pragma once

#include <cstdint>
#include <string_view>

namespace vartype {

// Converts text like the standard strtol: leading white space skipped, an
// optional sign, for base 16 an optional "0x" prefix (only when a hexadecimal
// digit follows it), then digits of the base until the first other character.
// No digits give 0. Results beyond the 32-bit signed range are held at its
// limits. Base 2..36; any other base gives 0. Reads only inside text, so a
// missing or embedded terminator is safe. The one place of this rule for
// answers, edits and the variable processor.
std::int32_t StrToInt32(std::string_view text, int base);

} // namespace vartype
