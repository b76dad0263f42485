// The DTMF alarm protocol without the window: registers 2a (protocol active,
// base-station entries, PARK length) and 2c (DTMF pulse, pause, volume), the
// texts the edits show, the clamps the edits apply to their scroll bars and
// the two write commands.
#pragma once

#include "connection/AnswerLine.h"

#include <optional>
#include <string>

namespace params {

// The ranges of the values, which the scroll bars hold.
inline constexpr int kBaseStationsMin = 1, kBaseStationsMax = 5;
inline constexpr int kParkLengthMin = 1, kParkLengthMax = 6;
inline constexpr int kTimingMinMs = 60, kTimingMaxMs = 300; // in steps of 10 ms
inline constexpr int kDtmfVolumeMin = 1, kDtmfVolumeMax = 7;

// Register 2a from a success answer "r 0 000a 00nl".
struct ProtocolAnswer {
    bool active = false;      // position 7 is "1"
    std::string baseStations; // the single character at position 11
    std::string parkLength;   // the single character at position 12
};
ProtocolAnswer decodeProtocol(const conn::AnswerLine& line);

// Register 2c from a success answer "r 0 ppqq 000v".
struct DtmfAnswer {
    int pulseMs = 0; // pp x 10
    int pauseMs = 0; // qq x 10
    int volume = 0;  // v; 0 counts as 4, above 7 as 7
};
// nullopt when a field is no hexadecimal value (a malformed answer).
std::optional<DtmfAnswer> decodeDtmf(const conn::AnswerLine& line);

// The texts the edits show: "%3d" for the two timings, "%1d" for the volume.
std::string timingText(int ms);
std::string volumeText(int volume);

// Edit rules: the scroll-bar position a text stands for.
int baseStationsPosition(const std::string& text); // decimal, clamped to 1..5
int parkLengthPosition(const std::string& text);   // decimal, clamped to 1..6
int timingPosition(const std::string& text);       // down to a multiple of 10, within 60..300
int volumePosition(const std::string& text);       // decimal (the bar holds it within 1..7)

// The chain's two writes: "c 66 2a" (active as 0/1, the two counts as one
// hexadecimal digit each), then "c 66 2c" (pulse and pause in units of 10 ms,
// two digits each, and the volume).
std::string protocolWriteCommand(bool active, int baseStations, int parkLength);
std::string dtmfWriteCommand(int pulseMs, int pauseMs, int volume);

} // namespace params
