// Helpers of the sequence notation, shared by the value types.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Display format codes (ToText of "vector" and "float").
constexpr int kFormatBin = 0;
constexpr int kFormatOct = 1;
constexpr int kFormatDec = 2;
constexpr int kFormatHex = 3;
constexpr int kFormatHex0x = 4;
constexpr int kFormatStr = 5;
constexpr int kFormatChr = 6;

// Reads a number item at the start of a zero-terminated text: binary ("101b"),
// octal ("17o"), hexadecimal ("1fh") with an optional sign, or decimal floating
// point ("-1.5e2"). Returns the number of characters consumed, 0 if the text
// does not start with a number (text may be null).
std::size_t ParseNumber(const char* text, double& value);

// Reads an escape at a backslash: "\r", "\n", "\t", or any other character
// except a decimal digit standing for itself. Returns 2 and the character, or
// 0 (a digit, the end of the text, or text not starting with a backslash).
std::size_t ParseEscape(const char* text, char& character);

// True and the code if name is exactly one of "bin", "oct", "dec", "hex",
// "hex0x", "str", "chr".
bool ParseDisplayFormat(const char* name, int& code);

// The byte a number stands for: the value truncated toward zero to a 64-bit
// signed integer (values outside that range, and NaN, give INT64_MIN), low 8 bits.
std::uint8_t NumberToByte(double value);

// The whitespace of the notation: every character 0x01 to 0x20 and 0x80 to 0xFF.
inline bool IsNotationSpace(char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u >= 0x01 && u <= 0x20) || u >= 0x80;
}

// Appends bytes in the escaped form used inside quoted text: \r \n \t \' for
// CR, LF, TAB and the single quote, \# for every other byte below 0x20 and every
// byte from 0x80, everything else (the backslash included) unchanged.
void AppendEscaped(std::string& out, const std::uint8_t* data, std::size_t size);
