// The subscription group's core on a unit's session without a window: the
// AC, PARK and SARI answers in the model, the AC and SARI command lines, and
// the writes refused for values that do not fit.
#include "GroupSession.h"

#include "params/SubscriptionGroup.h"

using groupsession::Field;
using groupsession::str;

namespace {

class SubscriptionSessionTest : public GroupSessionTest {
protected:
    CSubscriptionGroup& group() { return session->subscription(); }
};

} // namespace

TEST_F(SubscriptionSessionTest, ReadsPutTheAnswersIntoTheModelAndUnmarkTheGroup) {
    bringToReady();
    struct Case {
        std::vector<Field> before;
        void (CSubscriptionGroup::*read)();
        const char* command;
        const char* reply;
        const char* writeButton; // nullptr: the group writes nothing
        std::vector<Field> after;
    } cases[] = {
        {{{"cb_ac_factory", false}}, &CSubscriptionGroup::acRead, "c 67 34", "r 0 FFFF F123", "ButtonAc_W",
         {{"ac", str("123")}}},
        // The factory AC has its own command.
        {{{"cb_ac_factory", true}}, &CSubscriptionGroup::acRead, "c 102 34", "r 0 1234 5678", "ButtonAc_W",
         {{"ac", str("12345678")}}},
        // The PARK's check digit follows the PARK.
        {{}, &CSubscriptionGroup::parkRead, "c 32", "r 0 9ABCDEF0", nullptr,
         {{"editpark", str("15274675700")}, {"editparkcs", str("5")}}},
        {{}, &CSubscriptionGroup::parkRead, "c 32", "r 0 00001234", nullptr,
         {{"editpark", str("00000044320")}, {"editparkcs", str("6")}}},
        // A unit that holds a SARI is not off, whatever a file said.
        {{{"cb_sari_off", true}}, &CSubscriptionGroup::sariRead, "c 128", "r 0 1234", "ButtonSari_W",
         {{"cb_sari_off", false}, {"showsari", str("00000044320")}}},
        {{{"showsari", str("00000044320")}}, &CSubscriptionGroup::sariRead, "c 128", "r 0", "ButtonSari_W",
         {{"cb_sari_off", true}, {"showsari", str("")}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " -> " + c.reply);
        give(c.before);
        if (c.writeButton)
            unitModel().setMarked(c.writeButton, true);
        (group().*c.read)();
        exchange(c.command, c.reply);
        expectValues(c.after);
        if (c.writeButton) {
            expectRead(c.after);
            EXPECT_FALSE(unitModel().marked(c.writeButton));
        }
        expectQuiet();
    }
}

TEST_F(SubscriptionSessionTest, AParkAnswerWithoutAParkLeavesTheParkShown) {
    bringToReady();
    std::vector<std::pair<QString, bool>> answered;
    QObject::connect(&group(), &CSubscriptionGroup::parkAnswered,
                     [&](const QString& hex, bool subscribed) { answered.emplace_back(hex, subscribed); });
    group().parkRead();
    exchange("c 32", "r 0 9ABCDEF0");
    group().parkRead();
    exchange("c 32", "r 0");
    expectValues({{"editpark", str("15274675700")}, {"editparkcs", str("5")}});
    const std::vector<std::pair<QString, bool>> expected = {{QStringLiteral("9ABCDEF0"), true},
                                                            {text(TextKey::labelStatus8), false}};
    EXPECT_EQ(answered, expected);
    expectQuiet();
}

TEST_F(SubscriptionSessionTest, WritesSendTheModelsValues) {
    bringToReady();
    struct Case {
        std::vector<Field> values;
        void (CSubscriptionGroup::*write)();
        const char* writeButton;
        const char* command;
        const char* reply;
    } cases[] = {
        // The AC right-aligned over the blank.
        {{{"ac", str("123")}, {"cb_ac_factory", false}}, &CSubscriptionGroup::acWrite, "ButtonAc_W",
         "c 66 34 ffff f123", "r 0 FFFF F123"},
        {{{"ac", str("12345678")}, {"cb_ac_factory", true}}, &CSubscriptionGroup::acWrite, "ButtonAc_W",
         "c 101 34 1234 5678", "r 0 1234 5678"},
        // No AC is the empty code.
        {{{"ac", str("")}, {"cb_ac_factory", false}}, &CSubscriptionGroup::acWrite, "ButtonAc_W",
         "c 66 34 ffff ffff", "r 0 FFFF FFFF"},
        // The shown SARI's value shifted right by two bits, in two halves.
        {{{"cb_sari_off", false}, {"showsari", str("00000044320")}}, &CSubscriptionGroup::sariWrite,
         "ButtonSari_W", "c 127 0 0000 1234", "r 0 1234"},
        // The largest SARI (the unit keeps no two lowest bits).
        {{{"cb_sari_off", false}, {"showsari", str("37777777774")}}, &CSubscriptionGroup::sariWrite,
         "ButtonSari_W", "c 127 0 3fff ffff", "r 0 3FFFFFFF"},
        {{{"cb_sari_off", true}}, &CSubscriptionGroup::sariWrite, "ButtonSari_W", "c 127 1 0000 0000", "r 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        give(c.values);
        unitModel().setMarked(c.writeButton, true);
        (group().*c.write)();
        exchange(c.command, c.reply);
        expectValues(c.values);
        EXPECT_FALSE(unitModel().marked(c.writeButton));
        EXPECT_TRUE(nothingSent());
        expectQuiet();
    }
}

TEST_F(SubscriptionSessionTest, ValuesThatDoNotFitAreRefusedByTheirCaption) {
    bringToReady();
    struct Case {
        Field value;
        void (CSubscriptionGroup::*write)();
        QString caption;
        QString shown;
    } cases[] = {
        {{"ac", str("12'45")}, &CSubscriptionGroup::acWrite, "AC", "12'45"},
        {{"ac", str("123456789")}, &CSubscriptionGroup::acWrite, "AC", "123456789"},
        {{"showsari", str("0000009432")}, &CSubscriptionGroup::sariWrite, "Length, digits, check", "0000009432"},
        // Beyond 32 bits.
        {{"showsari", str("40000000000")}, &CSubscriptionGroup::sariWrite, "Length, digits, check",
         "40000000000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(model::documentText(c.value.value));
        give({c.value});
        clearStatus();
        (group().*c.write)();
        expectRefused({c.caption + QStringLiteral(": \"") + c.shown + QLatin1Char('"')});
    }
}

// The SARI on with no SARI shown would write SARI 0. What does not fit is
// the typed entry, which only a window holds: the core says so by its signal
// and sends nothing.
TEST_F(SubscriptionSessionTest, SariOnWithoutASariSendsNothing) {
    bringToReady();
    int refused = 0;
    QObject::connect(&group(), &CSubscriptionGroup::typedSariRefused, [&] { ++refused; });
    give({{"cb_sari_off", false}, {"showsari", str("")}});
    unitModel().setMarked("ButtonSari_W", true);
    group().sariWrite();
    EXPECT_TRUE(nothingSent());
    EXPECT_EQ(refused, 1);
    EXPECT_TRUE(unitModel().marked("ButtonSari_W"));
    expectQuiet();
}

TEST_F(SubscriptionSessionTest, AnswersThatAreNoValuesChangeNothing) {
    bringToReady();
    give({{"ac", str("42")}, {"cb_sari_off", false}, {"showsari", str("00000044320")}});
    group().parkRead();
    exchange("c 32", "r 0 9ABCDEF0");
    struct Case {
        void (CSubscriptionGroup::*read)();
        const char* command;
        const char* reply;
    } cases[] = {
        {&CSubscriptionGroup::acRead, "c 67 34", "r 1"},
        {&CSubscriptionGroup::parkRead, "c 32", "r 2"},
        {&CSubscriptionGroup::sariRead, "c 128", "r 1"},
        {&CSubscriptionGroup::sariRead, "c 128", "r 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        unitModel().setMarked("ButtonAc_W", true);
        unitModel().setMarked("ButtonSari_W", true);
        (group().*c.read)();
        exchange(c.command, c.reply);
        expectValues({{"ac", str("42")},
                      {"editpark", str("15274675700")},
                      {"cb_sari_off", false},
                      {"showsari", str("00000044320")}});
        EXPECT_TRUE(unitModel().marked("ButtonAc_W"));
        EXPECT_TRUE(unitModel().marked("ButtonSari_W"));
        EXPECT_TRUE(nothingSent());
        expectQuiet();
    }
}
