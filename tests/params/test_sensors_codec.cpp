/*
 * Checks the sensor codec's pure functions. They decode the unit's answers for the shock register
 * and the pre-alarm register into times and modes, turn four mode flags into a mode word and back,
 * and build the two write commands. Each decoder takes a conn::AnswerLine and gives a result that
 * tests false on a refused or malformed line.
 */
#include "params/Sensors.h"

#include <gtest/gtest.h>

using namespace params;

TEST(Sensors, ShockAnswer) {
    struct Case {
        const char* line;
        bool shock1;
        // The fourth field counts half-seconds: 005a is 90, shown as 180. Codes from 10 to 127 are
        // doubled, and any other code shows as 20.
        int seconds;
    } cases[] = {
        {"r 0 0001 005a", true, 180}, {"r 0 0001 0005", true, 20}, // code below 10
        {"r 0 0000 000a", false, 20}, {"r 0 0000 007f", false, 254},
        {"r 0 0000 0080", false, 20}, // code above 127
    };
    for (const Case& c : cases) {
        const auto a = shockFromAnswer(conn::AnswerLine(c.line));
        ASSERT_TRUE(a) << c.line;
        EXPECT_EQ(a->shock1, c.shock1) << c.line;
        EXPECT_EQ(a->seconds, c.seconds) << c.line;
    }
    EXPECT_FALSE(shockFromAnswer(conn::AnswerLine("r 1")));
    EXPECT_FALSE(shockFromAnswer(conn::AnswerLine("r 0 0001 -05a")));
}

// The high byte is the pre-alarm time with bit 0 cleared, so 1f gives 30. The low byte divided by
// three is the horizontal time: 3c gives 20 and ff gives 85.
TEST(Sensors, PreAlarmAnswer) {
    struct Case {
        const char* line;
        int preAlarm;
        int horizontal;
        SensorModes modes;
    } cases[] = {
        {"r 0 1e3c 0008", 30, 20, {true, false, false, false}},
        {"r 0 1f3c 0006", 30, 20, {false, false, true, true}}, // bit 0 of the pre-alarm cleared
        {"r 0 00ff 0001", 0, 85, {false, true, false, false}},
        {"r 0 0a00 0007", 10, 20, {false, true, true, true}}, // horizontal 0 shows the minimum
        {"r 0 fe3f 0000", 254, 21, {}},
    };
    for (const Case& c : cases) {
        const auto a = preAlarmFromAnswer(conn::AnswerLine(c.line));
        ASSERT_TRUE(a) << c.line;
        EXPECT_EQ(a->preAlarm, c.preAlarm) << c.line;
        EXPECT_EQ(a->horizontalSeconds, c.horizontal) << c.line;
        EXPECT_EQ(a->modes, c.modes) << c.line;
    }
    EXPECT_FALSE(preAlarmFromAnswer(conn::AnswerLine("r 1")));
    EXPECT_FALSE(preAlarmFromAnswer(conn::AnswerLine("r 0 1e3c 000-")));
    EXPECT_FALSE(preAlarmFromAnswer(conn::AnswerLine("r 0 +e3c 0008")));
}

TEST(Sensors, ModeWord) {
    // In the cases, a word of exactly 8 is shock mode 1, and bits 0 to 2 are the other three
    // flags, so 5 sets the second and fourth.
    EXPECT_EQ(sensorModeWord({true, true, true, true}), 8); // shock mode 1 stands alone
    EXPECT_EQ(sensorModeWord({false, true, false, true}), 5);
    EXPECT_EQ(sensorModeWord({}), 0);
    EXPECT_EQ(sensorModesFromWord(9), (SensorModes{false, true, false, false})); // 9 is not "8 alone"
}

TEST(Sensors, WriteCommands) {
    // Times go out as hex: the shock time is halved (21 becomes a) and the horizontal time tripled
    // (85 becomes ff).
    EXPECT_EQ(shockWriteCommand(true, 180), "{'c 66 27 1 5a'0dh 0ah}");
    EXPECT_EQ(shockWriteCommand(false, 21), "{'c 66 27 0 a'0dh 0ah}");
    EXPECT_EQ(preAlarmWriteCommand(30, 20, 8), "{'c 66 29 1e3c 8'0dh 0ah}");
    EXPECT_EQ(preAlarmWriteCommand(6, 20, 3), "{'c 66 29  63c 3'0dh 0ah}"); // blank-padded byte
    EXPECT_EQ(preAlarmWriteCommand(254, 85, 7), "{'c 66 29 feff 7'0dh 0ah}");
}
