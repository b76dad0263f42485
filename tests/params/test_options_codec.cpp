/*
 * Checks the pure codecs behind the options and range-alarm groups: the 16-bit options word to and
 * from the check-box flags, its hex text and its write command, the range alarm's answer, texts
 * and write command, and the decimal parser used on typed range values. Each test feeds fixed
 * inputs through one function or a chain of them and compares the exact strings or optionals, so a
 * change to a bit position, a padding width or a parse rule shows up here.
 */
#include "params/Options.h"

#include <gtest/gtest.h>

using namespace params;

namespace {

// Sets every box except hospital and personal alarm; these seven bits plus the always-set bit give
// the D592 word in the write command below.
OptionBoxes allButHospitalAndPersonal() {
    OptionBoxes b;
    b.dectInCharge = b.batLow = b.indToneOff = b.quickAlarm = b.icCMicOff = b.silentAlarm = b.micDelay = true;
    return b;
}

} // namespace

// Bit 4 (0x0010) is written for any set of boxes, so no box gives 0010 and hospital alone, bit 2
// (0x0004), gives 0014.
TEST(OptionsWord, WriteCommandFromBoxes) {
    OptionBoxes hospitalOnly;
    hospitalOnly.hospital = true;
    struct Case {
        const char* what;
        OptionBoxes boxes;
        const char* command;
    } cases[] = {
        {"hospital only", hospitalOnly, "{'c 66 3a 0014 0'0dh 0ah}"},
        {"no box", OptionBoxes{}, "{'c 66 3a 0010 0'0dh 0ah}"},
        {"seven boxes", allButHospitalAndPersonal(), "{'c 66 3a d592 0'0dh 0ah}"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(optionsWriteCommand(c.boxes), c.command) << c.what;
}

TEST(OptionsWord, EveryBoxRoundTripsAndUnnamedBitsAreDropped) {
    // Each flag alone maps to exactly one bit, and back.
    const uint16_t masks[] = {0x0002, 0x0004, 0x0080, 0x0100, 0x0200, 0x0400, 0x1000, 0x4000, 0x8000};
    // The nine masks are the bits of the seven boxes above plus hospital (0x0004) and personal
    // alarm (0x0200); each decoded word must differ from the empty set, which shows its bit was
    // not dropped.
    for (uint16_t m : masks) {
        const OptionBoxes b = boxesFromOptionsWord(m);
        // OR with kOptionAlwaysSet because the writer adds bit 4 even when the word it came from
        // lacks it.
        EXPECT_EQ(optionsWordFromBoxes(b), m | kOptionAlwaysSet) << std::hex << m;
        EXPECT_NE(b, OptionBoxes{}) << std::hex << m;
    }
    // Bits 0, 3, 4, 5, 6, 11, 13 have no box: read as nothing, written as 0 (bit 4 as 1).
    EXPECT_EQ(boxesFromOptionsWord(0x2879), OptionBoxes{});
    // 0xFFFF keeps the nine named bits, 0xD786, and bit 4 is added: 0xD786 | 0x0010 = 0xD796.
    EXPECT_EQ(optionsWordFromBoxes(boxesFromOptionsWord(0xFFFF)), 0xD796);
}

TEST(OptionsWord, FromAnswer) {
    // The word is the first hex field after status 0; later fields are ignored and a missing
    // second field is accepted.
    EXPECT_EQ(optionsWordFromAnswer(conn::AnswerLine("r 0 0614 0000")), 0x0614);
    EXPECT_EQ(optionsWordFromAnswer(conn::AnswerLine("r 0 d592")), 0xD592);
    // A non-zero status, a line that is no r answer and a signed hex field all give no word.
    EXPECT_FALSE(optionsWordFromAnswer(conn::AnswerLine("r 1")));
    EXPECT_FALSE(optionsWordFromAnswer(conn::AnswerLine("= ?")));
    EXPECT_FALSE(optionsWordFromAnswer(conn::AnswerLine("r 0 -614 0000")));
    // 0x0614 holds quick alarm (0x0400), personal alarm (0x0200) and hospital (0x0004) at once;
    // the codec keeps all three, while the window lets quick alarm win.
    const OptionBoxes both = boxesFromOptionsWord(0x0614);
    EXPECT_TRUE(both.quickAlarm && both.personalAlarm && both.hospital);
}

TEST(OptionsWord, TextForTheFileAndBack) {
    // Always four upper-case hex digits, zero-padded on the left.
    EXPECT_EQ(optionsWordText(0xd592), "D592");
    EXPECT_EQ(optionsWordText(0x10), "0010");
    struct Case {
        const char* text;
        std::optional<uint16_t> word;
    } cases[] = {
        {"D592", 0xD592},   {"0010", 0x0010},      {"d592", 0xD592},     {"  14", 0x14},
        {"0x0614", 0x0614}, {"1f zz", 0x1F}, // strtol-like: stops at the first non-digit
        {"", std::nullopt}, {"   ", std::nullopt}, {"zz", std::nullopt}, {"10000", std::nullopt},
    };
    // Leading blanks and a 0x prefix are skipped and either case is read; text with no leading hex
    // digit, or a value above 0xFFFF such as 10000, gives nullopt.
    for (const Case& c : cases)
        EXPECT_EQ(optionsWordFromText(c.text), c.word) << '"' << c.text << '"';
}

TEST(RangeAlarm, AnswerAndTexts) {
    // The answer's two hex fields are the range value and the RSSI threshold: 0x0000 is value 0
    // and 0x0020 is 32.
    const auto r = rangeAlarmFromAnswer(conn::AnswerLine("r 0 0000 0020"));
    ASSERT_TRUE(r);
    // Values are right-aligned in three columns, thresholds in two.
    EXPECT_EQ(rangeValueText(r->value), "  0");
    EXPECT_EQ(rangeRssiText(r->rssi), "32");
    const auto r2 = rangeAlarmFromAnswer(conn::AnswerLine("r 0 00c8 0005"));
    ASSERT_TRUE(r2);
    EXPECT_EQ(rangeValueText(r2->value), "200");
    EXPECT_EQ(rangeRssiText(r2->rssi), " 5");
    EXPECT_FALSE(rangeAlarmFromAnswer(conn::AnswerLine("r 1")));
    // A minus sign in either field rejects the whole answer.
    EXPECT_FALSE(rangeAlarmFromAnswer(conn::AnswerLine("r 0 00c8 -005")));
}

TEST(RangeAlarm, WriteCommand) {
    // With off set the value goes out as 0000 whatever it holds; 120 and 40 are 0x78 and 0x28,
    // four lower-case digits each.
    EXPECT_EQ(rangeWriteCommand(true, {120, 40}), "{'c 66 2b 0000 0028'0dh 0ah}");
    EXPECT_EQ(rangeWriteCommand(false, {120, 40}), "{'c 66 2b 0078 0028'0dh 0ah}");
    // 255 and 63 are the upper ends; rangeWriteFromTexts below refuses 256 and 64.
    EXPECT_EQ(rangeWriteCommand(false, {255, 63}), "{'c 66 2b 00ff 003f'0dh 0ah}");
}

TEST(RangeAlarm, WriteChecksEachFieldBeforeTheCommand) {
    struct Case {
        bool off;
        const char* value;
        const char* rssi;
        RangeField bad;
        const char* command;
    } cases[] = {
        {true, "  0", "40", RangeField::None, "{'c 66 2b 0000 0028'0dh 0ah}"},
        {false, "255", "", RangeField::Rssi, ""}, // an empty RSSI is never sent as 0
        {true, "", "", RangeField::Rssi, ""},
        {false, "  0", " 5", RangeField::None, "{'c 66 2b 0000 0005'0dh 0ah}"},
        {true, "12x", "40", RangeField::None, "{'c 66 2b 0000 0028'0dh 0ah}"}, // value unused when off
        {false, "12x", "40", RangeField::Value, ""},
        {false, "", "40", RangeField::Value, ""}, // would switch the alarm off unasked
        {false, "256", "40", RangeField::Value, ""},
        {false, "-1", "40", RangeField::Value, ""},
        {false, "100", "64", RangeField::Rssi, ""},
        {true, "", "4'0", RangeField::Rssi, ""}, // a quote never reaches the command
        {false, "1\\0", "40", RangeField::Value, ""},
        {false, "100", "4\xc2\xb2", RangeField::Rssi, ""},
        {false, "100", "-1", RangeField::Rssi, ""},
    };
    for (const Case& c : cases) {
        // bad names the refused field and command is then empty; the threshold is checked in every
        // case, the value only with the alarm on, where an empty value is refused rather than read
        // as 0.
        const RangeWrite w = rangeWriteFromTexts(c.off, c.value, c.rssi);
        EXPECT_EQ(w.bad, c.bad) << c.value << " / " << c.rssi;
        EXPECT_EQ(w.command, c.command) << c.value << " / " << c.rssi;
    }
}

TEST(RangeAlarm, DecimalTextAsTyped) {
    struct Case {
        const char* text;
        std::optional<int> value;
    } cases[] = {
        {"0", 0},
        {"  0", 0},
        {"255", 255},
        {"300", 300},
        {"-5", -5},
        {"+7", 7},
        {"", std::nullopt},
        {" ", std::nullopt},
        {"-", std::nullopt},
        {"12a", std::nullopt},
        {"a", std::nullopt},
        {"1 2", std::nullopt},
        {"12 ", std::nullopt},
        {"99999999999", std::nullopt},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
    };
    // Optional leading blanks and sign, then digits to the end: a trailing or inner blank, a
    // letter or a number outside int fails; the int extremes pass, the minimum written as
    // -2147483647 - 1 since 2147483648 is no int literal.
    for (const Case& c : cases)
        EXPECT_EQ(decimalFromText(c.text), c.value) << '"' << c.text << '"';
}
