/*
 * Checks the service decoders and encoders. They read the firmware text and family, the battery
 * level with its band and shown text, the temperature as signed degrees, and the speech phrase
 * number with its language. They also build the phrase write command and classify phrase edit
 * text. Each decoder works on a conn::AnswerLine and returns an empty result when the line gives
 * it nothing to show. The result is shown text for the temperature, where a refusal yields its own
 * text.
 */
#include "params/Service.h"

#include <gtest/gtest.h>

using conn::AnswerLine;
using namespace params::service;

// The text is whatever follows "r 0 ". It counts only when the whole line is longer than nine
// characters. In these cases F4, F6 and V texts are supported and F5 is not; only the F4 text
// counts as F4.
TEST(ServiceFirmware, TextFamilyAndF4) {
    struct Case {
        const char* line;
        std::optional<std::string> text;
        bool supported;
        bool f4;
    } cases[] = {
        {"r 0 F4.01.02", "F4.01.02", true, true},
        {"r 0 F6.04.17", "F6.04.17", true, false},
        {"r 0 F5.00.01", "F5.00.01", false, false},
        {"r 0 V4.1.2 beta", "V4.1.2 beta", true, false},
        // nine characters or fewer are ignored
        {"r 0 F6.04", std::nullopt, false, false},
        {"r 0", std::nullopt, false, false},
        // not a success answer
        {"r 1 F6.04.17", std::nullopt, false, false},
        {"= ? F6.04.17", std::nullopt, false, false},
    };
    for (const auto& c : cases) {
        const auto text = firmwareText(AnswerLine(c.line));
        EXPECT_EQ(text, c.text) << c.line;
        if (text) {
            EXPECT_EQ(isSupportedFirmware(*text), c.supported) << c.line;
            EXPECT_EQ(isF4Firmware(*text), c.f4) << c.line;
        }
    }
    // Texts too short to carry a family are unsupported.
    EXPECT_FALSE(isSupportedFirmware("F"));
    EXPECT_FALSE(isSupportedFirmware(""));
}

// The level field starts at position 25 of the line. The cases put the bands at 3650 or below for
// Low, 3651 to 4000 for Fair and above 4000 for Good. The shown text is seven characters from that
// position.
TEST(ServiceBattery, LevelsBandsAndShownText) {
    struct Case {
        const char* field; // positions 25 to 31
        uint32_t level;
        BatteryBand band;
        const char* shown;
    } cases[] = {
        {"0FA0 55", 4000, BatteryBand::Fair, "0FA0 55"},
        {"0FA1 56", 4001, BatteryBand::Good, "0FA1 56"},
        {"0E42 31", 3650, BatteryBand::Low, "0E42 31"},
        {"0E43 31", 3651, BatteryBand::Fair, "0E43 31"},
        {"0000 00", 0, BatteryBand::Low, "0000 00"},
        {"FFFF 99", 0xFFFF, BatteryBand::Good, "FFFF 99"},
        // a line ending after the level shows what it has
        {"1004", 0x1004, BatteryBand::Good, "1004 "},
    };
    for (const auto& c : cases) {
        // The prefix is 25 characters long, so the field lands on position 25.
        const std::string line = std::string("r 0 0001 0000 0000 0000  ") + c.field;
        const auto r = decodeBattery(AnswerLine(line));
        ASSERT_TRUE(r) << line;
        EXPECT_EQ(r->level, c.level) << line;
        EXPECT_EQ(r->band, c.band) << line;
        EXPECT_EQ(r->shown, c.shown) << line;
    }
    // A refusal, a success line without the level field and a level that is
    // no hexadecimal field (a sign is no value, not a green -0FFF) carry no
    // reading.
    EXPECT_FALSE(decodeBattery(AnswerLine("r 1")));
    // Only three of the four level digits are present, so there is no reading.
    EXPECT_FALSE(decodeBattery(AnswerLine("r 0 0001 0000 0000 0000  0FA")));
    for (const char* level : {"-fff 00", "+FA0 00", "0F-1 00", "0FAx 00", " FA0 00"})
        EXPECT_FALSE(decodeBattery(AnswerLine(std::string("r 0 0001 0000 0000 0000  ") + level))) << level;
}

// The byte after "08:" is read as a signed value. Degrees are (value + 46) / 2, truncated toward
// zero and right-aligned to three characters. For example 80 is -128, giving -82 / 2 = -41.
TEST(ServiceTemperature, SignedByteToDegrees) {
    struct Case {
        const char* line;
        std::optional<std::string> text;
    } cases[] = {
        {"r 0 08:10", " 31"},                                   // (16 + 46) / 2
        {"r 0 08:F0", " 15"},                                   // (-16 + 46) / 2
        {"r 0 08:C5", " -6"},                                   // (-59 + 46) / 2, toward zero
        {"r 0 08:80", "-41"},                                   // the smallest byte
        {"r 0 08:7F", " 86"},                                   // the largest byte
        {"r 0 08:2E", " 46"},        {"r 1", "not available!"}, // refused
        {"= ?", "not available!"},                              // failed
        {"r 0 09:10", std::nullopt},                            // another success answer leaves the edit
        {"r 0", std::nullopt},
    };
    // A refused or failed answer gives a text; a success answer without the 08 prefix gives none,
    // so the caller keeps what the edit shows.
    for (const auto& c : cases)
        EXPECT_EQ(temperatureText(AnswerLine(c.line)), c.text) << c.line;
    // A byte that is no hexadecimal field leaves the edit too.
    EXPECT_EQ(temperatureText(AnswerLine("r 0 08:-1")), std::nullopt);
}

// The phrase number is the four-digit index plus one, so 0000 gives 1 and 00fe gives 255. 00ff, in
// either case, gives 0. Numbers 1 to 5 map to the five languages and any other number maps to
// None.
TEST(ServicePhrase, ReadNumberAndLumoName) {
    struct Case {
        const char* line;
        std::optional<int> number;
        PhraseLanguage language;
    } cases[] = {
        {"r 0 0000 0000", 1, PhraseLanguage::German},  {"r 0 0001 0000", 2, PhraseLanguage::English},
        {"r 0 0002 0000", 3, PhraseLanguage::French},  {"r 0 0003 0000", 4, PhraseLanguage::Italian},
        {"r 0 0004 0000", 5, PhraseLanguage::Spanish}, {"r 0 0005 0000", 6, PhraseLanguage::None},
        {"r 0 00fe 0000", 255, PhraseLanguage::None},  {"r 0 00ff 0000", 0, PhraseLanguage::None},
        {"r 0 00FF 0000", 0, PhraseLanguage::None},    {"r 1", std::nullopt, PhraseLanguage::None},
    };
    for (const auto& c : cases) {
        const auto n = phraseNumber(AnswerLine(c.line));
        EXPECT_EQ(n, c.number) << c.line;
        if (n) {
            EXPECT_EQ(phraseLanguage(*n), c.language) << c.line;
        }
    }
    // A sign or another character in the index is no value, not phrase -14.
    for (const char* malformed : {"r 0 00-f", "r 0 00+1 0000", "r 0 000x 0000"})
        EXPECT_EQ(phraseNumber(AnswerLine(malformed)), std::nullopt) << malformed;
}

// The command carries the phrase number minus one as four lowercase hex digits: "4" sends 0003. An
// empty text and "0" both send 00ff. Leading zeros are accepted ("007" sends 0006). A number above
// 255, a sign, a blank, quote, backslash or any other character that is not an ASCII digit yields
// no command.
TEST(ServicePhrase, WriteCommandFromEditText) {
    struct Case {
        const char* text;
        std::optional<std::string> command;
    } cases[] = {
        {"", "{'c 66 43 00ff 0000'0dh 0ah}"},
        {"0", "{'c 66 43 00ff 0000'0dh 0ah}"},
        {"1", "{'c 66 43 0000 0000'0dh 0ah}"},
        {"4", "{'c 66 43 0003 0000'0dh 0ah}"},
        {"255", "{'c 66 43 00fe 0000'0dh 0ah}"},
        {"007", "{'c 66 43 0006 0000'0dh 0ah}"},
        // not a number the register can hold: nothing to send
        {"256", std::nullopt},
        {"99999999999", std::nullopt},
        {"-1", std::nullopt},
        {"1a", std::nullopt},
        {"a", std::nullopt},
        {"3'", std::nullopt},
        {"3\\", std::nullopt},
        {"3\xc2\xb2", std::nullopt},
        {" ", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(phraseWriteCommand(c.text), c.command) << '"' << c.text << '"';
}

// Digits up to 255 and the empty text are kept. Digits above 255 are clamped, however many there
// are. Anything with a character that is not a digit, including a sign, is NotANumber.
TEST(ServicePhrase, EditRule) {
    struct Case {
        const char* text;
        PhraseEdit result;
    } cases[] = {
        {"", PhraseEdit::Keep},          {"0", PhraseEdit::Keep},        {"255", PhraseEdit::Keep},
        {"256", PhraseEdit::Clamp},      {"999", PhraseEdit::Clamp},     {"1234567890123", PhraseEdit::Clamp},
        {"12x", PhraseEdit::NotANumber}, {"-3", PhraseEdit::NotANumber}, {"x", PhraseEdit::NotANumber},
    };
    for (const auto& c : cases)
        EXPECT_EQ(checkPhraseEdit(c.text), c.result) << '"' << c.text << '"';
}
