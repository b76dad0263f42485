#include "connection/AnswerLine.h"
#include "connection/FunctionIds.h"
#include "connection/ReadAll.h"

#include <gtest/gtest.h>

#include <climits>

using namespace conn;

TEST(ToInt, FollowsStrtolRulesAndClamps) {
    struct Case {
        const char* text;
        int base;
        int32_t expected;
    } cases[] = {
        {"", 16, 0},
        {"zz", 16, 0},
        {"  \t1a03 0251", 16, 0x1a03},
        {"7fdfx", 16, 0x7fdf},
        {"0x1F", 16, 0x1f},
        {"0xg", 16, 0}, // "0" then stop: the prefix needs a digit after it
        {"-12", 10, -12},
        {"+7", 10, 7},
        {"12ab", 10, 12},
        {"FFFFFFFF", 16, INT32_MAX},
        {"99999999999999999999", 10, INT32_MAX},
        {"-99999999999", 10, INT32_MIN},
        {"-80000000", 16, INT32_MIN},
        {"7fffffff", 16, INT32_MAX},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(toInt(c.text, c.base), c.expected) << c.text;
    }
}

TEST(AnswerLine, StatusAndPositions) {
    const AnswerLine ok("r 0 1a03 0251");
    EXPECT_TRUE(ok.isSuccess());
    EXPECT_FALSE(ok.isRefusal());
    EXPECT_EQ(ok.hexField(4, 4), 0x1a03);
    EXPECT_EQ(ok.hexAt(9), 0x0251);
    EXPECT_EQ(ok.field(4, 4), "1a03");
    EXPECT_EQ(ok.at(3), ' ');

    const AnswerLine refused("r 1");
    EXPECT_TRUE(refused.isRefusal());
    EXPECT_FALSE(refused.isSuccess());

    // Short lines: positions beyond the end read as nothing, never out of range.
    const AnswerLine shortLine("r 0");
    EXPECT_TRUE(shortLine.isSuccess());
    EXPECT_EQ(shortLine.field(4, 4), "");
    EXPECT_EQ(shortLine.hexAt(9), 0);
    EXPECT_EQ(shortLine.at(200), '\0');
    EXPECT_FALSE(AnswerLine("r 01").isSuccess() && AnswerLine("r0 1").isSuccess());
    EXPECT_FALSE(AnswerLine("").isSuccess());
}

// The unit writes its hexadecimal fields as digits: a sign or any other
// character in a field makes it no value (the answer is malformed), where the
// strtol rule would have read "-f" as -15 or "7fdfx" as 7fdf.
TEST(AnswerLine, HexFieldIsAValueOnlyWhenItHoldsDigitsAlone) {
    struct Case {
        const char* line;
        std::size_t pos;
        std::size_t count; // 0: the field runs to the next blank (hexAt)
        std::optional<int32_t> value;
    } cases[] = {
        {"r 0 1a03 0251", 4, 4, 0x1a03},
        {"r 0 00FF", 6, 2, 0xff},
        {"r 0 12", 4, 4, 0x12}, // as much as the line holds
        {"r 0", 6, 2, 0},       // a field the line does not reach
        {"r 0 00-f", 6, 2, std::nullopt},
        {"r 0 00-f", 4, 4, std::nullopt},
        {"r 0 -fff", 4, 4, std::nullopt},
        {"r 0 +123", 4, 4, std::nullopt},
        {"r 0 12-3", 4, 4, std::nullopt},
        {"r 0 0x1f", 4, 4, std::nullopt},
        {"r 0 1 23", 4, 4, std::nullopt},
        {"r 0 12g4", 4, 4, std::nullopt},
        {"r 0 1a03 0251", 4, 0, 0x1a03}, // ends at the blank
        {"r 0 1a03 0251", 9, 0, 0x0251},
        {"r 0  0251", 4, 0, 0x0251}, // blanks before the field skipped
        {"r 0", 9, 0, 0},
        {"r 0 FFFFFFFFF", 4, 0, INT32_MAX},
        {"r 0 1a03 -251", 9, 0, std::nullopt},
        {"r 0 1a03 025+", 9, 0, std::nullopt},
        {"r 0 1a03 0-51 7", 9, 0, std::nullopt},
        {"r 0 7fdfx", 4, 0, std::nullopt},
        {"r 0 \t12", 4, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        const AnswerLine line(c.line);
        EXPECT_EQ(c.count == 0 ? line.hexAt(c.pos) : line.hexField(c.pos, c.count), c.value)
            << c.line << " at " << c.pos;
    }
}

TEST(ReadAll, NormalRunReaches19BeforeBatteryAndEnds) {
    int fnr = 1;
    int id = FnSerialNumber;
    std::vector<int> order;
    while (true) {
        int next = advanceReadAll(id, fnr);
        if (next == 0) {
            break;
        }
        order.push_back(next);
        // the pairs finish through their own chain before the run moves on
        id = next == FnShock           ? FnPreAlarm
             : next == FnBusyNumbers   ? FnBusyTimer
             : next == FnAlarmProtocol ? FnDtmf
                                       : next;
        if (next == FnBattery) {
            EXPECT_EQ(fnr, 19);
        }
    }
    const std::vector<int> expected = {FnFeaturePack, FnFirmware, FnAc,          FnPark,          FnSari,
                                       FnAlarmNr,     FnPin,      FnVolumes,     FnRangeAlarm,    FnOptions,
                                       FnOffHook,     FnShock,    FnBusyNumbers, FnAlarmProtocol, FnPhrase,
                                       FnDialPause,   FnRingType, FnBattery};
    EXPECT_EQ(order, expected);
    EXPECT_EQ(fnr, 0); // the battery answer ends the run
}

TEST(ReadAll, BoundAndIdleCounter) {
    int fnr = 0;
    EXPECT_EQ(advanceReadAll(FnFirmware, fnr), 0); // no run going
    EXPECT_EQ(fnr, 0);
    fnr = 20;
    EXPECT_EQ(advanceReadAll(FnFirmware, fnr), 0); // bound reached: run ends
    EXPECT_EQ(fnr, 0);
    fnr = 20;
    EXPECT_EQ(advanceReadAll(FnSerialNumber, fnr), 0); // serial step keeps the counter
    EXPECT_EQ(fnr, 20);
    fnr = 25;
    EXPECT_EQ(advanceReadAll(FnPin, fnr), FnVolumes); // untested step goes on
    EXPECT_EQ(fnr, 26);
    fnr = 3;
    EXPECT_EQ(advanceReadAll(FnManual, fnr), 0); // not a step
    EXPECT_EQ(fnr, 3);
}

TEST(FunctionTable, IdsAreUniqueAndFindable) {
    std::size_t n = 0;
    const FunctionInfo* table = functionTable(n);
    ASSERT_GT(n, 30u);
    for (std::size_t i = 0; i < n; ++i) {
        EXPECT_EQ(findFunction(table[i].id), &table[i]);
    }
    EXPECT_EQ(findFunction(8), nullptr);
    EXPECT_EQ(findFunction(11), nullptr);
    EXPECT_EQ(findFunction(15), nullptr);
}
