// The service group's and the DTMF protocol group's cores on a unit's session
// without a window: the firmware and the speech phrase between the unit's
// answers and the model, the phrase write, and the DTMF protocol's
// two-command chains.
#include "GroupSession.h"

#include "params/DtmfGroup.h"
#include "params/ServiceGroup.h"

using groupsession::Field;
using groupsession::str;

namespace {

// Fixture for the session tests: its two accessors reach the session's service and DTMF groups by
// reference, so tests can call them and connect to their signals. Each test calls bringToReady
// first and answers every command the group sends with exchange.
class ServiceSessionTest : public GroupSessionTest {
protected:
    CServiceGroup& service() { return session->service(); }
    CDtmfGroup& dtmf() { return session->dtmf(); }
};

// Name of the phrase write button whose mark the unit model keeps. A good read or write clears the
// mark, and a failed or malformed answer leaves it set.
constexpr const char* kPhraseWrite = "ButtonPhrase_W";
// The DTMF group's own name for its write button. A finished two-command read or write clears its
// mark, and a chain that ends early keeps it.
constexpr const char* kDtmfWrite = CDtmfGroup::kWriteButton;

// A complete valid DTMF set, written as "c 66 2a 1 24" then "c 66 2c 0a06 4". The first command
// carries the protocol flag and the quantity and width digits. The second carries pulse and pause
// divided by ten as hex bytes (100 / 10 = 0x0a, 60 / 10 = 0x06), then the volume.
const std::vector<Field> kDtmfValues = {{"dtmf_protocol", true},    {"BS_quantity", str("2")},
                                        {"BS_width", str("4")},     {"dtmf_pulse", str("100")},
                                        {"dtmf_pause", str("60")},  {"dtmf_volume", str("4")}};

} // namespace

// ------------------------------------------------------------------ firmware

TEST_F(ServiceSessionTest, FirmwareAnswers) {
    bringToReady(); // F6.04.17
    int accepted = 0;
    // Counts firmwareAccepted emissions; the count is reset for each case, so a case must emit it
    // once or not at all.
    QObject::connect(&service(), &CServiceGroup::firmwareAccepted, [&] { ++accepted; });
    // firmware is the value the model holds after the answer, so a refused answer keeps the
    // previous case's "F4.01.02".
    struct Case {
        const char* reply;
        const char* firmware;
        bool accepted;
    } cases[] = {
        {"r 0 F4.01.02", "F4.01.02", true},
        {"r 0 F5.01", "F4.01.02", false}, // nine characters or fewer: ignored
        {"r 1", "F4.01.02", false},
        {"r 0 F5.00.01", "F5.00.01", false}, // a family the program does not support
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        // Status is cleared before each read so the colour checks see only this case's result.
        clearStatus();
        accepted = 0;
        service().firmwareRead();
        exchange("c 1b", c.reply);
        expectValues({{"firmware", str(c.firmware)}});
        EXPECT_EQ(accepted, c.accepted ? 1 : 0);
        // A firmware read is a single command with nothing sent after its answer.
        EXPECT_TRUE(nothingSent());
        if (c.accepted) {
            EXPECT_EQ(front->statusColour(), StatusColour::Lime);
        }
        // Only the unsupported family goes on past this point; it is picked out by its expected
        // firmware string.
        if (c.firmware != std::string("F5.00.01")) {
            expectQuiet();
            continue;
        }
        // The unsupported firmware is stored in the model, but it is shown as labelStatus2 in red
        // and firmwareAccepted is not emitted.
        EXPECT_EQ(front->statusText(), text(TextKey::labelStatus2));
        EXPECT_EQ(front->statusColour(), StatusColour::Red);
        // The answer ended the tick; the connection stays usable.
        tick();
        EXPECT_EQ(conn().state(), Conn::Ready);
        // A second read with a supported answer shows the connection still carries commands after
        // the refusal.
        service().firmwareRead();
        exchange("c 1b", "r 0 F6.04.17");
        expectValues({{"firmware", str("F6.04.17")}});
        expectQuiet();
    }
}

// ------------------------------------------------------------------ speech phrase

TEST_F(ServiceSessionTest, PhraseReadAndWrite) {
    bringToReady();
    // The answer's first group is the unit's phrase index in hex, shown as index + 1, with 00ff
    // meaning none: 0003 gives 3 + 1 = "4", 00fe gives 254 + 1 = "255", and 00ff gives "0".
    struct Read {
        const char* reply;
        const char* phrase;
    } reads[] = {{"r 0 0003 0000", "4"}, {"r 0 00ff 0000", "0"}, {"r 0 00fe 0000", "255"}};
    for (const auto& c : reads) {
        SCOPED_TRACE(c.reply);
        // The mark is set before each read to show that a good read clears it.
        unitModel().setMarked(kPhraseWrite, true);
        service().phraseRead();
        exchange("c 67 43", c.reply);
        expectRead({{"phrase", str(c.phrase)}});
        EXPECT_FALSE(unitModel().marked(kPhraseWrite));
        expectQuiet();
    }
    // The technician's number is the unit's index + 1; 0 is none.
    struct Write {
        const char* phrase;
        const char* command;
    } writes[] = {{"1", "c 66 43 0000 0000"}, {"0", "c 66 43 00ff 0000"}, {"255", "c 66 43 00fe 0000"}};
    for (const auto& c : writes) {
        SCOPED_TRACE(c.command);
        give({{"phrase", str(c.phrase)}});
        unitModel().setMarked(kPhraseWrite, true);
        // phraseWrite returns true here because it sent a command; the refused writes in the next
        // test return false.
        EXPECT_TRUE(service().phraseWrite());
        // The reply echoes the written groups: c.command + 8 skips "c 66 43 ", so "c 66 43 00fe
        // 0000" is answered with "r 0 00fe 0000".
        exchange(c.command, std::string("r 0 ") + (c.command + 8));
        expectValues({{"phrase", str(c.phrase)}});
        EXPECT_FALSE(unitModel().marked(kPhraseWrite));
        expectQuiet();
    }
}

TEST_F(ServiceSessionTest, PhraseWritesThatSendNothing) {
    bringToReady();
    int nothingToWrite = 0;
    QObject::connect(&service(), &CServiceGroup::phraseNothingToWrite, [&] { ++nothingToWrite; });

    // "1x" is not a number, so the write is refused with a message naming the field and its text,
    // and nothing is sent.
    give({{"phrase", str("1x")}});
    clearStatus();
    EXPECT_FALSE(service().phraseWrite());
    expectRefused({QStringLiteral("Phrase: \"1x\" is not a speech phrase number")});

    // No phrase holds none of this unit's: writing "none" would wipe it.
    give({{"phrase", str("")}});
    clearStatus();
    EXPECT_FALSE(service().phraseWrite());
    // An empty phrase emits phraseNothingToWrite once instead of a refusal, so the status does not
    // turn red.
    EXPECT_EQ(nothingToWrite, 1);
    EXPECT_TRUE(nothingSent());
    EXPECT_NE(front->statusColour(), StatusColour::Red);
    expectQuiet();
}

TEST_F(ServiceSessionTest, AUnitWithoutPhrasesRefusesAndChangesNothing) {
    bringToReady();
    std::vector<QString> missing;
    int available = 0;
    QObject::connect(&service(), &CServiceGroup::phrasesMissing, [&](const QString& hint) { missing.push_back(hint); });
    QObject::connect(&service(), &CServiceGroup::phrasesAvailable, [&] { ++available; });
    give({{"phrase", str("7")}});
    // A failed answer of either code and a reply with non-hex digits are each taken as a unit
    // without phrases. The model's "7" and the write mark stay as they were.
    for (const char* reply : {"r 1", "r 2", "r 0 00zz 0000"}) {
        SCOPED_TRACE(reply);
        unitModel().setMarked(kPhraseWrite, true);
        service().phraseRead();
        exchange("c 67 43", reply);
        expectValues({{"phrase", str("7")}});
        EXPECT_TRUE(unitModel().marked(kPhraseWrite));
        EXPECT_TRUE(nothingSent());
        expectQuiet();
    }
    // Across the three answers phrasesMissing fired only once, with the hint "NotAvailable".
    EXPECT_EQ(missing, std::vector<QString>{QStringLiteral("NotAvailable")});
    // A unit with phrases after one without.
    service().phraseRead();
    exchange("c 67 43", "r 0 0000 0000");
    EXPECT_EQ(available, 1);
    expectRead({{"phrase", str("1")}});
}

// ------------------------------------------------------------------ DTMF protocol

TEST_F(ServiceSessionTest, DtmfReadRunsItsTwoCommands) {
    bringToReady();
    int activeRead = 0;
    // protocolActiveRead fires on the first command's answer, before the second command is
    // answered.
    QObject::connect(&dtmf(), &CDtmfGroup::protocolActiveRead, [&] { ++activeRead; });
    unitModel().setMarked(kDtmfWrite, true);
    dtmf().read();
    // The connection reports a group read as soon as read() is called.
    EXPECT_TRUE(conn().groupReading());
    // The first answer carries the protocol flag (0001 means on) and the base-station quantity and
    // width as its last two digits (0036 gives 3 and 6).
    exchange("c 67 2a", "r 0 0001 0036");
    EXPECT_EQ(activeRead, 1);
    exchange("c 67 2c", "r 0 0a06 0004");
    // The second answer's first group holds pulse and pause divided by ten (0a gives 100, 06 gives
    // 60), and its second group holds the volume. The pause text carries a leading blank, so it is
    // compared as " 60".
    expectRead({{"dtmf_protocol", true},
                {"BS_quantity", str("3")},
                {"BS_width", str("6")},
                {"dtmf_pulse", str("100")},
                {"dtmf_pause", str(" 60")},
                {"dtmf_volume", str("4")}});
    // The mark clears only after both answers are in.
    EXPECT_FALSE(unitModel().marked(kDtmfWrite));
    EXPECT_TRUE(nothingSent());
    expectQuiet();
}

TEST_F(ServiceSessionTest, DtmfWriteSendsBothCommandsAtTheScalesPositions) {
    bringToReady();
    // Cases run in order on the same model, and give changes only the listed fields, so later
    // cases keep earlier values. The third case still writes protocol 0 and pause 250 (0x19 = 25)
    // from the second; its pulse 300 is 30 = 0x1e, and quantity 5 with width 1 makes "51".
    struct Case {
        std::vector<Field> values;
        const char* first;
        const char* firstReply;
        const char* second;
        const char* secondReply;
    } cases[] = {
        {kDtmfValues, "c 66 2a 1 24", "r 0 0001 0024", "c 66 2c 0a06 4", "r 0 0a06 0004"},
        {{{"dtmf_protocol", false}, {"dtmf_pause", str("250")}}, "c 66 2a 0 24", "r 0 0000 0024", "c 66 2c 0a19 4",
         "r 0 0a19 0004"},
        {{{"BS_quantity", str("5")}, {"BS_width", str("1")}, {"dtmf_pulse", str("300")}, {"dtmf_volume", str("7")}},
         "c 66 2a 0 51", "r 0 0000 0051", "c 66 2c 1e19 7", "r 0 1e19 0007"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        give(c.values);
        unitModel().setMarked(kDtmfWrite, true);
        dtmf().write();
        // groupWriting is set as soon as write() is called, before the first command is answered.
        EXPECT_TRUE(conn().groupWriting());
        exchange(c.first, c.firstReply);
        // The second command goes out only after the first is answered, and the mark clears after
        // the second answer.
        exchange(c.second, c.secondReply);
        EXPECT_FALSE(unitModel().marked(kDtmfWrite));
        EXPECT_TRUE(nothingSent());
        expectQuiet();
    }
}

TEST_F(ServiceSessionTest, DtmfWriteRefusesMissingValuesBeforeAnythingIsSent) {
    bringToReady();
    // Nothing read or loaded: the write says so; write-all passes the group
    // by with a line in the log only.
    clearStatus();
    // With nothing read or loaded, writeAllStep sends nothing and only logs, without a red status.
    // write() on the same state refuses with the same text.
    dtmf().writeAllStep();
    EXPECT_TRUE(nothingSent());
    EXPECT_NE(front->statusColour(), StatusColour::Red);
    EXPECT_NE(debugText().find("DTMF protocol: no values read or loaded"), std::string::npos);
    dtmf().write();
    expectRefused({QStringLiteral("DTMF protocol: no values read or loaded")});

    // Each case starts from the full valid set and spoils one field, either empty or not a number;
    // then writeAllStep refuses too, naming the field's caption.
    struct Case {
        Field value;
        QString caption;
    } cases[] = {
        {{"dtmf_pause", str("")}, "DTMF pause"},
        {{"dtmf_pause", str("abc")}, "DTMF pause"},
        {{"BS_quantity", str("")}, "No of base stations"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption.toStdString());
        // Giving kDtmfValues first restores the field the previous case spoiled.
        give(kDtmfValues);
        give({c.value});
        clearStatus();
        dtmf().writeAllStep();
        expectRefused({c.caption + QStringLiteral(": no valid value")});
    }
}

TEST_F(ServiceSessionTest, DtmfChainEndsOnAFailedOrMalformedAnswer) {
    bringToReady();
    // The values are given once before the loop, and every failed case must leave them unchanged.
    give(kDtmfValues);
    struct Case {
        bool write;
        const char* failAt;
        const char* reply;
    } cases[] = {
        {false, "c 67 2a", "r 2"},
        {false, "c 67 2c", "r 0 0a0z 0004"},
        {true, "c 66 2a 1 24", "r 1"},
        {true, "c 66 2c 0a06 4", "r 3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failAt);
        unitModel().setMarked(kDtmfWrite, true);
        // Writes fail at either of their two commands. Reads fail at the first command with "r 2",
        // or at the second with a non-hex digit in its answer.
        if (c.write) {
            dtmf().write();
            // When the failure is at the second command, the first is answered normally so the
            // chain reaches it.
            if (std::string(c.failAt) != "c 66 2a 1 24")
                exchange("c 66 2a 1 24", "r 0 0001 0024");
        } else {
            dtmf().read();
            if (std::string(c.failAt) != "c 67 2a")
                exchange("c 67 2a", "r 0 0001 0024");
        }
        exchange(c.failAt, c.reply);
        // Only the second command's fields are compared; whichever step failed, they still hold
        // kDtmfValues' pulse, pause and volume.
        expectValues({{"dtmf_pulse", str("100")}, {"dtmf_pause", str("60")}, {"dtmf_volume", str("4")}});
        // The mark stays set and nothing more is sent, because the chain ends at the failed
        // answer.
        EXPECT_TRUE(unitModel().marked(kDtmfWrite));
        EXPECT_TRUE(nothingSent());
        expectQuiet();
    }
}
