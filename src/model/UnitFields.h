// What each parameter of a unit may hold and how a given value is brought
// into that form, declared once per element of the configuration document.
// The element table (config/ConfigDocument.h) names the values, their form,
// their group (write button) and the loading order; this table adds the
// value's domain from the codecs' limits and its normalisation. Everything a
// unit model does with a value is driven from these two tables.
#pragma once

#include "config/ConfigDocument.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace model {

// What a value stands for.
enum class Domain {
    Identity,  // who the unit is: shown and saved, never written by a group
    Decimal,   // a decimal number within [min, max]
    Choice,    // one character standing for a position of a short scale
    Digits,    // decimal digits, at most max of them
    Dial,      // a dialling number: 0-9, * and #, at most max characters
    Printable, // printable ASCII, at most max characters
    Octal,     // octal digits, at most max of them
    HexWord,   // a 16-bit word in hexadecimal (the options word)
    Flag,      // on or off
    Index,     // an item of a list of max items (-1: none)
};

// How a value given by a technician or a file is brought into its form.
// A value from the unit is taken as the codec decoded it.
enum class Normal {
    None,     // kept as given; the group's write refuses what does not fit
    Position, // a number shown by its position on a scale: one beside the scale
              // (out of range, between steps) becomes the scale's text of its
              // position; an empty text or one that is no number is kept
    CapHigh,  // a number above max becomes max
    OrEmpty,  // a text that stands for no position of the scale becomes empty
};

struct FieldRule {
    const char* element;
    Domain domain;
    int min;
    int max;
    Normal normal;
    // The scale of Position and OrEmpty: the position a text stands for
    // (nothing: none) and the text of a position.
    std::optional<int> (*position)(std::string_view text);
    std::string (*text)(int position);
    // A technician's change marks the group only while the text holds at
    // least this many characters (an unfinished PIN has nothing to write).
    int markMinLength;
};

// Per row of config::elementTable(), in the same order.
const std::array<FieldRule, config::kElementCount>& fieldRules();

// The row of an element name (nullopt: none).
std::optional<std::size_t> rowOf(std::string_view element);

// The normalised form of a value given by a technician or a file for row.
std::string normalisedText(std::size_t row, const std::string& text);

// ------------------------------------------------------------------ options word
// The option flags live in the options word; the rules that make options
// exclude each other name them by their bit.
enum OptionBit : std::uint16_t {
    OptDectInCharge = 0x0002,
    OptHospital = 0x0004,
    OptBatLow = 0x0080,
    OptIndToneOff = 0x0100,
    OptPersonalAlarm = 0x0200,
    OptQuickAlarm = 0x0400,
    OptIcCMicOff = 0x1000,
    OptSilentAlarm = 0x4000,
    OptMicDelay = 0x8000,
};

// A flag of the model: a row of Flag form, or a bit of the options word.
struct FlagRef {
    int row = -1;           // row of a Flag element, or -1
    std::uint16_t bit = 0;  // an OptionBit when row is -1
    bool operator==(const FlagRef&) const = default;
};
FlagRef flagOf(std::string_view element);
inline FlagRef optionFlag(std::uint16_t bit) {
    return {-1, bit};
}

// Switching the flag `on` on switches each of `off` off: a technician's
// choice, and the same when a file sets the flag. A unit's answer shows its
// own combination untouched.
struct Exclusion {
    FlagRef on;
    std::array<FlagRef, 5> off; // unused entries have row -1 and bit 0
};
const std::vector<Exclusion>& exclusions();

} // namespace model
