// The options word (register 3a) and the range alarm (register 2b) without
// the window: the word to and from a plain set of option flags, the command
// texts, the answers, and the number forms of the range-alarm edits.
#pragma once

#include "connection/AnswerLine.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace params {

// The option check boxes of the BRONDA group, one flag each.
struct OptionBoxes {
    bool dectInCharge = false;  // bit 1,  CheckBoxDECTinChargeBronda
    bool hospital = false;      // bit 2,  CheckBoxHospitalTarvoSoS
    bool batLow = false;        // bit 7,  CheckBoxBatLowTarvoSoS
    bool indToneOff = false;    // bit 8,  CheckBoxIndToneOffBronda
    bool personalAlarm = false; // bit 9, CheckBoxPersonalAlarmQL
    bool quickAlarm = false;    // bit 10, CheckBoxQuickAlarm
    bool icCMicOff = false;     // bit 12, CheckBoxIcCMicOffBronda
    bool silentAlarm = false;   // bit 14, CheckBoxSilentAlarmTarvoSoS
    bool micDelay = false;      // bit 15, CheckBoxMicDelay

    bool operator==(const OptionBoxes&) const = default;
};

inline constexpr uint16_t kOptionAlwaysSet = 0x0010; // bit 4: always 1 when written

// The word the unit is written: the bits of the set flags plus bit 4; the
// bits without a box (0, 3, 5, 6, 11, 13) are 0.
uint16_t optionsWordFromBoxes(const OptionBoxes& boxes);
// The flags of a word; bits without a box are ignored.
OptionBoxes boxesFromOptionsWord(uint16_t word);

// "{'c 66 3a %04x 0'0dh 0ah}" for the flags.
std::string optionsWriteCommand(const OptionBoxes& boxes);
// The word of a success answer "r 0 WWWW ...", read from position 4; nothing
// for any other answer or a word that is no hexadecimal field.
std::optional<uint16_t> optionsWordFromAnswer(const conn::AnswerLine& line);

// The word as the configuration file keeps it: four upper-case hex digits.
std::string optionsWordText(uint16_t word);
// An options word from a text such as the configuration file's: leading
// blanks and an optional 0x, then hexadecimal digits up to the first other
// character. No word (nullopt) for a text without a digit or a value above
// FFFF: such a text names no options, and applying 0 would clear them all.
std::optional<uint16_t> optionsWordFromText(std::string_view text);

// ---------------------------------------------------------------- range alarm

struct RangeAlarm {
    int value = 0; // range-alarm value, 0 = off
    int rssi = 0;  // RSSI threshold
};

inline constexpr int kRangeValueMax = 255;
inline constexpr int kRangeRssiMax = 63;

// Value at positions 4 to 7 and RSSI at 9 to 12 of a success answer;
// nothing when either is no hexadecimal field.
std::optional<RangeAlarm> rangeAlarmFromAnswer(const conn::AnswerLine& line);
// The texts the range edits show: "%3d" and "%2d".
std::string rangeValueText(int value);
std::string rangeRssiText(int rssi);
// "{'c 66 2b %04x %04x'0dh 0ah}"; the value is sent as 0 when the range alarm is off.
std::string rangeWriteCommand(bool rangeOff, const RangeAlarm& range);

// The range write from the texts of the two edits, each checked against its
// field's form before it enters the command: the RSSI threshold is a number
// 0..63 (an empty field is refused: sending 0 would change the unit's
// threshold to a value nobody typed); the value is a number 0..255 unless the range alarm is
// off (then 0 is sent whatever the edit holds). An empty value with the range
// alarm on is refused too: sending 0 would switch the alarm off unasked.
enum class RangeField { None, Value, Rssi };
struct RangeWrite {
    RangeField bad = RangeField::None; // the first field that does not fit
    std::string command;               // empty when a field does not fit
};
RangeWrite rangeWriteFromTexts(bool rangeOff, std::string_view valueText, std::string_view rssiText);

// A decimal number as a technician types it: optional leading blanks, an
// optional sign, then only digits, within the 32-bit range. Nothing for any
// other text (also the empty one).
std::optional<int> decimalFromText(std::string_view text);

} // namespace params
