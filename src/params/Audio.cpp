/*
 * Turns the answers of audio register 33 and ring register 39 into register values and edit texts,
 * turns edit texts back into scroll-bar positions, and builds the write commands. decodeAudio
 * feeds audioTexts for what a read shows; the position functions check an edit's text, and
 * audioWriteCommand packs the positions into nibbles in the same layout decodeAudio reads them
 * from.
 */
#include "params/Audio.h"

#include "connection/CommandFormat.h"
#include "connection/FunctionIds.h"

namespace params {

namespace {
// Exactly one character between lo and hi: its digit value.
std::optional<int> singleDigit(std::string_view text, char lo, char hi) {
    // Only digit characters are expected between lo and hi, so subtracting '0' gives the digit's
    // value.
    if (text.size() != 1 || text[0] < lo || text[0] > hi)
        return std::nullopt;
    return text[0] - '0';
}
} // namespace

std::optional<AudioRegister> decodeAudio(const conn::AnswerLine& line) {
    // Both words are four hex characters, at offsets 4 and 9 of "r 0 WWWW VVVV".
    const auto first = line.hexField(4, 4);
    const auto second = line.hexField(9, 4);
    if (!first || !second)
        return std::nullopt;
    const int32_t w1 = *first;
    const int32_t w2 = *second;
    AudioRegister reg;
    // Example: "r 0 1A05 0231" gives automatic gain on, mic gain 0xA = 10 and volume 5 from the
    // first word, and beep 2, level 3 and signal volume 1 from the second.
    reg.micAutoGain = (w1 & 0x1000) != 0;
    reg.micGain = (w1 & 0xF00) >> 8;
    reg.lsVol = w1 & 7;
    reg.beep = (w2 & 0x300) >> 8;
    reg.level = (w2 & 0x70) >> 4;
    reg.sigVol = w2 & 1;
    return reg;
}

AudioTexts audioTexts(const AudioRegister& reg) {
    AudioTexts t;
    // For the example register the texts are "20", "6", "2", "3" and "2".
    t.mic = conn::formatCommand("%2d", {reg.micGain * 2});
    t.lsVol = conn::formatCommand("%1d", {reg.lsVol + 1});
    t.beep = conn::formatCommand("%1d", {reg.beep});
    t.niveau = reg.level != 0 ? conn::formatCommand("%1d", {reg.level}) : std::string();
    t.sigVol = reg.sigVol != 0 ? "2" : "1";
    return t;
}

// Every field is written with "%1x", one nibble. The example register is written back as "1a05
// 0231", the layout decodeAudio reads.
std::string audioWriteCommand(const AudioRegister& reg, bool levelEnabled) {
    const int autoGain = reg.micAutoGain ? 1 : 0;
    if (levelEnabled)
        return conn::formatCommand(kAudioWrite,
                                   {autoGain, reg.micGain, reg.lsVol, reg.beep, reg.level, reg.sigVol});
    return conn::formatCommand(kAudioWriteNoLevel, {autoGain, reg.micGain, reg.lsVol, reg.beep, reg.sigVol});
}

std::optional<int> lsVolPosition(std::string_view text) {
    const auto d = singleDigit(text, '1', '8');
    return d ? std::optional<int>(*d - 1) : std::nullopt;
}

std::optional<int> sigVolPosition(std::string_view text) {
    const auto d = singleDigit(text, '1', '2');
    return d ? std::optional<int>(*d - 1) : std::nullopt;
}

std::optional<int> beepPosition(std::string_view text) {
    return singleDigit(text, '0', '3');
}

std::optional<int> niveauPosition(std::string_view text) {
    return singleDigit(text, '1', '7');
}

int micPosition(std::string_view text) {
    // Halving and then keeping four bits keeps the position within 0..15, whatever number is
    // typed.
    return (conn::decToInt(text) / 2) & 0xF;
}

std::string lsVolText(int position) {
    // Positions 0..6 give "1".."7"; 7 and any out-of-range position give "8".
    return position >= 0 && position <= 6 ? std::string(1, static_cast<char>('1' + position)) : "8";
}

std::string sigVolText(int position) {
    return position == 1 ? "2" : "1";
}

std::string beepText(int position) {
    return conn::formatCommand("%1d", {position});
}

std::string micText(int position) {
    return conn::formatCommand("%d", {position * 2});
}

std::string niveauText(int position) {
    // Positions 1..6 give their digit; 7, 0 and any other position give "7".
    return position >= 1 && position <= 6 ? std::string(1, static_cast<char>('0' + position)) : "7";
}

RingValues decodeRing(const conn::AnswerLine& line, int typeCount) {
    RingValues v;
    v.groupRing = line.at(7) == '1';
    // Character 12 is taken as a digit. Any character that lands outside 0..typeCount-1 gives -1,
    // and ringWriteCommand refuses -1.
    const int index = line.at(12) - '0';
    v.ringType = index >= 0 && index < typeCount ? index : -1;
    return v;
}

bool isRingRefusal(const conn::AnswerLine& line) {
    return line.at(2) == '1';
}

std::optional<std::string> ringWriteCommand(bool groupRing, int ringType, int typeCount) {
    if (ringType < 0 || ringType >= typeCount)
        return std::nullopt;
    return conn::formatCommand(conn::cmd::RingTypeWrite, {groupRing ? 1 : 0, ringType});
}

const char* ringTypeName(int index) {
    static const char* const kNames[kRingTypeCount] = {"Beep, 2 kHz, once", "Beep, 1 kHz, slow", "Beep, 1 kHz, medium",
                                                        "Beep, 1 kHz, quick"};
    return index >= 0 && index < kRingTypeCount ? kNames[index] : "";
}

} // namespace params
