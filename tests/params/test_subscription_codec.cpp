/*
 * Checks the subscription codec's free functions on plain strings and answer lines, with no
 * session or window. AC digits are padded with f to eight characters and split into two groups of
 * four inside the "{'...'0dh 0ah}" command text, and the factory flag changes the command number.
 * PARK and SARI answers become eleven-digit octal texts whose check digit is a weighted sum modulo
 * 11. SARI values also go back into a write command, and typed SARI entries are split into length,
 * digits and check.
 */
#include "params/Subscription.h"

#include <gtest/gtest.h>

using conn::AnswerLine;
using namespace params;

TEST(SubscriptionAc, ArgumentIsRightAlignedAroundTheBlank) {
    struct Case {
        const char* digits;
        const char* argument;
    } cases[] = {
        {"", "ffff ffff"},     {"1", "ffff fff1"},     {"123", "ffff f123"},
        {"1234", "ffff 1234"}, {"12345", "fff1 2345"}, {"12345678", "1234 5678"},
    };
    // Missing digits are filled with f from the left: "123" gives "ffff f123", and no digits give
    // all f.
    for (const auto& c : cases)
        EXPECT_EQ(acArgument(c.digits), c.argument) << c.digits;
    // The factory flag turns write command 66 into 101, and the read becomes 102.
    EXPECT_EQ(acWriteCommand(false, "12345"), "{'c 66 34 fff1 2345'0dh 0ah}");
    EXPECT_EQ(acWriteCommand(true, "1"), "{'c 101 34 ffff fff1'0dh 0ah}");
    EXPECT_EQ(acReadCommand(true), "{'c 102 34'0dh 0ah}");
}

TEST(SubscriptionAc, OnlyUpToEightDigitsFitTheCommand) {
    // Up to eight decimal digits pass. Letters, blanks, quotes, backslashes, non-ASCII bytes and a
    // ninth digit fail.
    for (const char* ok : {"", "0", "12345678"})
        EXPECT_TRUE(acFits(ok)) << ok;
    for (const char* bad : {"123456789", "12'4", "12\\4", "12 4", "12a4", "1\xc3\xa4"})
        EXPECT_FALSE(acFits(bad)) << bad;
}

TEST(SubscriptionAc, AnswerDropsUpperCaseFAndBlanksUpToSemicolon) {
    // Only upper-case F and blanks are dropped, and decoding stops at ';'. So "FF12;34 5" gives
    // "12", while lower-case "ffff" is kept.
    struct Case {
        const char* answer;
        const char* ac;
    } cases[] = {
        {"r 0 FFFF F123", "123"},
        {"r 0 1234 5678", "12345678"},
        {"r 0 FF12;34 5", "12"},
        {"r 0 ffff F123", "ffff123"},
        {"r 0", ""},
        {"r 0 ", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(acFromAnswer(AnswerLine(c.answer)), c.ac) << c.answer;
}

// hex is the answer's first eight characters, and octal follows from it: 0x1234 is 4660, times
// four is 18640, which is octal 44320 padded to eleven digits.
TEST(SubscriptionPark, AnswersGiveHexOctalAndCheckDigit) {
    struct Case {
        const char* answer;
        const char* hex;
        const char* octal;
        const char* check;
    } cases[] = {
        {"r 0 00001234", "00001234", "00000044320", "6"},
        {"r 0 9ABCDEF0", "9ABCDEF0", "15274675700", "5"},
        {"r 0 000012345678", "000012345678", "00000044320", "6"}, // only the first eight count
        {"r 0 00001234N77", "00001234", "00000044320", "6"},
        {"r 0 FFFFFFFF", "FFFFFFFF", "17777777774", ""},
    };
    for (const auto& c : cases) {
        const ParkAnswer p = parkFromAnswer(AnswerLine(c.answer));
        EXPECT_EQ(p.hex, c.hex) << c.answer;
        EXPECT_EQ(p.octal, c.octal) << c.answer;
        // An empty check entry skips the check-digit comparison for that case.
        if (*c.check) {
            EXPECT_EQ(parkCheckDigit(p.octal), c.check) << c.answer;
        }
    }
    const ParkAnswer none = parkFromAnswer(AnswerLine("r 0"));
    EXPECT_TRUE(none.hex.empty());
    EXPECT_TRUE(none.octal.empty());
}

TEST(SubscriptionCheckDigit, RemainderTenIsAStarAndShortOrNegativeGivesNone) {
    // Each sum is taken modulo 11: 18 leaves 7, and 32 leaves 10, which is shown as "*".
    EXPECT_EQ(parkCheckDigit("00000000001"), "7"); // 5 + 1 x 13 = 18
    // 5 + 1 x 4 + 1 x 10 + 1 x 13 = 32, remainder 10
    EXPECT_EQ(parkCheckDigit("01000001001"), "*");
    EXPECT_EQ(parkCheckDigit("0000000001"), "");
    EXPECT_EQ(checkDigit("///////////", 3, 5), ""); // "/" is one below "0": the sum is negative
}

TEST(SubscriptionSari, AnswerShowsDigitsOrSaysOff) {
    // A SARI answer decodes like a PARK answer, 1234 to 00000044320. An empty answer or one
    // starting with "N" gives no value.
    EXPECT_EQ(sariFromAnswer(AnswerLine("r 0 1234")), "00000044320");
    EXPECT_EQ(sariFromAnswer(AnswerLine("r 0 1234;77")), "00000044320");
    EXPECT_EQ(sariFromAnswer(AnswerLine("r 0")), std::nullopt);
    EXPECT_EQ(sariFromAnswer(AnswerLine("r 0 N")), std::nullopt);
    EXPECT_EQ(sariShownCheckDigit("00000044320"), "6");
}

TEST(SubscriptionSari, WriteAndReadBackRoundTrip) {
    // The written halves are the shown octal divided by four: 18640 / 4 = 0x1234. With the off
    // flag, 1 is written with zero halves.
    EXPECT_EQ(sariWriteCommand(false, "00000044320"), "{'c 127 0 0000 1234'0dh 0ah}");
    EXPECT_EQ(sariWriteCommand(true, ""), "{'c 127 1 0000 0000'0dh 0ah}");
    // Every value the answer can show comes back as the same halves, also with bit 29 set.
    for (const char* hex : {"1234", "1abcdef0", "3fffffff", "0"}) {
        const std::string shown = *sariFromAnswer(AnswerLine(std::string("r 0 ") + hex));
        const uint32_t v = static_cast<uint32_t>(std::stoul(hex, nullptr, 16));
        char expected[48];
        // The expected command splits the hex value into its upper and lower sixteen bits.
        std::snprintf(expected, sizeof expected, "{'c 127 0 %04x %04x'0dh 0ah}", v >> 16, v & 0xffff);
        EXPECT_EQ(sariWriteCommand(false, shown), expected) << hex;
    }
}

TEST(SubscriptionSari, OnlyOctalDigitsThatFit32BitsAreWritten) {
    // At most eleven octal digits within 32 bits are accepted, and an empty text only when SARI is
    // off.
    EXPECT_TRUE(sariFits(false, "00000044320"));
    EXPECT_TRUE(sariFits(false, "37777777774"));
    EXPECT_TRUE(sariFits(true, ""));
    EXPECT_FALSE(sariFits(false, ""));             // SARI on with no value
    EXPECT_FALSE(sariFits(false, "47777777777"));  // beyond 32 bits
    EXPECT_FALSE(sariFits(false, "000000#4320"));  // typed "#"
    EXPECT_FALSE(sariFits(false, "00000084320"));  // not octal
    EXPECT_FALSE(sariFits(false, "000000443200")); // twelve digits
    // Even with SARI off, a quote in the text is refused.
    EXPECT_FALSE(sariFits(true, "00'0"));
}

TEST(SubscriptionSari, TypedEntryChecksFromFourteenCharacters) {
    EXPECT_EQ(sariEntry("3100000044320"), std::nullopt); // 13 characters: no check
    // sum over the first 13 (weights 1..13) = 3 + 2 + 4x9 + 4x10 + 3x11 + 2x12 = 138 -> 6.
    auto good = sariEntry("31000000443206");
    ASSERT_TRUE(good);
    // Two characters of length, eleven digits and one check; 138 mod 11 = 6.
    EXPECT_EQ(good->length, "31");
    EXPECT_EQ(good->digits, "00000044320");
    EXPECT_EQ(good->check, "6");
    EXPECT_FALSE(good->mismatch);
    // A wrong typed check digit is flagged as a mismatch, while check still holds the computed
    // digit.
    auto bad = sariEntry("31000000443207");
    ASSERT_TRUE(bad);
    EXPECT_TRUE(bad->mismatch);
    EXPECT_EQ(bad->check, "6");
    auto negative = sariEntry("##############"); // "#" lies below "0": negative sum
    ASSERT_TRUE(negative);
    // A negative sum computes no check, and without a check there is no mismatch.
    EXPECT_FALSE(negative->checkComputed);
    EXPECT_FALSE(negative->mismatch);
}
