// Number items, escapes and display format names of the sequence notation.
#include "vartype/Notation.h"

#include <cstdlib>
#include <cstring>
#include <locale.h>

namespace {

// Characters a number item may be made of.
bool InNumberScan(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == '+' ||
           c == '-' || c == '.' || c == 'o' || c == 'h';
}

// Value of c as a digit of base (2, 8 or 16), -1 if it is none.
int DigitValue(char c, int base) {
    int d = -1;
    if (c >= '0' && c <= '9') {
        d = c - '0';
    } else if (c >= 'a' && c <= 'f') {
        d = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
        d = c - 'A' + 10;
    }
    return d < base ? d : -1;
}

// strtod in the "C" locale: the decimal point is always ".", whatever locale
// the program has set.
double DecimalValue(const char* text) {
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    // Only the decimal form counts: a "0x" after the sign is the number 0, not
    // the start of a hexadecimal float.
    const char* p = text;
    if (*p == '+' || *p == '-') {
        ++p;
    }
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        return 0.0;
    }
    if (cLocale == static_cast<locale_t>(nullptr)) {
        return std::atof(text);
    }
    return strtod_l(text, nullptr, cLocale);
}

} // namespace

std::size_t ParseNumber(const char* text, double& value) {
    if (text == nullptr) {
        return 0;
    }
    std::size_t n = 0;
    while (InNumberScan(text[n])) {
        ++n;
    }
    if (n == 0) {
        return 0;
    }
    const char last = text[n - 1];
    int base = 0;
    if (last == 'b') {
        base = 2;
    } else if (last == 'o') {
        base = 8;
    } else if (last == 'h') {
        base = 16;
    }
    if (base != 0) {
        if (n < 2) {
            return 0;
        }
        std::size_t i = 0;
        bool negative = false;
        if (text[0] == '-' || text[0] == '+') {
            negative = text[0] == '-';
            i = 1;
        }
        std::uint32_t acc = 0; // wraps modulo 2^32 like the device tools do
        for (; i < n - 1; ++i) {
            const int d = DigitValue(text[i], base);
            if (d < 0) {
                return 0;
            }
            acc = acc * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(d);
        }
        value = negative ? -static_cast<double>(acc) : static_cast<double>(acc);
        return n;
    }
    if (last < '0' || last > '9') {
        return 0;
    }
    int points = 0;
    int signs = 0;
    int exponents = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            continue;
        }
        if (c == '.') {
            ++points;
        } else if (c == '+' || c == '-') {
            ++signs;
        } else if (c == 'e' || c == 'E') {
            ++exponents;
        } else {
            break;
        }
    }
    if (points > 1 || exponents > 1 || signs > (exponents == 0 ? 1 : 2)) {
        return 0;
    }
    value = DecimalValue(text);
    return n;
}

std::size_t ParseEscape(const char* text, char& character) {
    if (text == nullptr || text[0] != '\\') {
        return 0;
    }
    const char c = text[1];
    if (c == '\0' || (c >= '0' && c <= '9')) {
        return 0;
    }
    switch (c) {
    case 'r':
        character = '\r';
        break;
    case 'n':
        character = '\n';
        break;
    case 't':
        character = '\t';
        break;
    default:
        character = c;
        break;
    }
    return 2;
}

bool ParseDisplayFormat(const char* name, int& code) {
    static const char* const names[] = {"bin", "oct", "dec", "hex", "hex0x", "str", "chr"};
    if (name == nullptr) {
        return false;
    }
    for (int i = 0; i < 7; ++i) {
        if (std::strcmp(name, names[i]) == 0) {
            code = i;
            return true;
        }
    }
    return false;
}

std::uint8_t NumberToByte(double value) {
    // The range check keeps the conversion defined; outside it (and for NaN) the
    // integer is INT64_MIN, whose low byte is 0.
    if (!(value >= -9223372036854775808.0 && value < 9223372036854775808.0)) {
        return 0;
    }
    return static_cast<std::uint8_t>(static_cast<std::uint64_t>(static_cast<std::int64_t>(value)) & 0xFFu);
}

void AppendEscaped(std::string& out, const std::uint8_t* data, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint8_t b = data[i];
        switch (b) {
        case 0x0D:
            out += "\\r";
            break;
        case 0x0A:
            out += "\\n";
            break;
        case 0x09:
            out += "\\t";
            break;
        case '\'':
            out += "\\'";
            break;
        default:
            if (b < 0x20 || b >= 0x80) {
                out += "\\#";
            } else {
                out += static_cast<char>(b);
            }
            break;
        }
    }
}
