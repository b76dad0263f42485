// Number items, escapes, display format names and the number-to-byte rule.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>

#include "vartype/Notation.h"

namespace {

struct NumberCase {
    const char* text;
    std::size_t consumed; // 0: not a number
    double value;
};

TEST(ParseNumber, Table) {
    const NumberCase cases[] = {
        // suffixed forms
        {"0dh", 3, 13},
        {"0Dh", 3, 13},
        {"1fh", 3, 31},
        {"1ffh", 4, 511},
        {"101b", 4, 5},
        {"17o", 3, 15},
        {"-5h", 3, -5},
        {"+5h", 3, 5},
        {"-h", 2, 0},
        {"0b", 2, 0},
        {"1bh", 3, 27}, // "b" is a hex digit before the suffix
        {"ffffffffh", 9, 4294967295.0},
        {"100000000h", 10, 0},            // 32-bit accumulator wraps
        {"1ffffffffh", 10, 4294967295.0}, // wraps to the low 32 bits
        {"-100000001h", 11, -1},
        {"0dh,", 3, 13}, // stops at the first character outside the scan set
        {"0dh 0ah", 3, 13},
        // rejected suffixed forms
        {"h", 0, 0},
        {"b", 0, 0},
        {"o", 0, 0},
        {"ab", 0, 0}, // "a" is not a binary digit
        {"2b", 0, 0},
        {"8o", 0, 0},
        {"0dh0ah", 0, 0}, // the hex digits stop at the inner "h"
        {"+-5h", 0, 0},
        {"5-h", 0, 0},
        {"0DH", 0, 0}, // upper-case suffix: the scan ends in "D"
        // decimal forms
        {"31", 2, 31},
        {"-1", 2, -1},
        {"+7", 2, 7},
        {"1.9", 3, 1.9},
        {"-2.75", 5, -2.75},
        {"1e2", 3, 100},
        {"1E2", 3, 100},
        {"1e+2", 4, 100},
        {"-1.5e-1", 7, -0.15},
        {".5", 2, 0.5},
        {"1-2", 3, 1},      // one sign is allowed anywhere; atof stops at it
        {"1e+2-3", 6, 100}, // two signs with an exponent letter
        {"1o5", 3, 1},      // count is the scan, value is atof's prefix
        {"0x41", 1, 0},     // "0x" is not part of the notation
        {"12 34", 2, 12},
        {"1e400", 5, std::numeric_limits<double>::infinity()},
        // rejected decimal forms and other endings
        {"1.2.3", 0, 0},
        {"1e2e3", 0, 0},
        {"1-2-3", 0, 0},
        {"1e+2-3-4", 0, 0},
        {"1e", 0, 0},
        {"12abc", 0, 0},
        {"5.", 0, 0},
        {"-", 0, 0},
        {"", 0, 0},
        {"x41", 0, 0},
        {" 1", 0, 0},
        {"'1'", 0, 0},
    };
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(c.text);
        double value = -12345.0;
        EXPECT_EQ(ParseNumber(c.text, value), c.consumed);
        if (c.consumed != 0) {
            EXPECT_DOUBLE_EQ(value, c.value);
        } else {
            EXPECT_EQ(value, -12345.0) << "a rejected number must not set the value";
        }
    }
    double value = 0;
    EXPECT_EQ(ParseNumber(nullptr, value), 0u);
}

TEST(ParseNumber, DecimalPointIgnoresTheProgramLocale) {
    // A locale with a decimal comma must not change how "1.5" reads.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = previous != nullptr ? previous : "C";
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) {
        GTEST_SKIP() << "no de_DE locale on this machine";
    }
    double value = 0;
    EXPECT_EQ(ParseNumber("1.5", value), 3u);
    EXPECT_DOUBLE_EQ(value, 1.5);
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(NumberToByte, TruncatesTowardZeroThrough64Bits) {
    const struct {
        double value;
        int byte;
    } cases[] = {
        {0, 0x00},
        {-1, 0xFF},
        {255, 0xFF},
        {256, 0x00},
        {257, 0x01},
        {300, 0x2C},
        {2.9, 0x02},
        {-2.9, 0xFE}, // toward zero, not down
        {-0.9, 0x00},
        {511, 0xFF},
        {-5, 0xFB},
        {4294967295.0, 0xFF},
        {4294967296.0 + 65, 0x41},      // beyond 32 bits still exact
        {4503599627370751.0, 0xFF},     // 2^52 + 255
        {-4503599627370751.0, 0x01},    // two's complement of 2^52 + 255
        {9223372036854775808.0, 0x00},  // 2^63: out of range
        {-9223372036854775808.0, 0x00}, // INT64_MIN itself
        {1e30, 0x00},
        {-1e30, 0x00},
        {std::numeric_limits<double>::infinity(), 0x00},
        {-std::numeric_limits<double>::infinity(), 0x00},
        {std::numeric_limits<double>::quiet_NaN(), 0x00},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(NumberToByte(c.value), c.byte);
    }
}

TEST(ParseEscape, Table) {
    const struct {
        const char* text;
        std::size_t result;
        char character;
    } cases[] = {
        {"\\r", 2, '\r'}, {"\\n", 2, '\n'}, {"\\t", 2, '\t'},    {"\\'", 2, '\''}, {"\\\\", 2, '\\'},
        {"\\a", 2, 'a'},  {"\\#", 2, '#'},  {"\\rest", 2, '\r'}, {"\\0", 0, 0},    {"\\5", 0, 0},
        {"\\9", 0, 0},    {"\\", 0, 0},     {"r", 0, 0},         {"", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        char character = 'Z';
        EXPECT_EQ(ParseEscape(c.text, character), c.result);
        if (c.result != 0) {
            EXPECT_EQ(character, c.character);
        }
    }
    char character = 0;
    EXPECT_EQ(ParseEscape(nullptr, character), 0u);
}

TEST(ParseDisplayFormat, ExactNamesOnly) {
    const char* names[] = {"bin", "oct", "dec", "hex", "hex0x", "str", "chr"};
    for (int code = 0; code < 7; ++code) {
        int parsed = -1;
        EXPECT_TRUE(ParseDisplayFormat(names[code], parsed)) << names[code];
        EXPECT_EQ(parsed, code);
    }
    for (const char* bad : {"HEX", "Hex", "hex ", " hex", "hex0", "he", "", "binary"}) {
        int parsed = 42;
        EXPECT_FALSE(ParseDisplayFormat(bad, parsed)) << bad;
        EXPECT_EQ(parsed, 42);
    }
    int parsed = 42;
    EXPECT_FALSE(ParseDisplayFormat(nullptr, parsed));
}

} // namespace
