// The checks a configuration file passes before its XML is parsed: the
// bytes are decoded from UTF-8 (with or without byte-order mark), UTF-16 or
// UTF-32 into UTF-8, and every character, whether written as it is or as a
// character reference (&#N; / &#xN;), must be one that XML allows. A file
// that fails is refused whole; the parser itself lets these faults through
// (it would cut a value at &#0; or keep broken bytes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace config {

struct DecodedText {
    enum class Fault {
        None,
        BadEncoding,        // a byte sequence that is no character of the encoding
        ForbiddenCharacter, // a character XML does not allow (as it is or referenced)
    };
    Fault fault = Fault::None;
    std::string utf8;            // the text without byte-order mark (when fault is None)
    std::size_t offset = 0;      // BadEncoding: the byte of the file where decoding failed
    std::uint32_t character = 0; // ForbiddenCharacter: the character
};

// Decodes and checks the bytes of a file as described above.
DecodedText decodeDocumentText(std::string_view bytes);

// XML 1.0 allows TAB, LF, CR, U+0020..U+D7FF, U+E000..U+FFFD, U+10000..U+10FFFF.
constexpr bool isXmlCharacter(std::uint32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// "U+0000" for a character (at least four hexadecimal digits).
std::string characterName(std::uint32_t c);

} // namespace config
