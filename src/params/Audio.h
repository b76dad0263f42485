// Audio register 33 and ring register 39 without the window: the values an
// answer holds, the texts the edits show, the edit rules that turn a shown
// text into a scroll-bar position, and the write commands.
#pragma once

#include "connection/AnswerLine.h"
#include "params/NumberText.h"

#include <optional>
#include <string>
#include <string_view>

namespace params {

// Audio write, with and without the speaker-level nibble: automatic gain,
// microphone gain, loudspeaker volume / beep volume, [level,] signal volume.
inline constexpr std::string_view kAudioWrite = "{'c 66 33 %1x%1x0%1x 0%1x%1x%1x'0dh 0ah}";
inline constexpr std::string_view kAudioWriteNoLevel = "{'c 66 33 %1x%1x0%1x 0%1x0%1x'0dh 0ah}";

// The ranges of the register's values, which the scroll bars hold.
inline constexpr int kMicGainMin = 0, kMicGainMax = 15;
inline constexpr int kLsVolMin = 0, kLsVolMax = 7;
inline constexpr int kBeepMin = 0, kBeepMax = 3;
inline constexpr int kLevelMin = 1, kLevelMax = 7; // 0 in an answer: the unit has no level setting
inline constexpr int kSigVolMin = 0, kSigVolMax = 1;

// Register 33 as the unit holds it (the scroll-bar positions).
struct AudioRegister {
    bool micAutoGain = false; // bit 12 of the first word
    int micGain = 0;          // 0..15
    int lsVol = 0;            // loudspeaker volume 0..7
    int beep = 0;             // beep volume 0..3
    int level = 0;            // speaker level 1..7; 0: the unit has no level setting
    int sigVol = 0;           // signal volume 0..1
};

// The register from a success answer "r 0 WWWW VVVV"; nullopt when either
// word is no hexadecimal field (a malformed answer).
std::optional<AudioRegister> decodeAudio(const conn::AnswerLine& line);

// What the edits show for a register, as the technician counts.
struct AudioTexts {
    std::string mic;    // gain x 2, "%2d"
    std::string lsVol;  // volume + 1
    std::string beep;   // volume
    std::string niveau; // level, empty when the unit has none
    std::string sigVol; // "1" or "2"
};
AudioTexts audioTexts(const AudioRegister& reg);

// The write command; the level nibble is written as 0 when levelEnabled is false.
std::string audioWriteCommand(const AudioRegister& reg, bool levelEnabled);

// Edit rules: the scroll-bar position a shown text stands for, or nothing when
// the text is no valid value (the edit is then emptied). The one-character
// edits accept exactly one digit of their range.
std::optional<int> lsVolPosition(std::string_view text);  // "1".."8" -> 0..7
std::optional<int> sigVolPosition(std::string_view text); // "1" / "2" -> 0 / 1
std::optional<int> beepPosition(std::string_view text);   // "0".."3" -> 0..3
std::optional<int> niveauPosition(std::string_view text); // "1".."7" -> 1..7

// The microphone edit moves its bar to the low four bits of value / 2 (so 30
// gives 15 and 40 gives 4); an empty or invalid text counts as 0.
int micPosition(std::string_view text);

// Scroll-bar change rules: the text the edit then shows.
std::string lsVolText(int position);  // "1".."7", "8" for any other position
std::string sigVolText(int position); // "2" for 1, else "1"
std::string beepText(int position);   // "%1d"
std::string micText(int position);    // position x 2, "%d"
std::string niveauText(int position); // "1".."6", "7" for any other position

// ------------------------------------------------------------------ ring
inline constexpr int kRingTypeCount = 4;
// The name of ring type index (0 <= index < kRingTypeCount) as the full view
// lists it.
const char* ringTypeName(int index);

struct RingValues {
    bool groupRing = false;
    int ringType = -1; // index of the ring type, -1: no valid index in the answer
};

// From a success answer "r 0 000g 000r"; typeCount is the number of ring types offered.
RingValues decodeRing(const conn::AnswerLine& line, int typeCount = kRingTypeCount);
// The unit lacks the ring settings: only character 2 of the answer is tested.
bool isRingRefusal(const conn::AnswerLine& line);
// The write command, or nothing when no ring type is selected (an index
// outside 0..typeCount-1 would write a type the unit does not know).
std::optional<std::string> ringWriteCommand(bool groupRing, int ringType, int typeCount = kRingTypeCount);

} // namespace params
