// Device identification without the window: the serial-number answer
// (EMC, PSN, the twelve-digit text, the IPEI check digit) and the
// feature-package table.
#pragma once

#include "connection/AnswerLine.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The maker's own EMC (a build setting, see src/connection/CMakeLists.txt).
#ifndef TARVO_MAKER_EMC
#define TARVO_MAKER_EMC 0x00123
#endif

namespace conn {

inline constexpr int32_t kMakerEmc = TARVO_MAKER_EMC;

struct SerialNumber {
    int32_t emc = 0; // equipment manufacturer code
    int32_t psn = 0; // portable serial number
};

// EMC from the five characters at positions 4 to 8 (0 when they are no
// hexadecimal field), PSN from the digits at position 9.
SerialNumber decodeSerialAnswer(const AnswerLine& line);

// Whether a line has the layout of a serial-number answer: "r 0 ", five
// hexadecimal characters (the EMC) and the PSN (blanks allowed before it, at
// least one hexadecimal digit). Anything after the PSN's digits is left to the
// decoder. A bare "r 0", a package or a register answer is no serial number.
bool isSerialNumberAnswer(std::string_view line);

// "%05d%07d": twelve digits for every standard IPEI.
std::string serialText(const SerialNumber& sn);

// IPEI check digit of a serial text: sum of k * digit k over the first twelve
// characters, modulo 11; '*' stands for 10. No digit (nullopt) for a text
// shorter than twelve characters or with a non-digit among the first twelve:
// such a text is no IPEI, and a digit computed from it would mislead.
std::optional<char> ipeiCheckDigit(std::string_view text);

// The feature packages the program knows.
enum class PackageKind {
    None,       // 0: "No Features"
    Basic,      // F0FF
    Gap,        // 72FF: the selectable list
    Trivane,    // 7FDF
    Merida,     // 7F7F
    Zepra,      // 7EFF
    Orbex,      // 7FFD: not supported by this program
    OtherOdd,   // any other odd value up to 7FFF: the list, nothing selected
    Even,       // any other even value up to 7FFF: "feature unknown?"
    OutOfRange, // above 7FFF (or negative): no item
};

inline constexpr int32_t PackBasic = 0xF0FF;
inline constexpr int32_t PackGap = 0x72FF;
inline constexpr int32_t PackTrivane = 0x7FDF;
inline constexpr int32_t PackMerida = 0x7F7F;
inline constexpr int32_t PackZepra = 0x7EFF;
inline constexpr int32_t PackOrbex = 0x7FFD;

PackageKind classifyPackage(int32_t value);

// variantName set by a package, or empty when the package leaves it alone.
std::string_view packageVariantName(PackageKind kind);

// Index in the selectable list ("GAP", TRIVANE, MERIDA, ZEPRA) selected by a
// package, or -1 when none is.
int packageListIndex(PackageKind kind);

// The package value written for the item chosen in the package list; the
// three edition texts come from the language file. Unknown texts give F0FF.
int32_t packageValueForItem(std::string_view item, std::string_view trivaneText, std::string_view meridaText,
                            std::string_view zepraText);

// What the connect answer (or the answer to the wake-up) says.
enum class ConnectReply {
    Connected, // "r 0", " 0 " or "= ?; "
    Again,     // "2013-" or "r8": send "c 3" again
    Refused,   // "r2": status red, "c 3" again
    Other,     // anything else: wait, then "c 3" again with fresh retries
};
ConnectReply classifyConnectAnswer(std::string_view line);

// The wake-up schedule of the 19200-baud mode: the sequence sent when
// tickCount has just become the given value (6 to 11), empty for others.
std::string_view wakeUpStep(int tickCount);

} // namespace conn
