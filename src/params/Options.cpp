/*
 * Packs the option flags into the options word and back through one mask table. It turns words and
 * range-alarm values into command texts, reads them from answers, and parses the typed or stored
 * texts that feed them. Each parser returns nothing for a text that does not fit, so no command is
 * built from such a text.
 */
#include "params/Options.h"

#include "connection/CommandFormat.h"
#include "connection/FunctionIds.h"
#include "params/NumberText.h"

#include <cctype>
#include <cstdio>
#include <limits>

namespace params {

namespace {

struct OptionBit {
    uint16_t mask;
    bool OptionBoxes::*flag;
};

// Both conversions walk this one table, so a flag and its bit cannot drift apart. Bit 4 is absent
// from it, so reading ignores that bit and writing adds it separately.
constexpr OptionBit kOptionBits[] = {
    {0x0002, &OptionBoxes::dectInCharge},  {0x0004, &OptionBoxes::hospital},
    {0x0080, &OptionBoxes::batLow},        {0x0100, &OptionBoxes::indToneOff},
    {0x0200, &OptionBoxes::personalAlarm}, {0x0400, &OptionBoxes::quickAlarm},
    {0x1000, &OptionBoxes::icCMicOff},     {0x4000, &OptionBoxes::silentAlarm},
    {0x8000, &OptionBoxes::micDelay},
};

bool isBlank(char c) {
    // The same characters isspace accepts in the default C locale, fixed here so the parse does
    // not follow the locale.
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

} // namespace

uint16_t optionsWordFromBoxes(const OptionBoxes& boxes) {
    // Example: hospital and micDelay set give 0x0010 | 0x0004 | 0x8000 = 0x8014.
    uint16_t word = kOptionAlwaysSet;
    for (const OptionBit& b : kOptionBits)
        if (boxes.*b.flag)
            word |= b.mask;
    return word;
}

OptionBoxes boxesFromOptionsWord(uint16_t word) {
    OptionBoxes boxes;
    for (const OptionBit& b : kOptionBits)
        boxes.*b.flag = (word & b.mask) != 0;
    return boxes;
}

std::string optionsWriteCommand(const OptionBoxes& boxes) {
    return conn::formatCommand(conn::cmd::OptionsWrite, {static_cast<int>(optionsWordFromBoxes(boxes))});
}

std::optional<uint16_t> optionsWordFromAnswer(const conn::AnswerLine& line) {
    if (!line.isSuccess())
        return std::nullopt;
    const auto word = line.hexAt(4);
    if (!word)
        return std::nullopt;
    // Only the low 16 bits of the hex field are kept.
    return static_cast<uint16_t>(*word & 0xFFFF);
}

std::string optionsWordText(uint16_t word) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04X", static_cast<unsigned>(word));
    return buf;
}

std::optional<uint16_t> optionsWordFromText(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    // The 0x is skipped only when a hex digit follows it, so " 0x8014" reads as 0x8014.
    if (i + 2 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
        std::isxdigit(static_cast<unsigned char>(text[i + 2])))
        i += 2;
    uint32_t value = 0;
    std::size_t digits = 0;
    // Reading stops at the first other character: "12g" gives 0x12.
    for (; i < text.size() && std::isxdigit(static_cast<unsigned char>(text[i])); ++i, ++digits) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
        value = value * 16 + static_cast<uint32_t>(c <= '9' ? c - '0' : c - 'a' + 10);
        // This is checked after each digit, so "10000" fails at its fifth digit before the value
        // can grow further.
        if (value > 0xFFFF)
            return std::nullopt;
    }
    if (digits == 0)
        return std::nullopt;
    return static_cast<uint16_t>(value);
}

// ---------------------------------------------------------------- range alarm

std::optional<RangeAlarm> rangeAlarmFromAnswer(const conn::AnswerLine& line) {
    if (!line.isSuccess())
        return std::nullopt;
    const auto alarm = line.hexField(4, 4);
    const auto rssi = line.hexField(9, 4);
    if (!alarm || !rssi)
        return std::nullopt;
    return RangeAlarm{*alarm, *rssi};
}

std::string rangeValueText(int value) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%3d", value);
    return buf;
}

std::string rangeRssiText(int rssi) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%2d", rssi);
    return buf;
}

std::string rangeWriteCommand(bool rangeOff, const RangeAlarm& range) {
    return conn::formatCommand(conn::cmd::RangeAlarmWrite, {rangeOff ? 0 : range.value, range.rssi});
}

RangeWrite rangeWriteFromTexts(bool rangeOff, std::string_view valueText, std::string_view rssiText) {
    RangeWrite w;
    RangeAlarm range;
    // With the alarm off, the value text is not looked at and range.value stays 0. The value is
    // checked first, so when both fields are bad only Value is reported.
    if (!rangeOff) {
        const std::optional<int> a = decimalFromText(valueText);
        if (!a || *a < 0 || *a > kRangeValueMax) {
            w.bad = RangeField::Value;
            return w;
        }
        range.value = *a;
    }
    const std::optional<int> b = decimalFromText(rssiText);
    if (!b || *b < 0 || *b > kRangeRssiMax) {
        w.bad = RangeField::Rssi;
        return w;
    }
    range.rssi = *b;
    w.command = rangeWriteCommand(rangeOff, range);
    return w;
}

std::optional<int> decimalFromText(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    if (i == text.size())
        return std::nullopt;
    // The sum is kept in 64 bits and stopped at INT_MAX + 1, so "-2147483648" is accepted while
    // "2147483648" is not.
    int64_t value = 0;
    for (; i < text.size(); ++i) {
        // Any other character, including a trailing blank, refuses the text: "  5" fits, "5 " does
        // not.
        if (!isDigit(text[i]))
            return std::nullopt;
        value = value * 10 + (text[i] - '0');
        if (value > int64_t{std::numeric_limits<int>::max()} + 1)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    if (value > std::numeric_limits<int>::max() || value < std::numeric_limits<int>::min())
        return std::nullopt;
    return static_cast<int>(value);
}

} // namespace params
