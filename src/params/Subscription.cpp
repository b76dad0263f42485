/*
 * Converts subscription values between the unit's command and answer texts and the digits the
 * technician sees. The AC is right-aligned into a nine-character argument. PARK and SARI words
 * arrive as hex, are shifted left by two bits and shown as 11 octal digits, and a SARI write
 * undoes that shift. One weighted mod-11 check digit serves both PARK and SARI. Every function is
 * stateless.
 */
#include "params/Subscription.h"

#include "connection/CommandFormat.h"
#include "connection/FunctionIds.h"
#include "params/NumberText.h"

#include <cstdio>

namespace params {

namespace {

std::string octal11(uint32_t value) {
    char buf[16];
    // "%011o" pads to 11 digits, and any 32-bit value fits in 11 octal digits, so the 16-byte
    // buffer is enough.
    std::snprintf(buf, sizeof buf, "%011o", value);
    return buf;
}

// Up to 11 octal digits as an unsigned number; nullopt for any other character
// or a value beyond 32 bits. The empty text is 0.
std::optional<uint32_t> octalValue(std::string_view text) {
    if (text.size() > 11)
        return std::nullopt;
    // A 64-bit sum, because 11 octal digits can reach 2^33 - 1, which would wrap a 32-bit value
    // before the range check.
    uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '7')
            return std::nullopt;
        v = v * 8 + static_cast<uint64_t>(c - '0');
    }
    if (v > 0xFFFFFFFFull)
        return std::nullopt;
    return static_cast<uint32_t>(v);
}

} // namespace

// ------------------------------------------------------------------ AC

bool acFits(std::string_view digits) {
    if (digits.size() > 8)
        return false;
    for (char c : digits)
        if (!isDigit(c))
            return false;
    return true;
}

std::string acArgument(std::string_view digits) {
    std::string arg = "ffff ffff";
    // Of a longer text only the last eight digits are kept.
    if (digits.size() > 8)
        digits = digits.substr(digits.size() - 8);
    std::size_t pos = 8;
    // Walks the digits from the last one, filling leftwards from position 8. "123" gives "ffff
    // f123"; "12345678" gives "1234 5678".
    for (std::size_t i = digits.size(); i-- > 0;) {
        arg[pos] = digits[i];
        // Stops before decrementing 0, which would wrap the unsigned position.
        if (pos == 0)
            break;
        --pos;
        // Position 4 is the blank between the two halves, so it is skipped.
        if (pos == 4)
            --pos;
    }
    return arg;
}

std::string acWriteCommand(bool factory, std::string_view digits) {
    return conn::formatCommand(factory ? conn::cmd::AcWriteFactory : conn::cmd::AcWrite,
                               {acArgument(digits)});
}

std::string_view acReadCommand(bool factory) {
    return factory ? conn::cmd::AcReadFactory : conn::cmd::AcRead;
}

std::string acFromAnswer(const conn::AnswerLine& line) {
    std::string out;
    for (char c : line.rest(4)) {
        if (c == ';')
            break;
        // The upper-case "F" padding and blanks are dropped. A lower-case "f" is kept.
        if (c == 'F' || c == ' ')
            continue;
        out += c;
    }
    return out;
}

// ------------------------------------------------------------------ check digit

std::string checkDigit(std::string_view chars, int firstWeight, int startSum) {
    long sum = startSum;
    int weight = firstWeight;
    for (char c : chars)
        sum += static_cast<long>(static_cast<unsigned char>(c) - '0') * weight++;
    if (sum < 0)
        return {};
    const long r = sum % 11;
    return r == 10 ? std::string("*") : std::string(1, static_cast<char>('0' + r));
}

std::string parkCheckDigit(std::string_view octal) {
    if (octal.size() < 11)
        return {};
    // The first 11 characters only, with weights 3 to 13 after the start of 5.
    return checkDigit(octal.substr(0, 11), 3, 5);
}

// ------------------------------------------------------------------ PARK

ParkAnswer parkFromAnswer(const conn::AnswerLine& line) {
    ParkAnswer park;
    // The line is read to its end or to an "N", capped at position 200.
    for (std::size_t pos = 4; pos < line.size() && pos < 200; ++pos) {
        const char c = line.at(pos);
        if (c == 'N')
            break;
        park.hex += c;
    }
    if (park.hex.empty())
        return park;
    std::string word = park.hex.substr(0, 8);
    // A first hex digit from '8' up is replaced by '1' before conversion. The text is never empty
    // here, so word[0] exists.
    if (word[0] > '7')
        word[0] = '1';
    const uint32_t value = static_cast<uint32_t>(conn::hexToInt(word));
    // For example, the word "00000001" gives 1 << 2 = 4, shown as "00000000004".
    park.octal = octal11((value << 2) & 0x7FFFFFFFu);
    return park;
}

// ------------------------------------------------------------------ SARI

std::optional<std::string> sariFromAnswer(const conn::AnswerLine& line) {
    std::string copied;
    for (std::size_t pos = 4; pos < line.size() && copied.size() < 200; ++pos) {
        const char c = line.at(pos);
        // The digits stop at ";" or "N". If none were copied, the SARI is off.
        if (c == ';' || c == 'N')
            break;
        copied += c;
    }
    if (copied.empty())
        return std::nullopt;
    // The value is kept to 31 bits before the same two-bit left shift as the PARK. Bits shifted
    // past 32 are lost.
    const uint32_t value = static_cast<uint32_t>(conn::hexToInt(copied)) & 0x7FFFFFFFu;
    return octal11(value << 2);
}

std::string sariShownCheckDigit(std::string_view shown) {
    return checkDigit(shown, 3, 5);
}

std::optional<SariEntry> sariEntry(std::string_view typed) {
    if (typed.size() < 14)
        return std::nullopt;
    SariEntry e;
    e.length = std::string(typed.substr(0, 2));
    e.digits = std::string(typed.substr(2, 11));
    // Weights 1 to 13 with start 0, over the two-character length field and the 11 digits.
    e.check = checkDigit(typed.substr(0, 13), 1, 0);
    e.checkComputed = !e.check.empty();
    // This compares the last typed character, which is the 14th only when exactly 14 were typed.
    e.mismatch = e.checkComputed && typed.substr(typed.size() - 1) != e.check;
    return e;
}

bool sariFits(bool off, std::string_view shown) {
    // With the SARI off, an empty field is accepted and reads as 0.
    if (!off && shown.empty())
        return false;
    return octalValue(shown).has_value();
}

std::string sariWriteCommand(bool off, std::string_view shown) {
    // The right shift undoes the left shift made when reading. For example, "00000000004" gives 4,
    // then 1, sent as the halves 0 and 1.
    const uint32_t value = octalValue(shown).value_or(0) >> 2;
    return conn::formatCommand(conn::cmd::SariWrite, {off ? '1' : '0', static_cast<long>(value >> 16),
                                                      static_cast<long>(value & 0xFFFF)});
}

} // namespace params
