/*
 * Tests the audio and ring codecs without a unit. An answer such as "r 0 1a03 0251" is decoded
 * into a register, turned into the edit texts, and encoded back into a write command, once with
 * the level setting and once without. Edit texts map to scroll positions and back, and the decimal
 * check is tested on its own. Ring answers give a group-ring flag and a ring type; a write is
 * built only for a valid type, and a refusal is read from one character.
 */
#include "params/Audio.h"

#include <gtest/gtest.h>

using namespace params;

namespace {
// One answer line, the register field and texts expected from it, and the two write commands
// expected back.
struct AudioCase {
    const char* answer;
    bool autoGain;
    const char* mic;
    const char* lsVol;
    const char* beep;
    const char* niveau; // empty: the unit has no level setting
    const char* sigVol;
    // The level sits in the third digit of the second word: level 5 writes "0251", and the same
    // register without the level writes "0201".
    const char* writeWithLevel;
    const char* writeWithoutLevel;
};
} // namespace

TEST(AudioCodec, AnswerToTextsAndBackToTheWrite) {
    const AudioCase cases[] = {
        {"r 0 1a03 0251", true, "20", "4", "2", "5", "2", "{'c 66 33 1a03 0251'0dh 0ah}",
         "{'c 66 33 1a03 0201'0dh 0ah}"},
        {"r 0 0000 0000", false, " 0", "1", "0", "", "1", "{'c 66 33 0000 0000'0dh 0ah}",
         "{'c 66 33 0000 0000'0dh 0ah}"},
        // Only the named bits count: the rest of each word is ignored.
        {"r 0 ef0f fbfe", false, "30", "8", "3", "7", "1", "{'c 66 33 0f07 0370'0dh 0ah}",
         "{'c 66 33 0f07 0300'0dh 0ah}"},
    };
    // The same register feeds both writes, so the only difference between them is the level digit.
    for (const AudioCase& c : cases) {
        SCOPED_TRACE(c.answer);
        const AudioRegister reg = decodeAudio(conn::AnswerLine(c.answer)).value();
        const AudioTexts t = audioTexts(reg);
        EXPECT_EQ(reg.micAutoGain, c.autoGain);
        EXPECT_EQ(t.mic, c.mic);
        EXPECT_EQ(t.lsVol, c.lsVol);
        EXPECT_EQ(t.beep, c.beep);
        EXPECT_EQ(t.niveau, c.niveau);
        EXPECT_EQ(t.sigVol, c.sigVol);
        EXPECT_EQ(audioWriteCommand(reg, true), c.writeWithLevel);
        EXPECT_EQ(audioWriteCommand(reg, false), c.writeWithoutLevel);
    }
}

// A word with a sign or another character is no value: nothing is decoded.
TEST(AudioCodec, MalformedWordsAreNoRegister) {
    // Each line has a sign or a non-hex character in a word, or lacks the second word.
    for (const char* answer : {"r 0 -a03 0251", "r 0 1a03 +251", "r 0 1a03 02x1", "r 0 1a-3"})
        EXPECT_FALSE(decodeAudio(conn::AnswerLine(answer))) << answer;
}

TEST(AudioCodec, EditTextsGiveScrollPositions) {
    struct Case {
        // Any of the text-to-position rules; an empty result means the text selects no position.
        std::optional<int> (*rule)(std::string_view);
        const char* text;
        std::optional<int> position;
    };
    // The loudspeaker volume "1".."8" maps to 0..7 and the signal volume "1".."2" to 0..1. The
    // beep "0".."3" and the level "1".."7" keep their numbers; every other text gives none.
    const Case cases[] = {
        {lsVolPosition, "1", 0},   {lsVolPosition, "8", 7},   {lsVolPosition, "4", 3},
        {lsVolPosition, "9", {}},  {lsVolPosition, "0", {}},  {lsVolPosition, "", {}},
        {lsVolPosition, "12", {}}, {lsVolPosition, "4x", {}}, {sigVolPosition, "1", 0},
        {sigVolPosition, "2", 1},  {sigVolPosition, "3", {}}, {sigVolPosition, "0", {}},
        {beepPosition, "0", 0},    {beepPosition, "3", 3},    {beepPosition, "4", {}},
        {beepPosition, " ", {}},   {niveauPosition, "1", 1},  {niveauPosition, "7", 7},
        {niveauPosition, "0", {}}, {niveauPosition, "8", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.rule(c.text), c.position);
    }
}

TEST(AudioCodec, MicrophoneTextTakesTheLowFourBitsOfHalfTheValue) {
    // "40" halves to 20, whose low four bits are 4. "-2" halves to -1, whose low bits are 15. Odd
    // values round down, so "21" gives 10 like "20".
    const std::pair<const char*, int> cases[] = {{"30", 15}, {"40", 4}, {"20", 10}, {"21", 10}, {" 0", 0},
                                                 {"", 0},    {"ab", 0}, {"1", 0},   {"-2", 15}};
    for (const auto& [text, position] : cases)
        EXPECT_EQ(micPosition(text), position) << text;
}

// The inverse of the rules above: a loudspeaker position p shows as p+1, and a microphone position
// p shows as 2p.
TEST(AudioCodec, ScrollPositionsGiveEditTexts) {
    EXPECT_EQ(lsVolText(0), "1");
    EXPECT_EQ(lsVolText(6), "7");
    EXPECT_EQ(lsVolText(7), "8");
    EXPECT_EQ(sigVolText(1), "2");
    EXPECT_EQ(sigVolText(0), "1");
    EXPECT_EQ(beepText(3), "3");
    EXPECT_EQ(micText(15), "30");
    EXPECT_EQ(micText(0), "0");
    EXPECT_EQ(niveauText(1), "1");
    EXPECT_EQ(niveauText(6), "6");
    EXPECT_EQ(niveauText(7), "7");
}

TEST(AudioCodec, DecimalNumberForm) {
    // Surrounding spaces are allowed; inner spaces, signs, hex prefixes and non-ASCII digits are
    // not.
    for (const char* ok : {"0", " 0", "30", " 60 ", "300"})
        EXPECT_TRUE(isDecimalNumber(ok)) << ok;
    // Also the check of the DTMF and sensor times before their commands.
    for (const char* bad : {"", " ", "-2", "4x", "x4", "1 2", "0x1", "+3", "4'", "4\\", "4\xc2\xb2"})
        EXPECT_FALSE(isDecimalNumber(bad)) << bad;
}

TEST(RingCodec, AnswerAndWrite) {
    const RingValues v = decodeRing(conn::AnswerLine("r 0 0001 0002"));
    EXPECT_TRUE(v.groupRing);
    EXPECT_EQ(v.ringType, 2);
    EXPECT_EQ(ringWriteCommand(v.groupRing, v.ringType), "{'c 66 39 0001 0002'0dh 0ah}");
    EXPECT_EQ(ringWriteCommand(false, 0), "{'c 66 39 0000 0000'0dh 0ah}");

    // A character that is no valid index leaves no ring type, and nothing is written for none.
    for (const char* answer : {"r 0 0000 0004", "r 0 0000 000a", "r 0 0000 000", "r 0 0000 000/"})
        EXPECT_EQ(decodeRing(conn::AnswerLine(answer)).ringType, -1) << answer;
    // Only "0001" in the first word means group ring.
    EXPECT_FALSE(decodeRing(conn::AnswerLine("r 0 0002 0000")).groupRing);
    // A ring type outside 0..3 gives no command at all.
    EXPECT_FALSE(ringWriteCommand(true, -1));
    EXPECT_FALSE(ringWriteCommand(true, 4));
}

// The second character alone decides, so "r 1" is a refusal with or without words, and a bare "r"
// is not.
TEST(RingCodec, RefusalTestsCharacterTwoOnly) {
    EXPECT_TRUE(isRingRefusal(conn::AnswerLine("r 1")));
    EXPECT_TRUE(isRingRefusal(conn::AnswerLine("r 1 0000")));
    EXPECT_FALSE(isRingRefusal(conn::AnswerLine("r 0 0001 0002")));
    EXPECT_FALSE(isRingRefusal(conn::AnswerLine("r")));
}
