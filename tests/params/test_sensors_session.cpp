// The sensor group's core on a unit's session without a window: the
// two-command chains over registers 27 and 29 between the unit's answers and
// the model, the times and modes they write, and their ends (a unit without
// a shock sensor, a failed or malformed answer, times the model lacks).
#include "GroupSession.h"

#include "params/SensorsGroup.h"

using groupsession::Field;
using groupsession::str;

namespace {

class SensorsSessionTest : public GroupSessionTest {
protected:
    CSensorsGroup& group() { return session->sensors(); }
};

constexpr const char* kWrite = "ButtonShocksBronda_W";

} // namespace

TEST_F(SensorsSessionTest, ReadChainPutsTimesAndModesIntoTheModel) {
    bringToReady();
    struct Case {
        const char* shockReply;
        const char* preAlarmReply;
        std::vector<Field> after;
    } cases[] = {
        {"r 0 0001 005a", "r 0 1f3c 0006",
         {{"shockssecBronda", str("180")}, {"pre_alarm", str("30")}, {"horizontalsec", str("20")},
          {"cb_shocks1", false}, {"cb_shocks2", false}, {"cb_horizontal", true}, {"cb_accelerometer", true}}},
        // Times outside their scales show as the scale's start; mode 8 is
        // shock mode 1 alone.
        {"r 0 0001 0005", "r 0 1e12 0008",
         {{"shockssecBronda", str("20")}, {"pre_alarm", str("30")}, {"horizontalsec", str("20")},
          {"cb_shocks1", true}, {"cb_shocks2", false}, {"cb_horizontal", false}, {"cb_accelerometer", false}}},
        // No sensor on: the times are shown all the same.
        {"r 0 0000 0064", "r 0 0a4b 0000",
         {{"shockssecBronda", str("200")}, {"pre_alarm", str("10")}, {"horizontalsec", str("25")},
          {"cb_shocks1", false}, {"cb_shocks2", false}, {"cb_horizontal", false}, {"cb_accelerometer", false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.shockReply) + " / " + c.preAlarmReply);
        unitModel().setMarked(kWrite, true);
        group().read();
        EXPECT_TRUE(conn().groupReading());
        exchange("c 67 27", c.shockReply);
        EXPECT_TRUE(conn().groupReading());
        exchange("c 67 29", c.preAlarmReply);
        expectRead(c.after);
        EXPECT_FALSE(unitModel().marked(kWrite));
        EXPECT_TRUE(nothingSent());
        expectQuiet();
    }
}

TEST_F(SensorsSessionTest, WriteChainSendsTimesAndModeWord) {
    bringToReady();
    struct Case {
        std::vector<Field> values;
        const char* shockCommand;
        const char* shockReply;
        const char* preAlarmCommand;
        const char* preAlarmReply;
    } cases[] = {
        {{{"cb_shocks1", true}, {"shockssecBronda", str("180")}, {"pre_alarm", str("30")},
          {"horizontalsec", str("20")}},
         "c 66 27 1 5a", "r 0 0001 005a", "c 66 29 1e3c 8", "r 0 1e3c 0008"},
        {{{"cb_shocks1", false}, {"cb_accelerometer", true}, {"shockssecBronda", str("100")},
          {"pre_alarm", str("30")}, {"horizontalsec", str("40")}},
         "c 66 27 0 32", "r 0 0000 0032", "c 66 29 1e78 4", "r 0 1e78 0004"},
        {{{"cb_shocks2", true}, {"cb_horizontal", true}, {"cb_accelerometer", true}}, "c 66 27 0 32",
         "r 0 0000 0032", "c 66 29 1e78 7", "r 0 1e78 0007"},
        // A byte below 16 is padded with a blank, as the unit expects.
        {{{"cb_shocks2", false}, {"cb_horizontal", false}, {"pre_alarm", str("10")}, {"horizontalsec", str("85")}},
         "c 66 27 0 32", "r 0 0000 0032", "c 66 29  aff 4", "r 0 0aff 0004"},
        // The unit reports shock mode 1 on while the model has mode 2: mode
        // 1 is written, alone.
        {{{"cb_accelerometer", false}, {"cb_shocks2", true}, {"pre_alarm", str("30")}, {"horizontalsec", str("20")}},
         "c 66 27 0 32", "r 0 0001 0032", "c 66 29 1e3c 8", "r 0 1e3c 0008"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.preAlarmCommand);
        give(c.values);
        unitModel().setMarked(kWrite, true);
        group().write();
        EXPECT_TRUE(conn().groupWriting());
        exchange(c.shockCommand, c.shockReply);
        exchange(c.preAlarmCommand, c.preAlarmReply);
        EXPECT_FALSE(unitModel().marked(kWrite));
        EXPECT_TRUE(nothingSent());
        expectQuiet();
    }
    expectValues({{"cb_shocks1", true}, {"cb_shocks2", false}});
}

// The second command is made when the unit answers the first: each time is
// written where it stands then. A time emptied in between keeps the position
// it had.
TEST_F(SensorsSessionTest, SecondCommandWritesTheTimesWhereTheyStandWhenTheUnitAnswers) {
    bringToReady();
    give({{"cb_shocks1", true}, {"shockssecBronda", str("180")}, {"pre_alarm", str("30")},
          {"horizontalsec", str("20")}});
    group().write();
    expectCommand("c 66 27 1 5a");
    give({{"pre_alarm", str("")}, {"horizontalsec", str("60")}});
    ASSERT_TRUE(answer("r 0 0001 005a"));
    tick();
    exchange("c 66 29 1eb4 8", "r 0 1eb4 0008");
    expectQuiet();
}

TEST_F(SensorsSessionTest, WriteRefusesATimeThatIsNoNumber) {
    bringToReady();
    struct Case {
        const char* missing;
        QString caption;
    } cases[] = {
        {"shockssecBronda", "Shock time (s)"},
        {"pre_alarm", "Pre-alarm time (s)"},
        {"horizontalsec", "Horizontal time (s)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.missing);
        give({{"cb_accelerometer", true}, {"shockssecBronda", str("100")}, {"pre_alarm", str("30")},
              {"horizontalsec", str("40")}});
        give({{c.missing, str("")}});
        clearStatus();
        group().write();
        expectRefused({c.caption + QStringLiteral(": \"\"")});
    }
}

TEST_F(SensorsSessionTest, AUnitWithoutAShockSensorEndsTheChain) {
    bringToReady();
    int missing = 0;
    QObject::connect(&group(), &CSensorsGroup::shockSensorMissing, [&] { ++missing; });
    give({{"shockssecBronda", str("100")}});
    group().read();
    exchange("c 67 27", "r 1");
    EXPECT_EQ(missing, 1);
    expectValues({{"shockssecBronda", str("100")}});
    EXPECT_TRUE(nothingSent());
    expectQuiet();
}

TEST_F(SensorsSessionTest, FailedOrMalformedAnswersEndTheChainAndChangeNothing) {
    bringToReady();
    const std::vector<Field> held = {{"cb_horizontal", true}, {"shockssecBronda", str("100")},
                                     {"pre_alarm", str("30")}, {"horizontalsec", str("40")}};
    struct Case {
        bool write;
        const char* failAt;
        const char* reply;
    } cases[] = {
        {true, "c 66 27 0 32", "r 3"},
        {false, "c 67 27", "r 0 0000 zz"},
        {false, "c 67 29", "r 2"},
        {true, "c 66 29 1e78 2", "r 0 1e78 zz"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failAt);
        give(held);
        unitModel().setMarked(kWrite, true);
        if (c.write) {
            group().write();
            if (std::string(c.failAt) != "c 66 27 0 32")
                exchange("c 66 27 0 32", "r 0 0000 0032");
        } else {
            group().read();
            if (std::string(c.failAt) != "c 67 27")
                exchange("c 67 27", "r 0 0000 0032");
        }
        exchange(c.failAt, c.reply);
        expectValues(held);
        EXPECT_TRUE(unitModel().marked(kWrite));
        EXPECT_TRUE(nothingSent());
        expectQuiet();
    }
}
