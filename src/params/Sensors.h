// The sensor group without the window: register 27 (shock mode 1 and the
// shock time) and register 29 (pre-alarm time, horizontal time and the
// sensor mode), their answers and their command texts.
#pragma once

#include "connection/AnswerLine.h"

#include <optional>
#include <string>

namespace params {

inline constexpr int kShockSecondsMin = 20;
inline constexpr int kShockSecondsMax = 254;
inline constexpr int kHorizontalSecondsMin = 20;
inline constexpr int kHorizontalSecondsMax = 85;
inline constexpr int kPreAlarmMin = 0;
inline constexpr int kPreAlarmMax = 254;

// Which sensors are on. Shock mode 1 excludes the others on the unit: its
// mode word is 8 alone.
struct SensorModes {
    bool shock1 = false;
    bool shock2 = false;
    bool horizontal = false;
    bool accelerometer = false;

    bool operator==(const SensorModes&) const = default;
};

inline constexpr int kSensorModeShock1 = 8;

int sensorModeWord(const SensorModes& modes);
SensorModes sensorModesFromWord(int word);

// Register 27 as read: shock mode 1 (answer position 7 is "1") and the shock
// time in seconds; a time code outside 10..127 shows as 20 seconds.
struct ShockAnswer {
    bool shock1 = false;
    int seconds = kShockSecondsMin;
};
int shockSecondsFromCode(int code);
// nullopt for an answer that is not a success answer or whose time code is no
// hexadecimal field.
std::optional<ShockAnswer> shockFromAnswer(const conn::AnswerLine& line);
// "{'c 66 27 %x %x'0dh 0ah}" with the flag and seconds / 2.
std::string shockWriteCommand(bool shock1, int seconds);

// Register 29 as read: pre-alarm time (bit 0 cleared), horizontal time
// (above 85 shows as 20) and the sensor modes.
struct PreAlarmAnswer {
    int preAlarm = 0;
    int horizontalSeconds = kHorizontalSecondsMin;
    SensorModes modes;
};
// nullopt for an answer that is not a success answer or whose words are no
// hexadecimal fields.
std::optional<PreAlarmAnswer> preAlarmFromAnswer(const conn::AnswerLine& line);
// "{'c 66 29 %2x%2x %x'0dh 0ah}" with the pre-alarm time, the horizontal time
// x 3 and the mode word. A byte below 16 is padded with a blank, as the unit
// expects.
std::string preAlarmWriteCommand(int preAlarm, int horizontalSeconds, int modeWord);

} // namespace params
