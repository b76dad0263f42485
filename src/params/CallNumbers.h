// Call numbers and call handling without the window: the digit records of
// the alarm number, the PC number and the busy numbers, the PIN, the busy
// timer with the confirmation flag, the off-hook mode with the on-hook time
// and the dial pause, as the device commands carry them and as its answers
// show them.
#pragma once

#include "connection/AnswerLine.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace params {

// ------------------------------------------------------------------ digit records
// A record is 39 characters: eight groups of four nibbles separated by blanks.
// Digits stay, "*" is "c", "#" is "d", "f" marks a position without a digit.
enum class RecordKind {
    AlarmNumber, // position 0: "c" (flag set) or "d"; digits from position 1
    PcNumber,    // digits from position 0
    BusyNumber,  // position 0: the index 0 to 3; digits from position 1
};

inline constexpr std::size_t kMaxNumberLength = 30;

// A number a record can carry unchanged: at most 30 characters; the alarm and
// busy numbers only of digits, "*" and "#"; the PC number of printable ASCII
// characters (those that are no digit, "*" or "#" keep an "f" in their place).
bool numberFits(RecordKind kind, std::string_view number);
// The record of a number. flag: the alarm-number flag; index: the busy-number
// index 0 to 3.
std::string buildRecord(RecordKind kind, std::string_view number, bool flag = false, int index = 0);
// The write commands ("c 69", "c 6e", "c 79") with their records.
std::string alarmNumberWriteCommand(std::string_view number, bool flag);
std::string pcNumberWriteCommand(std::string_view number);
std::string busyNumberWriteCommand(int index, std::string_view number);
// "c 7a k" for the busy number k (0 to 3).
std::string busyNumberReadCommand(int index);

// The number of a record in an answer, from position `from`: up to an
// upper-case "F", a ";", the end of the line or 30 characters; "C" is "*", "D"
// is "#", blanks are skipped, everything else is taken as it stands.
std::string numberFromAnswer(const conn::AnswerLine& line, std::size_t from);
// The alarm-number flag: answer position 4 is "C".
bool alarmFlagFromAnswer(const conn::AnswerLine& line);

// ------------------------------------------------------------------ PIN
// A PIN the write can carry: exactly four decimal digits.
bool pinFits(std::string_view pin);
// "c 66 0 %04x ffff" with the four digits read as a hexadecimal number, so
// they are sent as they stand.
std::string pinWriteCommand(std::string_view pin);
// Answer positions 4 to 7, as received.
std::string pinFromAnswer(const conn::AnswerLine& line);

// ------------------------------------------------------------------ busy timer
inline constexpr int kBusyTimerMin = 25;
inline constexpr int kBusyTimerMax = 1280;
struct BusyTimer {
    int position = 45;         // seconds, the scroll bar position
    bool confirmation = false; // answer position 7 is "1"
};
// "r 0 000c 00tt": code tt from position 11; position code x 5 + 25, or 1280
// for a code above 251. nullopt when the code is no hexadecimal field.
std::optional<BusyTimer> busyTimerFromAnswer(const conn::AnswerLine& line);
// The code the device stores: (position - 25) / 5.
int busyTimerCode(int position);
std::string busyTimerWriteCommand(bool confirmation, int position);
// A typed busy-timer value held to 25..1280.
int clampBusyTimer(int32_t value);

// ------------------------------------------------------------------ off-hook
struct OffHook {
    int mode = 0;       // 0 to 3: bits 0 and 1 of the digit at position 7
    int onHookTime = 0; // 0 to 255: positions 11 and 12
};
// nullopt when position 7 or positions 11 and 12 are no hexadecimal field.
std::optional<OffHook> offHookFromAnswer(const conn::AnswerLine& line);
// The on-hook time as typed: a decimal number 0 to 255, nothing else (an empty
// or non-numeric text has no value).
std::optional<int> onHookValue(std::string_view text);
std::string offHookWriteCommand(int mode, int onHookTime);

// ------------------------------------------------------------------ dial pause
struct DialPause {
    bool on = false;   // position 7 is "1"
    uint16_t word = 0; // the second word, written back unchanged
};
// nullopt when the second word is no hexadecimal field.
std::optional<DialPause> dialPauseFromAnswer(const conn::AnswerLine& line);
std::string dialPauseWriteCommand(bool on, uint16_t word);

} // namespace params
