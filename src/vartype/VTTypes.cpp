// Float, string, identifier, bool and undef values.
#include "vartype/VTTypes.h"

#include <cstring>
#include <locale>
#include <ostream>
#include <sstream>

#include "vartype/TextCompare.h"

// By default no option is recognized, so every option text is refused.
bool CVartypeIntf::SetOption(const char*) {
    return false;
}

// ---- float ----

namespace {

// The double plus 0.5, truncated toward zero to 32 bits. Values that do not
// fit (and NaN) give INT32_MIN, as the processor's own conversion does.
std::int32_t RoundedTo32(double value) {
    // Adding 0.5 and truncating toward zero rounds 2.5 up to 3, but -2.7 becomes -2.2 and then -2.
    const double shifted = value + 0.5;
    // The negated test also catches NaN, because every comparison with NaN is false.
    if (!(shifted > -2147483649.0 && shifted < 2147483648.0)) {
        return INT32_MIN;
    }
    return static_cast<std::int32_t>(shifted);
}

std::string InBase(std::uint32_t u, unsigned base) {
    static const char digits[] = "0123456789abcdef";
    std::string reversed;
    // The do-while emits one digit even for zero, so 0 gives "0" rather than an empty text.
    do {
        reversed += digits[u % base];
        u /= base;
    } while (u != 0);
    return std::string(reversed.rbegin(), reversed.rend());
}

} // namespace

void CVTFloat::SetRaw(const void* data, std::size_t size) {
    // A short raw form is taken as far as it goes, over zero bytes.
    unsigned char raw[sizeof(double)] = {};
    if (data != nullptr) {
        std::memcpy(raw, data, size < sizeof raw ? size : sizeof raw);
    }
    std::memcpy(&m_value, raw, sizeof raw);
}

std::size_t CVTFloat::FromText(const char* text) {
    double value = 0.0;
    const std::size_t n = ParseNumber(text, value);
    if (n != 0) {
        m_value = value;
    }
    return n;
}

void CVTFloat::ToText(std::ostream& stream) const {
    // Negative results print as their 32-bit pattern: -2.0 becomes -1.5, rounds to -1 and prints
    // as ffffffffh in hex.
    const auto r = static_cast<std::uint32_t>(RoundedTo32(m_value));
    std::string out;
    switch (m_displayFormat) {
    case kFormatBin:
        out = r == 0 ? std::string() : InBase(r, 2);
        out += 'b';
        break;
    case kFormatOct:
        stream << std::oct;
        out = InBase(r, 8) + "o";
        break;
    case kFormatHex:
        stream << std::hex;
        out = InBase(r, 16) + "h";
        break;
    case kFormatHex0x:
        stream << std::hex;
        out = "0x" + InBase(r, 16);
        break;
    default: {
        // Default stream settings: six significant digits, general notation.
        std::ostringstream plain;
        // The classic locale keeps the decimal point a "." whatever global locale the program has
        // set.
        plain.imbue(std::locale::classic());
        plain << m_value;
        out = plain.str();
        break;
    }
    }
    // The text is written unformatted, so the stream's width and fill settings do not pad it.
    stream.write(out.data(), static_cast<std::streamsize>(out.size()));
}

std::size_t CVTFloat::CopyRaw(void* buffer, std::size_t capacity) const {
    // A buffer too small for a whole double receives nothing, not a partial value.
    if (buffer == nullptr || capacity < sizeof(double)) {
        return 0;
    }
    std::memcpy(buffer, &m_value, sizeof(double));
    return sizeof(double);
}

int CVTFloat::CompareRaw(const void* data, std::size_t size) const {
    if (data == nullptr || size < sizeof(double)) {
        return 1; // nothing to compare with: the value is the greater
    }
    double other = 0.0;
    std::memcpy(&other, data, sizeof other);
    // If either value is NaN, both tests fail and 0 (equal) is returned.
    if (m_value < other) {
        return -1;
    }
    return m_value > other ? 1 : 0;
}

bool CVTFloat::SetOption(const char* text) {
    int code = 0;
    if (!ParseDisplayFormat(text, code)) {
        return false;
    }
    m_displayFormat = code;
    return true;
}

// ---- string and identifier ----

void CVTTextBase::SetRaw(const void* data, std::size_t size) {
    // Null data empties the text whatever size says.
    if (data == nullptr) {
        m_text.clear();
        return;
    }
    // Exactly size bytes are taken, zero bytes included.
    m_text.assign(static_cast<const char*>(data), size);
}

std::size_t CVTTextBase::CopyRaw(void* buffer, std::size_t capacity) const {
    if (buffer == nullptr) {
        return 0;
    }
    const std::size_t n = capacity < m_text.size() ? capacity : m_text.size();
    std::memcpy(buffer, m_text.data(), n);
    // The terminator is written only if room remains, so a buffer filled exactly is left
    // unterminated.
    if (n < capacity) {
        static_cast<char*>(buffer)[n] = '\0';
    }
    return n;
}

int CVTTextBase::CompareRaw(const void* data, std::size_t size) const {
    return CompareTextRule(m_text.data(), m_text.size(), data, size);
}

std::size_t CVTString::FromText(const char* text) {
    // A string item must open with a single quote.
    if (text == nullptr || text[0] != '\'') {
        return 0;
    }
    std::string read;
    std::size_t i = 1;
    for (;;) {
        const char c = text[i];
        // An unclosed quote fails the whole read and leaves the stored text unchanged.
        if (c == '\0') {
            return 0;
        }
        if (c == '\'') {
            break;
        }
        if (c == '\\') {
            char escaped = 0;
            // A backslash before a digit or before the end of the text makes the whole read fail.
            if (ParseEscape(text + i, escaped) == 0) {
                return 0;
            }
            read += escaped;
            i += 2;
        } else {
            read += c;
            ++i;
        }
    }
    m_text = std::move(read);
    // The count includes both quotes: "'ab'" stops at index 3 and returns 4.
    return i + 1;
}

void CVTString::ToText(std::ostream& stream) const {
    std::string out = "'";
    AppendEscaped(out, reinterpret_cast<const std::uint8_t*>(m_text.data()), m_text.size());
    out += '\'';
    stream.write(out.data(), static_cast<std::streamsize>(out.size()));
}

std::size_t CVTIdentifier::FromText(const char* text) {
    // A leading digit is refused, and a text with no identifier character also returns 0, so the
    // stored text is kept in both cases.
    if (text == nullptr || (text[0] >= '0' && text[0] <= '9')) {
        return 0;
    }
    std::size_t n = 0;
    for (;; ++n) {
        const char c = text[n];
        const bool part =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
        if (!part) {
            break;
        }
    }
    if (n != 0) {
        m_text.assign(text, n);
    }
    return n;
}

void CVTIdentifier::ToText(std::ostream& stream) const {
    stream.write(m_text.data(), static_cast<std::streamsize>(m_text.size()));
}

// ---- bool ----

void CVTBool::SetRaw(const void* data, std::size_t size) {
    // The first byte is stored as it is, so any nonzero byte later prints as true.
    m_value = (data == nullptr || size == 0) ? 0 : *static_cast<const std::uint8_t*>(data);
}

std::size_t CVTBool::FromText(const char* text) {
    if (text == nullptr) {
        return 0;
    }
    // Only a prefix is matched: "trueish" reads as true and consumes 4 characters.
    if (std::strncmp(text, "true", 4) == 0) {
        m_value = 1;
        return 4;
    }
    if (std::strncmp(text, "false", 5) == 0) {
        m_value = 0;
        return 5;
    }
    return 0;
}

void CVTBool::ToText(std::ostream& stream) const {
    stream << (m_value != 0 ? "true" : "false");
}

std::size_t CVTBool::CopyRaw(void* buffer, std::size_t capacity) const {
    if (buffer == nullptr || capacity == 0) {
        return 0;
    }
    *static_cast<std::uint8_t*>(buffer) = m_value;
    return 1;
}

int CVTBool::CompareRaw(const void* data, std::size_t size) const {
    if (data == nullptr || size == 0) {
        return 1; // nothing to compare with: the value is the greater
    }
    const bool own = m_value != 0;
    // Only truth values are compared, so the bytes 1 and 2 count as equal.
    const bool other = *static_cast<const std::uint8_t*>(data) != 0;
    if (own == other) {
        return 0;
    }
    return own ? 1 : -1;
}

// ---- undef ----

void CVTUndef::ToText(std::ostream& stream) const {
    stream << "undef";
}

int CVTUndef::CompareRaw(const void* data, std::size_t size) const {
    // The result is 1 only for null data of size 0; any other data compares as equal.
    return (data == nullptr && size == 0) ? 1 : 0;
}
