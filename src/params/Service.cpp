/*
 * Plain functions for the service group decode the firmware, battery, temperature and speech
 * phrase answers from fixed positions of an answer line, and build the phrase write command.
 * nullopt tells the caller the answer carries nothing to show or send. The phrase edit check and
 * the write command share one digit parser, so they judge a text alike.
 */
#include "params/Service.h"

#include "connection/CommandFormat.h"
#include "connection/FunctionIds.h"
#include "params/NumberText.h"

#include <cstdio>

namespace params::service {

namespace {

// The digits of a decimal text with blanks around it; nullopt when the text
// holds anything else (an empty text holds no digits and is not a number).
std::optional<std::string_view> decimalDigits(std::string_view text) {
    if (!isDecimalNumber(text))
        return std::nullopt;
    // front() and back() need a non-empty view, so the trimming relies on isDecimalNumber having
    // already rejected a text without digits.
    while (text.front() == ' ')
        text.remove_prefix(1);
    while (text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

// The value of a digit run, held at 9999 so long runs cannot overflow.
int boundedValue(std::string_view digits) {
    int value = 0;
    for (char c : digits) {
        // Any run past four digits stops at 9999, which is still above 255, so the callers still
        // clamp or refuse it.
        value = value * 10 + (c - '0');
        if (value > 9999)
            return 9999;
    }
    return value;
}

} // namespace

// ------------------------------------------------------------------ firmware

std::optional<std::string> firmwareText(const conn::AnswerLine& line) {
    // A success answer of nine characters or fewer gives nullopt, and the decoder then returns
    // Stop without touching the firmware row.
    if (!line.isSuccess() || line.size() <= 9)
        return std::nullopt;
    return line.rest(4);
}

bool isSupportedFirmware(std::string_view text) {
    // Only the second character counts: "F4…" and "X6…" pass, "F5…" does not, and a text under two
    // characters never passes.
    return text.size() >= 2 && (text[1] == '4' || text[1] == '6');
}

bool isF4Firmware(std::string_view text) {
    return text.starts_with("F4");
}

// ------------------------------------------------------------------ battery

BatteryBand batteryBand(uint32_t level) {
    // At the bounds, 4000 itself is Fair and 3650 itself is Low.
    if (level > 4000)
        return BatteryBand::Good;
    if (level > 3650)
        return BatteryBand::Fair;
    return BatteryBand::Low;
}

std::optional<BatteryReading> decodeBattery(const conn::AnswerLine& line) {
    if (!line.isSuccess() || line.size() < 29)
        return std::nullopt;
    const auto level = line.hexField(25, 4);
    if (!level)
        return std::nullopt;
    BatteryReading r;
    r.level = static_cast<uint32_t>(*level);
    r.band = batteryBand(r.level);
    // Only the level must parse as hexadecimal; positions 30 and 31 are shown as they stand.
    r.shown = line.field(25, 4) + " " + line.field(30, 2);
    return r;
}

// ------------------------------------------------------------------ temperature

std::optional<std::string> temperatureText(const conn::AnswerLine& line) {
    // A failed answer still yields a text, so the edit shows "not available!" instead of keeping
    // an old reading.
    if (!line.isSuccess())
        return std::string(kTemperatureNotAvailable);
    if (line.field(4, 3) != "08:")
        return std::nullopt;
    const auto byte = line.hexField(7, 2);
    if (!byte)
        return std::nullopt;
    // The byte is read as signed: 0xF0 is -16, giving (-16 + 46) / 2 = 15; 0x05 gives 51 / 2 = 25.
    const auto raw = static_cast<int8_t>(static_cast<uint8_t>(*byte & 0xFF));
    const int degrees = (raw + 46) / 2; // integer division rounds toward zero
    char buf[16];
    std::snprintf(buf, sizeof buf, "%3d", degrees);
    return std::string(buf);
}

// ------------------------------------------------------------------ speech phrase

std::optional<int> phraseNumber(const conn::AnswerLine& line) {
    if (!line.isSuccess())
        return std::nullopt;
    const auto v = line.hexField(6, 2);
    if (!v)
        return std::nullopt;
    // The display is the unit's index plus one: index 0 shows as 1, 254 as 255, and 255 (none) as
    // 0.
    return *v >= 255 ? 0 : *v + 1;
}

PhraseLanguage phraseLanguage(int number) {
    switch (number) {
    case 1:
        return PhraseLanguage::German;
    case 2:
        return PhraseLanguage::English;
    case 3:
        return PhraseLanguage::French;
    case 4:
        return PhraseLanguage::Italian;
    case 5:
        return PhraseLanguage::Spanish;
    default:
        return PhraseLanguage::None;
    }
}

PhraseEdit checkPhraseEdit(std::string_view text) {
    if (text.empty())
        return PhraseEdit::Keep;
    const auto digits = decimalDigits(text);
    if (!digits)
        return PhraseEdit::NotANumber;
    return boundedValue(*digits) >= 256 ? PhraseEdit::Clamp : PhraseEdit::Keep;
}

std::optional<std::string> phraseWriteCommand(std::string_view text) {
    int n = 0;
    if (!text.empty()) {
        const auto digits = decimalDigits(text);
        if (!digits)
            return std::nullopt;
        n = boundedValue(*digits);
        if (n > 255)
            return std::nullopt;
    }
    // This is the inverse of phraseNumber: the shown 1 writes index 0, which reads back as 1, and
    // 0 or an empty text writes 255.
    return conn::formatCommand(conn::cmd::PhraseWrite, {n != 0 ? n - 1 : 255});
}

} // namespace params::service
