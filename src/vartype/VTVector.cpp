// The sequence value and its notation.
#include "vartype/VTVector.h"

#include <cstring>
#include <functional>
#include <limits>
#include <ostream>
#include <string>

#include "vartype/TextCompare.h"

namespace {

// Every byte format below indexes this table with a value from 0 to 15, taken as the high nibble
// (b >> 4) or the low nibble (b & 15).
const char kHexDigits[] = "0123456789abcdef";

// Appends one byte in display format code (0 to 4 and 6).
void AppendByte(std::string& out, std::uint8_t b, int code) {
    // Worked for b = 65: binary "01000001b", octal "101o", decimal "065" (always three digits, no
    // suffix), "0x41", "'A'" for the character format, and "41h" for the default. The character
    // format writes the byte raw, with no escaping, so a quote or control byte lands in the text
    // as it is. Any code not listed here, kFormatStr among them, falls to the plain hex form.
    switch (code) {
    case kFormatBin:
        for (int bit = 7; bit >= 0; --bit) {
            out += static_cast<char>('0' + ((b >> bit) & 1));
        }
        out += 'b';
        break;
    case kFormatOct:
        out += static_cast<char>('0' + ((b >> 6) & 7));
        out += static_cast<char>('0' + ((b >> 3) & 7));
        out += static_cast<char>('0' + (b & 7));
        out += 'o';
        break;
    case kFormatDec:
        out += static_cast<char>('0' + b / 100);
        out += static_cast<char>('0' + (b / 10) % 10);
        out += static_cast<char>('0' + b % 10);
        break;
    case kFormatHex0x:
        out += "0x";
        out += kHexDigits[b >> 4];
        out += kHexDigits[b & 15];
        break;
    case kFormatChr:
        out += '\'';
        out += static_cast<char>(b);
        out += '\'';
        break;
    case kFormatHex:
    default:
        out += kHexDigits[b >> 4];
        out += kHexDigits[b & 15];
        out += 'h';
        break;
    }
}

} // namespace

// A null pointer or a zero size both leave an empty sequence, so RawData may then be null.
void CVTVector::SetRaw(const void* data, std::size_t size) {
    if (data == nullptr || size == 0) {
        m_bytes.clear();
        return;
    }
    const auto* first = static_cast<const std::uint8_t*>(data);
    const auto* last = first + size;
    // std::less gives a total order even between pointers into unrelated arrays, where the
    // built-in < is unspecified. This makes the "source inside our own buffer" test well defined.
    const std::less<const std::uint8_t*> before;
    // Only the start pointer is checked. A source beginning inside m_bytes would be read after
    // assign had begun overwriting it, so that case takes the copy-and-swap path instead.
    const bool inside =
        !m_bytes.empty() && !before(first, m_bytes.data()) && before(first, m_bytes.data() + m_bytes.size());
    if (inside) {
        // The source lies in our own bytes: copy it out before replacing them.
        std::vector<std::uint8_t> copy(first, last);
        m_bytes.swap(copy);
    } else {
        m_bytes.assign(first, last);
    }
}

// No leading space is accepted before "{". Worked example: "{ 1 }" skips the space to i = 2 and
// reads the number, then finds "}" at i = 4 and returns 5. "{}" returns 2 with an empty value.
std::size_t CVTVector::FromText(const char* text) {
    m_bytes.clear();
    if (text == nullptr || text[0] != '{') {
        return 0;
    }
    std::size_t i = 1;
    // Spaces are skipped once after "{" and again after each item. An empty body or a trailing
    // space before "}" therefore still reaches the "}" test.
    while (IsNotationSpace(text[i])) {
        ++i;
    }
    while (text[i] != '\0' && text[i] != '}') {
        if (text[i] == '\'') {
            // Quoted run: characters unchanged up to the closing quote.
            ++i;
            for (;;) {
                const char c = text[i];
                if (c == '\0') {
                    return 0; // no closing quote; the characters read so far stay
                }
                if (c == '\'') {
                    ++i;
                    break;
                }
                if (c == '\\') {
                    char escaped = 0;
                    // ParseEscape's result is only tested for zero. The escape is then taken as
                    // exactly two characters, the backslash and the one after it.
                    if (ParseEscape(text + i, escaped) == 0) {
                        return 0;
                    }
                    m_bytes.push_back(static_cast<std::uint8_t>(escaped));
                    i += 2;
                } else {
                    m_bytes.push_back(static_cast<std::uint8_t>(c));
                    ++i;
                }
            }
        } else {
            // Any other item is taken as a number, and NumberToByte turns it into one byte. A
            // zero-length parse, such as a stray letter, fails the whole text.
            double value = 0.0;
            const std::size_t n = ParseNumber(text + i, value);
            if (n == 0) {
                return 0;
            }
            m_bytes.push_back(NumberToByte(value));
            i += n;
        }
        while (IsNotationSpace(text[i])) {
            ++i;
        }
    }
    if (text[i] != '}') {
        return 0; // the text ended before "}"
    }
    return i + 1;
}

void CVTVector::ToText(std::ostream& stream) const {
    std::string out;
    // The reserve counts "{ " and " }" as 4 characters. Each byte then takes 9 characters plus a
    // space in binary, and at most 4 plus a space in the other per-byte formats. For the string
    // format it is only a hint, since escapes can be longer.
    out.reserve(4 + m_bytes.size() * (m_displayFormat == kFormatBin ? 10 : 5));
    out += "{ ";
    // The string format writes all bytes as one quoted, escaped run, the same form the quoted
    // branch of FromText reads back.
    if (m_displayFormat == kFormatStr) {
        out += '\'';
        AppendEscaped(out, m_bytes.data(), m_bytes.size());
        out += '\'';
    } else {
        for (std::size_t i = 0; i < m_bytes.size(); ++i) {
            if (i != 0) {
                out += ' ';
            }
            AppendByte(out, m_bytes[i], m_displayFormat);
        }
    }
    out += " }";
    // The text is built in full first and then written in one call.
    stream.write(out.data(), static_cast<std::streamsize>(out.size()));
}

// Unlike the text types, no terminator is ever added. A buffer smaller than the sequence receives
// only its first capacity bytes. The memcpy is skipped for n == 0, because data() may then be
// null.
std::size_t CVTVector::CopyRaw(void* buffer, std::size_t capacity) const {
    if (buffer == nullptr) {
        return 0;
    }
    const std::size_t n = capacity < m_bytes.size() ? capacity : m_bytes.size();
    if (n != 0) {
        std::memcpy(buffer, m_bytes.data(), n);
    }
    return n;
}

int CVTVector::CompareRaw(const void* data, std::size_t size) const {
    return CompareTextRule(m_bytes.data(), m_bytes.size(), data, size);
}

// Display format names are tried first, so a name that is a valid format is never read as an edit.
// A rejected option leaves both the bytes and the format unchanged.
bool CVTVector::SetOption(const char* text) {
    if (text == nullptr) {
        return false;
    }
    int code = 0;
    if (ParseDisplayFormat(text, code)) {
        m_displayFormat = code;
        return true;
    }
    if (std::strncmp(text, "append:", 7) == 0) {
        double value = 0.0;
        if (ParseNumber(text + 7, value) == 0) {
            return false;
        }
        m_bytes.push_back(NumberToByte(value));
        return true;
    }
    // If ParseNumber consumes n characters of the position, the comma must sit at text[7 + n] and
    // the value starts at text[8 + n]. For "insert:1,255" on two bytes, n = 1, the position is 1,
    // and the new byte goes between them.
    if (std::strncmp(text, "insert:", 7) == 0) {
        double position = 0.0;
        const std::size_t n = ParseNumber(text + 7, position);
        if (n == 0 || text[7 + n] != ',') {
            return false;
        }
        double value = 0.0;
        if (ParseNumber(text + 8 + n, value) == 0) {
            return false;
        }
        // Truncated toward zero; a negative or unrepresentable position is
        // beyond the end.
        if (!(position > -1.0 && position < 18446744073709551616.0)) {
            return false;
        }
        const auto index = static_cast<std::uint64_t>(position);
        // An index equal to the size appends at the end; a larger one is rejected.
        if (index > m_bytes.size()) {
            return false;
        }
        m_bytes.insert(m_bytes.begin() + static_cast<std::ptrdiff_t>(index), NumberToByte(value));
        return true;
    }
    return false;
}
