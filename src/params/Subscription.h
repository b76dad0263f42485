// Subscription data without the window: the authentication code (AC), the
// PARK of the base station and the SARI, as the device commands carry them
// and as its answers show them, plus the check digit shared by PARK and SARI.
#pragma once

#include "connection/AnswerLine.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace params {

// ------------------------------------------------------------------ AC
// An AC the write command can carry: at most eight decimal digits (none
// writes the empty code "ffff ffff"). Anything else (a ninth digit, a letter,
// a quote from a loaded file) would corrupt the command.
bool acFits(std::string_view digits);
// The nine-character argument "ffff ffff" with the digits right-aligned
// (the blank at position 4 is stepped over). Only for an AC that fits.
std::string acArgument(std::string_view digits);
// The whole write command, normal or factory AC.
std::string acWriteCommand(bool factory, std::string_view digits);
std::string_view acReadCommand(bool factory);
// The AC shown from an answer: the characters from position 4 up to a ";",
// without upper-case "F" and blanks.
std::string acFromAnswer(const conn::AnswerLine& line);

// ------------------------------------------------------------------ check digit
// sum = startSum + the sum of (character - '0') x weight, the weight being
// firstWeight for the first character and one more for each next one.
// A negative sum gives no digit (empty text); otherwise sum mod 11, "*" for 10.
std::string checkDigit(std::string_view chars, int firstWeight, int startSum);
// The check digit of an 11-digit PARK or SARI: the length field "31" counts 5,
// the digits weigh 3 to 13. Empty for fewer than 11 characters; of a longer
// text the first 11 count.
std::string parkCheckDigit(std::string_view octal);

// ------------------------------------------------------------------ PARK
struct ParkAnswer {
    std::string hex;   // as received (empty: the device holds no PARK)
    std::string octal; // the PARK word as 11 octal digits (empty when hex is)
};
// The characters from position 4 up to the end of the line or an "N"; their
// first eight form the PARK word (a first character above "7" counts as 1),
// shifted left by two bits, kept to 31 bits and written "%011o".
ParkAnswer parkFromAnswer(const conn::AnswerLine& line);

// ------------------------------------------------------------------ SARI
// The SARI digits shown from an answer ("%011o" of the value shifted left by
// two bits), or nothing when the answer carries no SARI (the SARI is off).
std::optional<std::string> sariFromAnswer(const conn::AnswerLine& line);
// The check digit over the shown SARI digits (weights 3, 4, ... after the 5 of
// the length field); empty when the sum is negative.
std::string sariShownCheckDigit(std::string_view shown);

// What a typed SARI of 14 or more characters yields: the length field, the
// 11 digits, the check digit computed over the first 13 characters (empty when
// that sum is negative) and whether the typed last character differs from it.
struct SariEntry {
    std::string length;
    std::string digits;
    std::string check;
    bool checkComputed = false; // false: the sum was negative
    bool mismatch = false;
};
// nullopt for fewer than 14 characters (no check is made then).
std::optional<SariEntry> sariEntry(std::string_view typed);

// The shown SARI digits a write can carry: up to 11 octal digits whose value
// fits 32 bits; with the SARI on at least one digit (an empty field would
// write SARI 0, a value nobody read or typed).
bool sariFits(bool off, std::string_view shown);
// "{'c 127 %c %04x %04x'0dh 0ah}": the off flag and the value shifted right
// by two bits, in two 16-bit halves. Only for a SARI that fits.
std::string sariWriteCommand(bool off, std::string_view shown);

} // namespace params
