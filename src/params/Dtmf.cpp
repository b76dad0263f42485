/*
 * Decodes the DTMF protocol registers from answer lines, formats their values as edit texts, turns
 * typed texts into scroll-bar positions and builds the two write commands; timings travel in units
 * of 10 ms and are shown in milliseconds.
 */
#include "params/Dtmf.h"

#include "connection/CommandFormat.h"
#include "connection/FunctionIds.h"

#include <algorithm>

namespace params {

ProtocolAnswer decodeProtocol(const conn::AnswerLine& line) {
    ProtocolAnswer a;
    a.active = line.at(7) == '1';
    // The two counts stay single characters as received, without any check.
    a.baseStations = line.field(11, 1);
    a.parkLength = line.field(12, 1);
    return a;
}

std::optional<DtmfAnswer> decodeDtmf(const conn::AnswerLine& line) {
    const auto pulse = line.hexField(4, 2);
    const auto pause = line.hexField(6, 2);
    const auto volume = line.hexField(12, 1);
    if (!pulse || !pause || !volume)
        return std::nullopt;
    DtmfAnswer a;
    a.pulseMs = *pulse * 10;
    a.pauseMs = *pause * 10;
    // For example, volume 0 becomes 4 and volume 9 becomes 7.
    a.volume = *volume == 0 ? 4 : std::min(*volume, 7);
    return a;
}

std::string timingText(int ms) {
    return conn::formatCommand("%3d", {ms});
}

std::string volumeText(int volume) {
    return conn::formatCommand("%1d", {volume});
}

namespace {
// Below 1 counts as 1 (the lower end of both counts).
int clampCount(const std::string& text, int max) {
    const int32_t v = conn::decToInt(text);
    // With max 5, the text "9" gives 5 and "-2" gives 1.
    return v > max ? max : (v <= 0 ? 1 : v);
}
} // namespace

int baseStationsPosition(const std::string& text) {
    return clampCount(text, kBaseStationsMax);
}

int parkLengthPosition(const std::string& text) {
    return clampCount(text, kParkLengthMax);
}

int timingPosition(const std::string& text) {
    // The value is rounded down to a multiple of 10 and then held within the range: "175" gives
    // 170, "45" gives 60 and "305" gives 300.
    const int32_t v = conn::decToInt(text) / 10 * 10;
    return std::clamp<int32_t>(v, kTimingMinMs, kTimingMaxMs);
}

int volumePosition(const std::string& text) {
    // There is no clamp here; the scroll bar holds the value within 1 to 7.
    return conn::decToInt(text);
}

std::string protocolWriteCommand(bool active, int baseStations, int parkLength) {
    return conn::formatCommand(conn::cmd::AlarmProtocolWrite, {active ? 1 : 0, baseStations, parkLength});
}

std::string dtmfWriteCommand(int pulseMs, int pauseMs, int volume) {
    // For example, a pulse of 120 ms is sent as 12.
    return conn::formatCommand(conn::cmd::DtmfWrite, {pulseMs / 10, pauseMs / 10, volume});
}

} // namespace params
