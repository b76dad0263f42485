// The device service functions without the window: firmware version and its
// family check, battery level, temperature, speech phrase (read, write, the
// Lumo language names, the edit's clamp) and the service commands.
#pragma once

#include "connection/AnswerLine.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace params::service {

// ------------------------------------------------------------------ firmware (id 12)

// The firmware text of a success answer with more than nine characters
// (positions 4 to the end); nullopt for every other answer, which is ignored.
std::optional<std::string> firmwareText(const conn::AnswerLine& line);
// The supported families: the second character is "4" or "6".
bool isSupportedFirmware(std::string_view text);
// Firmware of the "F4" family lacks the in-charger DECT option and the
// hospital option.
bool isF4Firmware(std::string_view text);

// ------------------------------------------------------------------ battery (id 14)

enum class BatteryBand {
    Good, // above 4000: green
    Fair, // 3651 to 4000: yellow
    Low,  // 3650 or below: red
};

struct BatteryReading {
    uint32_t level = 0; // positions 25 to 28 as a hexadecimal number
    BatteryBand band = BatteryBand::Low;
    std::string shown; // positions 25 to 28, a blank, positions 30 and 31
};

BatteryBand batteryBand(uint32_t level);
// The reading of a success answer that reaches at least position 28; nullopt
// otherwise (a shorter line, or one whose level is no hexadecimal field,
// carries no level, so the display stays as it is).
std::optional<BatteryReading> decodeBattery(const conn::AnswerLine& line);

// ------------------------------------------------------------------ temperature (id 19)

inline constexpr std::string_view kTemperatureNotAvailable = "not available!";

// The text for EditTemperature: "not available!" for an answer that is not a
// success answer, "%3d" degrees for "r 0 08:XX" (XX a signed byte, degrees =
// (XX + 46) / 2 rounded toward zero), nullopt (leave the edit) for any other
// success answer, XX that is no hexadecimal field included.
std::optional<std::string> temperatureText(const conn::AnswerLine& line);

// ------------------------------------------------------------------ speech phrase (id 28)

// The unit stores index 0..254, or 255 for none; the technician sees index + 1
// and 0 for none. nullopt for an answer that is not a success answer or whose
// index (positions 6 and 7) is no hexadecimal field.
std::optional<int> phraseNumber(const conn::AnswerLine& line);

// The language name a phrase number stands for in the Lumo view.
enum class PhraseLanguage { German, English, French, Italian, Spanish, None };
PhraseLanguage phraseLanguage(int number);

// What the EditPhrase change rule makes of the edit's text.
enum class PhraseEdit {
    Keep,       // empty, or a number up to 255
    Clamp,      // a number of 256 or more: the text becomes "255"
    NotANumber, // anything else: marked on the field, refused at write time
};
PhraseEdit checkPhraseEdit(std::string_view text);

// The write command for the edit's text: empty or 0 writes "none" (255), n
// writes index n - 1. nullopt for a text that is not a decimal number from 0
// to 255 (nothing may be sent for it).
std::optional<std::string> phraseWriteCommand(std::string_view text);

} // namespace params::service
