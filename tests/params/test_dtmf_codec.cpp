/*
 * Checks the DTMF codec's free functions with no window or connection. They decode the protocol
 * and timing answers, build the two write commands, and turn an edit's text into a scroll-bar
 * position. Most cases are worked pairs of answer fields and the values they give.
 */
#include "params/Dtmf.h"

#include <gtest/gtest.h>

using namespace params;

TEST(DtmfCodec, ProtocolRegister) {
    // In "0001 0036" the first field switches the protocol on, and the second field's last two
    // digits give 3 base stations and park length 6.
    const ProtocolAnswer on = decodeProtocol(conn::AnswerLine("r 0 0001 0036"));
    EXPECT_TRUE(on.active);
    EXPECT_EQ(on.baseStations, "3");
    EXPECT_EQ(on.parkLength, "6");
    EXPECT_FALSE(decodeProtocol(conn::AnswerLine("r 0 0000 0015")).active);
    // A short answer leaves the edits empty rather than reading past the line.
    const ProtocolAnswer cut = decodeProtocol(conn::AnswerLine("r 0 0001 00"));
    EXPECT_EQ(cut.baseStations, "");
    EXPECT_EQ(cut.parkLength, "");
}

TEST(DtmfCodec, TimingRegister) {
    // Pulse and pause count in tens of milliseconds: 0x0a gives 100 and 0x06 gives 60, shown
    // padded to three characters. A volume code of 0 reads as 4, and 9 as 7.
    const DtmfAnswer a = decodeDtmf(conn::AnswerLine("r 0 0a06 0004")).value();
    EXPECT_EQ(timingText(a.pulseMs), "100");
    EXPECT_EQ(timingText(a.pauseMs), " 60");
    EXPECT_EQ(volumeText(a.volume), "4");
    EXPECT_EQ(timingText(decodeDtmf(conn::AnswerLine("r 0 1e1e 0001")).value().pulseMs), "300");

    const std::pair<const char*, int> volumes[] = {
        {"r 0 0a06 0000", 4}, {"r 0 0a06 0009", 7}, {"r 0 0a06 0007", 7}, {"r 0 0a06 0001", 1}};
    for (const auto& [answer, volume] : volumes)
        EXPECT_EQ(decodeDtmf(conn::AnswerLine(answer)).value().volume, volume) << answer;
    // A sign in the pulse, the pause or the volume is no value, not -150 ms.
    for (const char* malformed : {"r 0 -f06 0004", "r 0 0a-6 0004", "r 0 0a06 000-", "r 0 0a06 000x"})
        EXPECT_FALSE(decodeDtmf(conn::AnswerLine(malformed))) << malformed;
}

TEST(DtmfCodec, Writes) {
    // The reverse direction: 300 ms goes out as 1e and 250 ms as 19.
    EXPECT_EQ(protocolWriteCommand(true, 3, 6), "{'c 66 2a 1 36'0dh 0ah}");
    EXPECT_EQ(protocolWriteCommand(false, 1, 1), "{'c 66 2a 0 11'0dh 0ah}");
    EXPECT_EQ(dtmfWriteCommand(100, 60, 4), "{'c 66 2c 0a06 4'0dh 0ah}");
    EXPECT_EQ(dtmfWriteCommand(300, 250, 7), "{'c 66 2c 1e19 7'0dh 0ah}");
}

TEST(DtmfCodec, EditClamps) {
    struct Case {
        int (*rule)(const std::string&);
        const char* text;
        int position;
    };
    // Timing texts are clamped into 60..300 and brought down to tens, with an empty text giving
    // 60. Base stations are kept in 1..5 and park length in 1..6.
    const Case cases[] = {
        {timingPosition, "95", 90},      {timingPosition, "25", 60},     {timingPosition, "999", 300},
        {timingPosition, " 60", 60},     {timingPosition, "300", 300},   {timingPosition, "", 60},
        {baseStationsPosition, "3", 3},  {baseStationsPosition, "7", 5}, {baseStationsPosition, "0", 1},
        {baseStationsPosition, "-3", 1}, {parkLengthPosition, "6", 6},   {parkLengthPosition, "9", 6},
        {parkLengthPosition, "", 1},     {volumePosition, "4", 4},       {volumePosition, "9", 9},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.rule(c.text), c.position) << c.text;
}
