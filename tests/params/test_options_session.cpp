// The options group's core on a unit's session without a window: the options
// word and the range alarm from the unit's answers into the model, their
// command lines from the model's values, and the range writes refused for
// texts that are no numbers of their fields.
#include "GroupSession.h"

#include "params/OptionsGroup.h"

using groupsession::Field;
using groupsession::str;

namespace {

// Runs the options group on a session with no window; unitModel holds the values the group reads
// and writes.
class OptionsSessionTest : public GroupSessionTest {
protected:
    COptionsGroup& group() { return session->options(); }
};

// The write buttons' names serve as keys for the model's write marks.
constexpr const char* kOptionsWrite = "ButtonOptionsBronda_W";
constexpr const char* kRangeWrite = "ButtonRangeAl_W";

} // namespace

// ------------------------------------------------------------------ options word

TEST_F(OptionsSessionTest, OptionsReadShowsTheUnitsWordAsItIs) {
    bringToReady();
    struct Case {
        const char* reply;
        const char* word;
        std::vector<std::uint16_t> on;
        std::vector<std::uint16_t> off;
    } cases[] = {
        {"r 0 8106 0000", "8106", {model::OptDectInCharge, model::OptHospital, model::OptIndToneOff, model::OptMicDelay},
         {model::OptQuickAlarm, model::OptPersonalAlarm, model::OptBatLow}},
        // Options that exclude each other when chosen are shown as the unit
        // holds them.
        {"r 0 0610 0000", "0610", {model::OptPersonalAlarm, model::OptQuickAlarm}, {model::OptHospital}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        // The mark is set before each read so the test sees the read clear it.
        unitModel().setMarked(kOptionsWrite, true);
        group().optionsRead();
        exchange("c 67 3a", c.reply);
        // The model keeps the word as four upper-case hex digits, bit for bit as the unit sent it.
        expectRead({{"optionsBronda", str(c.word)}});
        for (std::uint16_t bit : c.on)
            EXPECT_TRUE(unitModel().option(bit)) << std::hex << bit;
        for (std::uint16_t bit : c.off)
            EXPECT_FALSE(unitModel().option(bit)) << std::hex << bit;
        EXPECT_FALSE(unitModel().marked(kOptionsWrite));
        expectQuiet();
    }
}

TEST_F(OptionsSessionTest, OptionsWriteSendsTheFlagsWithBitFour) {
    bringToReady();
    struct Case {
        const char* word;
        const char* command;
    } cases[] = {
        {"0014", "c 66 3a 0014 0"},
        {"0010", "c 66 3a 0010 0"},
        {"D592", "c 66 3a d592 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        // The given word text is sent in lower case with a trailing 0; the echo leaves it
        // unchanged and clears the mark.
        give({{"optionsBronda", str(c.word)}});
        unitModel().setMarked(kOptionsWrite, true);
        group().optionsWrite();
        exchange(c.command, std::string("r 0 ") + (c.command + 8));
        expectValues({{"optionsBronda", str(c.word)}});
        EXPECT_FALSE(unitModel().marked(kOptionsWrite));
        expectQuiet();
    }
}

// A word read with bits that no option stands for is written back without
// them, and with the always-set bit.
TEST_F(OptionsSessionTest, BitsWithoutAnOptionAreNotWrittenBack) {
    bringToReady();
    group().optionsRead();
    // ffef lacks bit 4 and holds bits with no option; the write keeps the named bits and sets bit
    // 4: 0xffef & 0xD786 = 0xD786, then | 0x0010 = 0xD796.
    exchange("c 67 3a", "r 0 ffef 0000");
    group().optionsWrite();
    exchange("c 66 3a d796 0", "r 0 d796 0");
    expectQuiet();
}

TEST_F(OptionsSessionTest, OptionsAnswersThatAreNoWordChangeNothing) {
    bringToReady();
    give({{"optionsBronda", str("0014")}});
    // A failed status and a field that is no hex number leave the value and the write mark, and no
    // further command goes out.
    for (const char* reply : {"r 2", "r 1", "r 0 zzzz 0000"}) {
        SCOPED_TRACE(reply);
        unitModel().setMarked(kOptionsWrite, true);
        group().optionsRead();
        exchange("c 67 3a", reply);
        expectValues({{"optionsBronda", str("0014")}});
        EXPECT_TRUE(unitModel().marked(kOptionsWrite));
        EXPECT_TRUE(nothingSent());
        expectQuiet();
    }
}

// ------------------------------------------------------------------ range alarm

TEST_F(OptionsSessionTest, RangeReadShowsValueSwitchAndThreshold) {
    bringToReady();
    struct Case {
        std::vector<Field> before;
        const char* reply;
        std::vector<Field> after;
    } cases[] = {
        // A range of 0 is the range alarm off.
        {{{"rangeal", str("50")}}, "r 0 0000 0020",
         {{"rangeal", str("  0")}, {"cb_range_off", true}, {"rangerssi", str("32")}}},
        {{}, "r 0 0078 0028", {{"rangeal", str("120")}, {"cb_range_off", false}, {"rangerssi", str("40")}}},
        {{}, "r 0 00ff 003f", {{"rangeal", str("255")}, {"cb_range_off", false}, {"rangerssi", str("63")}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        // Fields given before the read show that the answer overwrites them; 0 is stored padded as
        // three columns with the off box set.
        give(c.before);
        unitModel().setMarked(kRangeWrite, true);
        group().rangeRead();
        exchange("c 67 2b", c.reply);
        expectRead(c.after);
        EXPECT_FALSE(unitModel().marked(kRangeWrite));
        expectQuiet();
    }
}

TEST_F(OptionsSessionTest, RangeWriteSendsValueAndThreshold) {
    bringToReady();
    struct Case {
        std::vector<Field> values;
        const char* command;
        const char* reply;
    } cases[] = {
        {{{"rangeal", str("120")}, {"rangerssi", str("40")}}, "c 66 2b 0078 0028", "r 0 0078 0028"},
        {{{"rangeal", str("255")}, {"rangerssi", str("63")}}, "c 66 2b 00ff 003f", "r 0 00ff 003f"},
        {{{"rangeal", str("1")}, {"rangerssi", str("0")}}, "c 66 2b 0001 0000", "r 0 0001 0000"},
        // Switched off, the range is written as 0 whatever the field holds.
        {{{"rangeal", str("50")}, {"rangerssi", str("40")}, {"cb_range_off", true}}, "c 66 2b 0000 0028",
         "r 0 0000 0028"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        give(c.values);
        unitModel().setMarked(kRangeWrite, true);
        // With off given, the 50 in the value field is ignored and 0000 goes out.
        group().rangeWrite();
        exchange(c.command, c.reply);
        EXPECT_FALSE(unitModel().marked(kRangeWrite));
        EXPECT_TRUE(nothingSent());
        expectQuiet();
    }
    // After the loop the model holds the last echo, 0000 0028, decoded like a read: padded 0, off
    // set and threshold 40.
    expectValues({{"rangeal", str("  0")}, {"cb_range_off", true}, {"rangerssi", str("40")}});
}

TEST_F(OptionsSessionTest, RangeTextsThatAreNoNumbersAreRefused) {
    bringToReady();
    std::vector<std::pair<bool, QString>> signalled;
    // The signal carries whether the threshold rather than the value was refused, and the reason
    // text.
    QObject::connect(&group(), &COptionsGroup::rangeFieldRefused,
                     [&](bool rssi, const QString& why) { signalled.emplace_back(rssi, why); });
    struct Case {
        std::vector<Field> values;
        bool rssi;
        QString why;
    } cases[] = {
        {{{"rangeal", str("12a")}, {"rangerssi", str("40")}}, false,
         QStringLiteral("Range alarm value \"12a\" is not a number from 0 to 255")},
        // Empty with the range alarm on: 0 would switch it off unasked.
        {{{"rangeal", str("")}, {"rangerssi", str("40")}}, false,
         QStringLiteral("Range alarm value \"\" is not a number")},
        {{{"rangeal", str("120")}, {"rangerssi", str("6x")}}, true,
         QStringLiteral("RSSI threshold \"6x\" is not a number from 0 to 63")},
        // An empty threshold is no value nobody typed either, also with the alarm off.
        {{{"rangeal", str("120")}, {"rangerssi", str("")}, {"cb_range_off", true}}, true,
         QStringLiteral("RSSI threshold \"\" is not a number")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why.toStdString());
        give(c.values);
        unitModel().setMarked(kRangeWrite, true);
        // Status and recorded signals are cleared per case so each expects only its own refusal.
        clearStatus();
        signalled.clear();
        group().rangeWrite();
        // The reason follows a fixed prefix; the write mark stays set so the write can be
        // repeated.
        expectRefused({QStringLiteral("Range alarm not written: ") + c.why});
        ASSERT_EQ(signalled.size(), 1u);
        EXPECT_EQ(signalled[0].first, c.rssi);
        EXPECT_TRUE(unitModel().marked(kRangeWrite));
        // Resets the off box after each case so a case that sets it does not leave it on for the
        // next.
        give({{"cb_range_off", false}});
    }
}

TEST_F(OptionsSessionTest, RangeAnswersThatAreNoValuesChangeNothing) {
    bringToReady();
    give({{"rangeal", str("120")}, {"rangerssi", str("40")}});
    // A failed status or a non-hex field in either position leaves both fields, the off box and
    // the write mark as they were.
    for (const char* reply : {"r 1", "r 0 00zz 0020", "r 0 0078 zz"}) {
        SCOPED_TRACE(reply);
        unitModel().setMarked(kRangeWrite, true);
        group().rangeRead();
        exchange("c 67 2b", reply);
        expectValues({{"rangeal", str("120")}, {"cb_range_off", false}, {"rangerssi", str("40")}});
        EXPECT_TRUE(unitModel().marked(kRangeWrite));
        EXPECT_TRUE(nothingSent());
        expectQuiet();
    }
}
