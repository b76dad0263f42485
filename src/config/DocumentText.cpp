/*
 * Turns the raw bytes of a configuration file into UTF-8 text, or refuses the whole file. detect
 * picks the encoding from a byte-order mark or from how the first "<" is encoded, then
 * decodeDocumentText reads one character at a time (utf8Character, or unit for UTF-16 and UTF-32),
 * checks it with isXmlCharacter and re-encodes it with appendUtf8. Only when every character
 * passes does forbiddenReference scan the finished text for numeric references to characters XML
 * forbids. Any fault empties the text and records where it happened or which character caused it.
 */
#include "config/DocumentText.h"

#include <cstdio>

namespace config {

namespace {

enum class Encoding { Utf8, Utf16Le, Utf16Be, Utf32Le, Utf32Be };

// bomBytes is how many leading bytes the decoder skips: the length of the mark, or 0 when none was
// found.
struct Detected {
    Encoding encoding;
    std::size_t bomBytes;
};

bool startsWith(std::string_view bytes, std::string_view prefix) {
    return bytes.substr(0, prefix.size()) == prefix;
}

// The byte-order mark, or without one the first "<" (as files written by
// other tools start): the encoding the parser would guess as well.
Detected detect(std::string_view b) {
    using namespace std::string_view_literals;
    // The longer marks are tested first because the four-byte little-endian UTF-32 mark starts
    // with the two bytes of the little-endian UTF-16 mark.
    if (startsWith(b, "\x00\x00\xFE\xFF"sv))
        return {Encoding::Utf32Be, 4};
    if (startsWith(b, "\xFF\xFE\x00\x00"sv))
        return {Encoding::Utf32Le, 4};
    if (startsWith(b, "\xFE\xFF"sv))
        return {Encoding::Utf16Be, 2};
    if (startsWith(b, "\xFF\xFE"sv))
        return {Encoding::Utf16Le, 2};
    if (startsWith(b, "\xEF\xBB\xBF"sv))
        return {Encoding::Utf8, 3};
    // The UTF-32 forms of "<" come before the UTF-16 ones for the same reason: each little-endian
    // UTF-32 prefix begins with the UTF-16 prefix.
    if (startsWith(b, "\x00\x00\x00<"sv))
        return {Encoding::Utf32Be, 0};
    if (startsWith(b, "<\x00\x00\x00"sv))
        return {Encoding::Utf32Le, 0};
    if (startsWith(b, "\x00<"sv))
        return {Encoding::Utf16Be, 0};
    if (startsWith(b, "<\x00"sv))
        return {Encoding::Utf16Le, 0};
    return {Encoding::Utf8, 0};
}

// c is always a valid code point here; for example U+00E9 becomes the two bytes 0xC3 0xA9.
void appendUtf8(std::string& out, std::uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// One UTF-8 character at b[i]: its length (0 when the bytes are no
// character: cut off, overlong, a surrogate or above U+10FFFF).
std::size_t utf8Character(std::string_view b, std::size_t i, std::uint32_t& c) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(b[k]); };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    std::uint32_t min = 0;
    // Lead bytes 0xC0 and 0xC1 could only start overlong two-byte forms, so the ranges leave them
    // out. The min check catches overlong three- and four-byte forms, and the 0x10FFFF check
    // catches leads of 0xF4 that go too high. The caller guarantees i < b.size().
    if (lead < 0x80) {
        c = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, c = lead & 0x1F, min = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, c = lead & 0x0F, min = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, c = lead & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (i + length > b.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (byte(i + k) & 0x3F);
    }
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    return length;
}

// Joins width bytes starting at b[i], most significant byte first. For little-endian input the
// loop reads from the last byte back, so the bytes 0x41 0x00 give 0x0041.
std::uint32_t unit(std::string_view b, std::size_t i, std::size_t width, bool bigEndian) {
    std::uint32_t v = 0;
    for (std::size_t k = 0; k < width; ++k) {
        const auto byte = static_cast<unsigned char>(b[i + (bigEndian ? k : width - 1 - k)]);
        v = (v << 8) | byte;
    }
    return v;
}

// Characters whose references the parser decodes are checked in attribute
// values, text and markup; comments, CDATA sections and processing
// instructions hold no references (their "&#0;" is text).
bool forbiddenReference(std::string_view t, std::uint32_t& character) {
    // When the end marker is missing, skipTo jumps to the end of the text, so an unclosed comment
    // ends the scan.
    const auto skipTo = [&](std::size_t& i, std::string_view end) {
        const std::size_t at = t.find(end, i);
        i = at == std::string_view::npos ? t.size() : at + end.size();
    };
    bool inTag = false;
    char quote = 0;
    std::size_t i = 0;
    while (i < t.size()) {
        const char ch = t[i];
        // A ">" inside a quoted attribute value does not close the tag. References are still
        // checked inside tags and attribute values.
        if (quote != 0) {
            if (ch == quote)
                quote = 0;
        } else if (inTag) {
            if (ch == '"' || ch == '\'')
                quote = ch;
            else if (ch == '>')
                inTag = false;
        } else if (ch == '<') {
            const std::string_view rest = t.substr(i);
            if (startsWith(rest, "<!--")) {
                i += 4;
                skipTo(i, "-->");
                continue;
            }
            if (startsWith(rest, "<![CDATA[")) {
                i += 9;
                skipTo(i, "]]>");
                continue;
            }
            if (startsWith(rest, "<?")) {
                i += 2;
                skipTo(i, "?>");
                continue;
            }
            inTag = true;
        }
        // A candidate needs "&#" plus at least one more character. Only a lowercase "x" selects
        // hexadecimal.
        if (ch != '&' || i + 2 >= t.size() || t[i + 1] != '#') {
            ++i;
            continue;
        }
        // &#digits; or &#xhex; — the parser decodes nothing else.
        const bool hex = t[i + 2] == 'x';
        std::size_t k = i + (hex ? 3 : 2);
        std::uint64_t value = 0;
        std::size_t digits = 0;
        for (; k < t.size(); ++k, ++digits) {
            const char d = t[k];
            int v = -1;
            if (d >= '0' && d <= '9')
                v = d - '0';
            else if (hex && ((d | 0x20) >= 'a' && (d | 0x20) <= 'f'))
                v = (d | 0x20) - 'a' + 10;
            if (v < 0)
                break;
            value = value * (hex ? 16 : 10) + static_cast<unsigned>(v);
            // Clamping the value keeps any number of digits from overflowing and keeps the result
            // outside isXmlCharacter.
            if (value > 0x10FFFF)
                value = 0x110000; // stays out of range however long
        }
        // Only a complete reference counts: at least one digit followed by ";". For example
        // "&#x1F;" returns true with character 0x1F, while "&#31" without the ";" is skipped.
        if (digits > 0 && k < t.size() && t[k] == ';' && !isXmlCharacter(static_cast<std::uint32_t>(value))) {
            character = static_cast<std::uint32_t>(value);
            return true;
        }
        i = k;
    }
    return false;
}

} // namespace

std::string characterName(std::uint32_t c) {
    char name[16];
    // "%04X" pads to at least four digits and allows more: 0 gives "U+0000" and 0x1F600 gives
    // "U+1F600".
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(c));
    return name;
}

DecodedText decodeDocumentText(std::string_view bytes) {
    DecodedText out;
    const Detected d = detect(bytes);
    // Every failure empties the text, so the utf8 field only ever holds fully checked text.
    auto fail = [&](DecodedText::Fault fault, std::size_t offset, std::uint32_t c) {
        out.fault = fault;
        out.offset = offset;
        out.character = c;
        out.utf8.clear();
        return out;
    };
    out.utf8.reserve(bytes.size());
    // offset counts bytes of the input including the mark, so a failure right after a three-byte
    // mark reports 3.
    std::size_t i = d.bomBytes;
    while (i < bytes.size()) {
        std::uint32_t c = 0;
        const std::size_t at = i;
        switch (d.encoding) {
        case Encoding::Utf8: {
            const std::size_t n = utf8Character(bytes, i, c);
            if (n == 0)
                return fail(DecodedText::Fault::BadEncoding, at, 0);
            i += n;
            break;
        }
        case Encoding::Utf16Le:
        case Encoding::Utf16Be: {
            const bool be = d.encoding == Encoding::Utf16Be;
            if (i + 2 > bytes.size())
                return fail(DecodedText::Fault::BadEncoding, at, 0);
            c = unit(bytes, i, 2, be);
            i += 2;
            // A low surrogate on its own is a fault. A high surrogate needs a low one next. For
            // example 0xD83D followed by 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            // The offset reported is the pair's first unit.
            if (c >= 0xDC00 && c <= 0xDFFF)
                return fail(DecodedText::Fault::BadEncoding, at, 0);
            if (c >= 0xD800 && c <= 0xDBFF) {
                if (i + 2 > bytes.size())
                    return fail(DecodedText::Fault::BadEncoding, at, 0);
                const std::uint32_t low = unit(bytes, i, 2, be);
                if (low < 0xDC00 || low > 0xDFFF)
                    return fail(DecodedText::Fault::BadEncoding, at, 0);
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
            break;
        }
        case Encoding::Utf32Le:
        case Encoding::Utf32Be:
            if (i + 4 > bytes.size())
                return fail(DecodedText::Fault::BadEncoding, at, 0);
            c = unit(bytes, i, 4, d.encoding == Encoding::Utf32Be);
            i += 4;
            if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
                return fail(DecodedText::Fault::BadEncoding, at, 0);
            break;
        }
        if (!isXmlCharacter(c))
            return fail(DecodedText::Fault::ForbiddenCharacter, at, c);
        appendUtf8(out.utf8, c);
    }
    // The reference scan runs only after every character has decoded. It has no byte position, so
    // its offset is 0.
    if (std::uint32_t c = 0; forbiddenReference(out.utf8, c))
        return fail(DecodedText::Fault::ForbiddenCharacter, 0, c);
    return out;
}

} // namespace config
