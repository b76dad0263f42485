/*
 * Checks the identification helpers against fixed tables: decoding a serial-number answer into
 * EMC, PSN and their digit text, telling serial answers from other answer layouts, the IPEI check
 * digit, feature-package classification and item values, connect answers, and the wake-up
 * schedule. Each table loop streams the input into the failure message so a failing row names
 * itself.
 */
#include "connection/Identification.h"

#include <gtest/gtest.h>

using namespace conn;

// The text is the EMC in five decimal digits, then the PSN in seven: 0x123 is 291 and 0x12345 is
// 74565, giving 00291 and 0074565. Values wider than that, as in the FFFFF row, print in full and
// give sixteen digits.
TEST(SerialAnswer, DecodesEmcPsnAndText) {
    struct Case {
        const char* line;
        int32_t emc;
        int32_t psn;
        const char* text;
    } cases[] = {
        {"r 0 0012300001", 0x123, 1, "002910000001"},
        {"r 0 0012312345", 0x123, 0x12345, "002910074565"},
        {"r 0 FFFFF0FFFFFFF", 0xFFFFF, 0xFFFFFFF, "1048575268435455"},
        {"r 0 00123", 0x123, 0, "002910000000"},
        {"r 0", 0, 0, "000000000000"},
        {"r 0 00123 42x", 0x123, 0x42, "002910000066"},
    };
    for (const auto& c : cases) {
        const SerialNumber sn = decodeSerialAnswer(AnswerLine(c.line));
        EXPECT_EQ(sn.emc, c.emc) << c.line;
        EXPECT_EQ(sn.psn, c.psn) << c.line;
        EXPECT_EQ(serialText(sn), c.text) << c.line;
    }
}

// A missing PSN, a second field other than 0, or a non-hex digit in the EMC makes the line
// something else, even though decodeSerialAnswer above still reads lines such as r 0 00123.
TEST(SerialAnswer, LayoutTellsASerialNumberFromOtherAnswers) {
    struct Case {
        const char* line;
        bool serial;
    } cases[] = {
        {"r 0 0012300001", true},
        {"r 0 FFFFFfffff", true},
        {"r 0 00123 42x", true}, // blanks before the PSN, anything after its digits
        {"r 0 00123\t1", true},
        {"r 0", false}, // a late answer to a connect command
        {"r 0 ", false},
        {"r 0 00123", false},     // no PSN
        {"r 0 00123  ", false},   // blanks only
        {"r 0 F0FF", false},      // a feature-package answer
        {"r 0 1a03 0251", false}, // a register answer
        {"r 0 F6.04.17", false},  // a firmware answer
        {"r 0 0012g00001", false},
        {"r 1 0012300001", false},
        {"r 00012300001", false},
        {"= ?", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isSerialNumberAnswer(c.line), c.serial) << c.line;
    }
}

TEST(IpeiCheckDigit, WeightedSumModulo11) {
    // The expected digits fit each digit times its position 1 to 12, summed modulo 11:
    // 002910000001 gives 2*3 + 9*4 + 1*5 + 1*12 = 59, and 59 mod 11 is 4.
    EXPECT_EQ(ipeiCheckDigit("002910000001"), '4');
    EXPECT_EQ(ipeiCheckDigit("000000000000"), '0');
    // 10 * 1 = 10 -> '*'
    EXPECT_EQ(ipeiCheckDigit("000000000100"), '*');
    // only the first twelve characters count
    EXPECT_EQ(ipeiCheckDigit("0029100000019999"), '4');
    // not an IPEI: no digit
    EXPECT_EQ(ipeiCheckDigit("00291000000"), std::nullopt);
    EXPECT_EQ(ipeiCheckDigit(""), std::nullopt);
    EXPECT_EQ(ipeiCheckDigit("-02910000001"), std::nullopt);
    EXPECT_EQ(ipeiCheckDigit("00291000000A"), std::nullopt);
}

// 0 is None; unnamed odd values up to 0x7FFF are OtherOdd and even ones are Even. Anything above
// 0x7FFF or negative is OutOfRange, except 0xF0FF, which is Basic; only the three variants carry a
// name and a list index, 1 to 3.
TEST(FeaturePackage, Table) {
    struct Case {
        int32_t value;
        PackageKind kind;
        const char* variant;
        int index;
    } cases[] = {
        {0, PackageKind::None, "", -1},
        {0xF0FF, PackageKind::Basic, "", -1},
        {0x72FF, PackageKind::Gap, "", -1},
        {0x7FDF, PackageKind::Trivane, "TRIVANE", 1},
        {0x7F7F, PackageKind::Merida, "MERIDA", 2},
        {0x7EFF, PackageKind::Zepra, "ZEPRA", 3},
        {0x7FFD, PackageKind::Orbex, "", -1},
        {0x0001, PackageKind::OtherOdd, "", -1},
        {0x7FFF, PackageKind::OtherOdd, "", -1},
        {0x7FFE, PackageKind::Even, "", -1},
        {0x8000, PackageKind::OutOfRange, "", -1},
        {0xFFFF, PackageKind::OutOfRange, "", -1},
        {-3, PackageKind::OutOfRange, "", -1},
    };
    for (const auto& c : cases) {
        const PackageKind kind = classifyPackage(c.value);
        EXPECT_EQ(kind, c.kind) << std::hex << c.value;
        EXPECT_EQ(packageVariantName(kind), c.variant);
        EXPECT_EQ(packageListIndex(kind), c.index);
    }
}

// BASIC, and a call with every text empty, both yield 0xF0FF.
TEST(FeaturePackage, ItemTextToValue) {
    EXPECT_EQ(packageValueForItem("GAP", "Trivane", "Merida", "Zepra"), 0x72FF);
    EXPECT_EQ(packageValueForItem("Trivane", "Trivane", "Merida", "Zepra"), 0x7FDF);
    EXPECT_EQ(packageValueForItem("Merida", "Trivane", "Merida", "Zepra"), 0x7F7F);
    EXPECT_EQ(packageValueForItem("Zepra", "Trivane", "Merida", "Zepra"), 0x7EFF);
    EXPECT_EQ(packageValueForItem("BASIC", "Trivane", "Merida", "Zepra"), 0xF0FF);
    EXPECT_EQ(packageValueForItem("", "", "", ""), 0xF0FF);
}

// A pattern may sit anywhere in the line, as x 0 y shows; a line matching none, empty included, is
// Other.
TEST(ConnectAnswer, Table) {
    struct Case {
        const char* line;
        ConnectReply reply;
    } cases[] = {
        {"r 0", ConnectReply::Connected},
        {"x 0 y", ConnectReply::Connected},
        {"abc = ?; def", ConnectReply::Connected},
        {"Quillon 2013-05", ConnectReply::Again},
        {"r8", ConnectReply::Again},
        {"r2", ConnectReply::Refused},
        {"r 0 r2", ConnectReply::Connected}, // searched in table order
        {"hello", ConnectReply::Other},
        {"", ConnectReply::Other},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(classifyConnectAnswer(c.line), c.reply) << c.line;
    }
}

TEST(WakeUp, ScheduleSendsSpaceSpaceCSpace3CrLf) {
    std::string all;
    // Only six of the thirteen ticks carry a piece, so the rest add nothing to the concatenation;
    // tick 6 carries the leading space.
    for (int t = 0; t <= 12; ++t) {
        all += std::string(wakeUpStep(t));
    }
    EXPECT_EQ(all, "{20h}{' C'}{' '}{'3'}{0dh}{0ah}");
    EXPECT_TRUE(wakeUpStep(5).empty());
    EXPECT_EQ(wakeUpStep(6), "{20h}");
}
