/*
 * Tests the call-number codec functions with no unit and no window. Alarm, PC and busy numbers are
 * turned into a record of eight space-separated four-nibble groups and read back out of answer
 * lines. The tests also check which numbers a field accepts, and the PIN, busy-timer, off-hook and
 * dial-pause values with their command lines. Every command is text of the form {'c …'0dh 0ah}.
 * Each call stands alone, with no shared state.
 */
#include "params/CallNumbers.h"

#include <gtest/gtest.h>

using conn::AnswerLine;
using namespace params;

// The record's first nibble depends on the kind: an alarm number gets c with the flag set and d
// without it, a busy number gets its index, and a PC number gets no prefix. Then come the digits,
// with '*' as c and '#' as d, each other character as f, and f filling the rest. So "#1" becomes
// "dd1f …" and "1AB2#*" becomes "1ff2 dc…".
TEST(CallNumberRecords, BuildFromNumbers) {
    struct Case {
        RecordKind kind;
        const char* number;
        bool flag;
        int index;
        const char* record;
    } cases[] = {
        {RecordKind::AlarmNumber, "0123*45", true, 0, "c012 3c45 ffff ffff ffff ffff ffff ffff"},
        {RecordKind::AlarmNumber, "", false, 0, "dfff ffff ffff ffff ffff ffff ffff ffff"},
        {RecordKind::AlarmNumber, "#1", false, 0, "dd1f ffff ffff ffff ffff ffff ffff ffff"},
        {RecordKind::PcNumber, "110", false, 0, "110f ffff ffff ffff ffff ffff ffff ffff"},
        {RecordKind::PcNumber, "1AB2#*", false, 0, "1ff2 dcff ffff ffff ffff ffff ffff ffff"},
        {RecordKind::BusyNumber, "", false, 0, "0fff ffff ffff ffff ffff ffff ffff ffff"},
        {RecordKind::BusyNumber, "0301", false, 2, "2030 1fff ffff ffff ffff ffff ffff ffff"},
        // 30 digits fill every position after the index.
        {RecordKind::BusyNumber, "123456789012345678901234567890", false, 3,
         "3123 4567 8901 2345 6789 0123 4567 890f"},
        {RecordKind::AlarmNumber, "1234567890123456789012345678901", false, 0,
         "d123 4567 8901 2345 6789 0123 4567 8901"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(buildRecord(c.kind, c.number, c.flag, c.index), c.record) << c.number;
    // The command functions wrap the record after their own code: 69 for alarm, 6e for PC, 79 for
    // a busy write and 7a with the index for a busy read.
    EXPECT_EQ(alarmNumberWriteCommand("0123*45", true),
              "{'c 69 c012 3c45 ffff ffff ffff ffff ffff ffff'0dh 0ah}");
    EXPECT_EQ(pcNumberWriteCommand("110"), "{'c 6e 110f ffff ffff ffff ffff ffff ffff ffff'0dh 0ah}");
    EXPECT_EQ(busyNumberWriteCommand(1, "5"), "{'c 79 15ff ffff ffff ffff ffff ffff ffff ffff'0dh 0ah}");
    EXPECT_EQ(busyNumberReadCommand(0), "{'c 7a 0'0dh 0ah}");
    EXPECT_EQ(busyNumberReadCommand(3), "{'c 7a 3'0dh 0ah}");
}

TEST(CallNumberRecords, ARecordNeverOutgrowsItsFortyBytes) {
    // However long the number, the record stops at 32 nibbles: eight groups of four plus seven
    // spaces makes 39 characters.
    const std::string longest(200, '7');
    for (RecordKind k : {RecordKind::AlarmNumber, RecordKind::PcNumber, RecordKind::BusyNumber})
        EXPECT_EQ(buildRecord(k, longest).size(), 39u);
}

TEST(CallNumberRecords, OnlyNumbersOfTheFieldsFormFit) {
    // All three kinds accept up to 30 characters and refuse 31.
    const std::string thirty(30, '1');
    const std::string thirtyOne(31, '1');
    struct Case {
        RecordKind kind;
        std::string number;
        bool fits;
    } cases[] = {
        {RecordKind::AlarmNumber, "", true},           {RecordKind::AlarmNumber, "0123*#", true},
        {RecordKind::AlarmNumber, thirty, true},       {RecordKind::AlarmNumber, thirtyOne, false},
        {RecordKind::AlarmNumber, "0171-555", false},  {RecordKind::AlarmNumber, "12'3", false},
        {RecordKind::AlarmNumber, "12\\3", false},     {RecordKind::AlarmNumber, "1\xc2\xb2" "3", false},
        {RecordKind::BusyNumber, "12'3", false},       {RecordKind::BusyNumber, "12\\3", false},
        {RecordKind::BusyNumber, "12\xc3\xa4", false}, {RecordKind::BusyNumber, thirtyOne, false},
        {RecordKind::PcNumber, "1AB2", true}, // letters are dropped from the record
        {RecordKind::PcNumber, thirty, true},          {RecordKind::PcNumber, thirtyOne, false},
        {RecordKind::PcNumber, "12\\3", true}, // never enters the command itself
        {RecordKind::PcNumber, "12\xc3\xa4", false},   {RecordKind::PcNumber, "12\t3", false},
        {RecordKind::PcNumber, "1'2", true}, // dropped like the letters
    };
    // Alarm and busy numbers refuse quotes, backslashes, '-' and non-ASCII characters. A PC number
    // accepts letters, quotes and backslashes, which reach the record only as f, but refuses
    // non-ASCII characters and tabs.
    for (const auto& c : cases)
        EXPECT_EQ(numberFits(c.kind, c.number), c.fits) << c.number;
    // A PC number that fits never carries its other characters into the command.
    EXPECT_EQ(pcNumberWriteCommand("1'2\\3"), "{'c 6e 1f2f 3fff ffff ffff ffff ffff ffff ffff'0dh 0ah}");
}

TEST(CallNumberRecords, NumbersFromAnswers) {
    struct Case {
        const char* answer;
        std::size_t from;
        const char* number;
        bool flag;
    } cases[] = {
        {"r 0 C123 4FFF FFFF FFFF FFFF FFFF FFFF FFFF", 5, "1234", true},
        {"r 0 D112 FFFF", 5, "112", false},
        {"r 0 DC12 D3FF", 5, "*12#3", false},
        {"r 0 D12;3", 5, "12", false},
        {"r 0 D", 5, "", false},
        {"r 0 110F FFFF", 4, "110", false},
        {"r 0 1123 4567 8901 2345 6789 0123 4567 8901", 5, "123456789012345678901234567890", false},
    };
    for (const auto& c : cases) {
        // The digits are read from the given offset until the first f or non-digit. From 5, "r 0
        // D12;3" gives "12" and stops at ';'. PC answers use offset 4, because they have no prefix
        // nibble. The flag is set only by a leading C.
        const AnswerLine line(c.answer);
        EXPECT_EQ(numberFromAnswer(line, c.from), c.number) << c.answer;
        EXPECT_EQ(alarmFlagFromAnswer(line), c.flag) << c.answer;
    }
}

TEST(CallNumberPin, FourDigitsAreSentAsTheyStand) {
    // A PIN must be exactly four digits. Reading it back takes whatever digits the answer has, so
    // the short answer "r 0 12" gives "12".
    EXPECT_EQ(pinWriteCommand("0815"), "{'c 66 0 0815 ffff'0dh 0ah}");
    EXPECT_EQ(pinFromAnswer(AnswerLine("r 0 1234 ffff")), "1234");
    EXPECT_EQ(pinFromAnswer(AnswerLine("r 0 12")), "12");
    EXPECT_TRUE(pinFits("0000"));
    for (const char* bad : {"", "123", "12345", "12a4", "12'4", "12\\4", "1\xc3\xa4"})
        EXPECT_FALSE(pinFits(bad)) << bad;
}

TEST(CallNumberBusyTimer, CodesAndPositions) {
    // The first word sets confirmation and the second is the timer code: code 4 is position 45 and
    // code 0 is 25.
    const BusyTimer t = busyTimerFromAnswer(AnswerLine("r 0 0001 0004")).value();
    EXPECT_EQ(t.position, 45);
    EXPECT_TRUE(t.confirmation);
    struct Case {
        const char* answer;
        int position;
    } cases[] = {
        {"r 0 0000 00fb", 1280},
        {"r 0 0000 00fc", 1280},
        {"r 0 0000 00ff", 1280},
        {"r 0 0000 0000", 25},
    };
    // Codes fb, fc and ff all read as 1280.
    for (const auto& c : cases) {
        const auto timer = busyTimerFromAnswer(AnswerLine(c.answer));
        ASSERT_TRUE(timer) << c.answer;
        EXPECT_EQ(timer->position, c.position) << c.answer;
        EXPECT_FALSE(timer->confirmation);
    }
    // A code with a sign is no value: the answer is malformed.
    EXPECT_FALSE(busyTimerFromAnswer(AnswerLine("r 0 0000 00-8")));
    // Writing turns a position back into a code: 1280 is 251 (fb), and 27 gives 00, the same code
    // as 25. Positions are clamped to 25..1280.
    EXPECT_EQ(busyTimerCode(1280), 251);
    EXPECT_EQ(busyTimerWriteCommand(false, 1280), "{'c 66 38 0000 fb'0dh 0ah}");
    EXPECT_EQ(busyTimerWriteCommand(true, 45), "{'c 66 38 0001 04'0dh 0ah}");
    EXPECT_EQ(busyTimerWriteCommand(false, 27), "{'c 66 38 0000 00'0dh 0ah}");
    EXPECT_EQ(clampBusyTimer(1), 25);
    EXPECT_EQ(clampBusyTimer(9999), 1280);
    EXPECT_EQ(clampBusyTimer(333), 333);
}

TEST(CallNumberOffHook, DecodeConvertAndWrite) {
    const OffHook o = offHookFromAnswer(AnswerLine("r 0 0006 00ff")).value();
    EXPECT_EQ(o.mode, 2); // bits 0 and 1 of 6
    EXPECT_EQ(o.onHookTime, 255);
    EXPECT_EQ(offHookFromAnswer(AnswerLine("r 0 0003 000a")).value().mode, 3);
    EXPECT_EQ(offHookFromAnswer(AnswerLine("r 0 0003 000a")).value().onHookTime, 10);
    // A sign or a space inside either word makes the answer malformed, so no value is returned.
    for (const char* malformed : {"r 0 000- 000a", "r 0 0003 00-a", "r 0 0003 00+a", "r 0 0003 00 a"})
        EXPECT_FALSE(offHookFromAnswer(AnswerLine(malformed))) << malformed;
    EXPECT_EQ(offHookWriteCommand(2, 255), "{'c 66 35 0002 00ff'0dh 0ah}");
    EXPECT_EQ(offHookWriteCommand(0, 10), "{'c 66 35 0000 000a'0dh 0ah}");
    // The on-hook time must be plain decimal in 0..255, with no spaces or signs.
    EXPECT_EQ(onHookValue("0"), 0);
    EXPECT_EQ(onHookValue("255"), 255);
    for (const char* bad : {"", "256", "-1", " 5", "1a", "1000", "1'", "1\\", "1\xc3\xa4"})
        EXPECT_EQ(onHookValue(bad), std::nullopt) << bad;
}

TEST(CallNumberDialPause, WordIsKeptAndWrittenBack) {
    // The first word says whether the pause is on. The whole second word is kept as it is and
    // written back unchanged.
    const DialPause d = dialPauseFromAnswer(AnswerLine("r 0 0001 abcd")).value();
    EXPECT_TRUE(d.on);
    EXPECT_EQ(d.word, 0xabcd);
    EXPECT_FALSE(dialPauseFromAnswer(AnswerLine("r 0 0000 0000")).value().on);
    EXPECT_FALSE(dialPauseFromAnswer(AnswerLine("r 0 0001 -bcd")));
    EXPECT_EQ(dialPauseWriteCommand(true, 0xabcd), "{'c 66 28 0001 abcd'0dh 0ah}");
    EXPECT_EQ(dialPauseWriteCommand(false, 0), "{'c 66 28 0000 0000'0dh 0ah}");
}
