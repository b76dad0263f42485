/*
 * Turns registers 27 and 29 between answer lines and command texts. The sensor mode word packs
 * shock mode 2, horizontal and accelerometer into bits 1, 2 and 4, with shock mode 1 as the lone
 * value 8. The shock time travels as seconds / 2 and the horizontal time as seconds x 3.
 */
#include "params/Sensors.h"

#include "connection/CommandFormat.h"
#include "connection/FunctionIds.h"

namespace params {

// With shock mode 1 set, the word is 8 whatever the other flags hold; otherwise shock2 and
// accelerometer give 1 + 4 = 5.
int sensorModeWord(const SensorModes& modes) {
    if (modes.shock1)
        return kSensorModeShock1;
    return (modes.shock2 ? 1 : 0) + (modes.horizontal ? 2 : 0) + (modes.accelerometer ? 4 : 0);
}

SensorModes sensorModesFromWord(int word) {
    SensorModes modes;
    if (word == kSensorModeShock1) {
        modes.shock1 = true;
        return modes;
    }
    modes.shock2 = (word & 1) != 0;
    modes.horizontal = (word & 2) != 0;
    modes.accelerometer = (word & 4) != 0;
    return modes;
}

// A code of 10..127 gives 20..254 seconds, the whole shock scale; for example, code 0x20 = 32
// gives 64 seconds.
int shockSecondsFromCode(int code) {
    if (code < 10 || code > 127)
        return kShockSecondsMin;
    return code * 2;
}

std::optional<ShockAnswer> shockFromAnswer(const conn::AnswerLine& line) {
    if (!line.isSuccess())
        return std::nullopt;
    const auto code = line.hexAt(9);
    if (!code)
        return std::nullopt;
    return ShockAnswer{line.at(7) == '1', shockSecondsFromCode(*code)};
}

// seconds >> 1 drops an odd second: 65 seconds is sent as 32 and reads back as 64.
std::string shockWriteCommand(bool shock1, int seconds) {
    return conn::formatCommand(conn::cmd::ShockWrite, {shock1 ? 1 : 0, seconds >> 1});
}

std::optional<PreAlarmAnswer> preAlarmFromAnswer(const conn::AnswerLine& line) {
    if (!line.isSuccess())
        return std::nullopt;
    const auto first = line.hexField(4, 4);
    const auto modes = line.hexAt(9);
    if (!first || !modes)
        return std::nullopt;
    const int w = *first & 0xFFFF;
    PreAlarmAnswer a;
    // The high byte is the pre-alarm time with bit 0 cleared, so 0x2D gives 44. The low byte is
    // the horizontal time x 3, so 0x3C = 60 gives 20.
    a.preAlarm = (w >> 8) & ~1;
    const int h = (w & 0xFF) / 3;
    // A time outside the bar's range shows as its minimum.
    a.horizontalSeconds =
        h >= kHorizontalSecondsMin && h <= kHorizontalSecondsMax ? h : kHorizontalSecondsMin;
    a.modes = sensorModesFromWord(*modes);
    return a;
}

std::string preAlarmWriteCommand(int preAlarm, int horizontalSeconds, int modeWord) {
    return conn::formatCommand(conn::cmd::PreAlarmWrite, {preAlarm, horizontalSeconds * 3, modeWord});
}

} // namespace params
