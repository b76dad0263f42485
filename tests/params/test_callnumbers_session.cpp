// The call-numbers group's core on a unit's session without a window: what
// the unit's answers put into the model, the command lines the model's
// values make, the busy-number chain, and the writes that are refused by the
// caption of the field whose value does not fit.
#include "GroupSession.h"

#include "params/CallNumbersGroup.h"

using groupsession::Field;
using groupsession::str;

namespace {

// Runs the same group inside a session with no window, so values are checked in the unit model by
// element name.
class CallNumbersSessionTest : public GroupSessionTest {
protected:
    // A reference to the group the session holds, so every call acts on the object whose model and
    // connection the checks look at.
    CCallNumbersGroup& group() { return session->callNumbers(); }
};

// Seven fields of F digits. Appended to a record's first field, they make an eight-field record in
// which only the first field carries digits.
const std::string kNoDigits = " FFFF FFFF FFFF FFFF FFFF FFFF FFFF";

} // namespace

// Each read turns the model's before values into the after values, clears the mark on its write
// button and leaves nothing pending. A PC-number answer has no flag digit: "0123 45FF" gives
// "012345", and only F digits give "". In "0000 00ff", the on-hook field 0xff gives 255.
TEST_F(CallNumbersSessionTest, ReadsPutTheAnswersIntoTheModelAndUnmarkTheGroup) {
    bringToReady();
    // One read: the member to call, the command it must send, the unit's reply, the write button
    // it unmarks, and the model values before and after.
    struct Case {
        void (CCallNumbersGroup::*read)();
        const char* command;
        const char* reply;
        const char* writeButton;
        std::vector<Field> before; // what the answer replaces
        std::vector<Field> after;
    } cases[] = {
        {&CCallNumbersGroup::alarmNrRead, "c 6a", "r 0 C123 4FFF FFFF", "ButtonAlarmNr_W",
         {{"alarmnr", str("999")}, {"cb_alarm_no", false}},
         {{"alarmnr", str("1234")}, {"cb_alarm_no", true}}},
        {&CCallNumbersGroup::alarmNrRead, "c 6a", "r 0 DC12 D3FF", "ButtonAlarmNr_W",
         {{"cb_alarm_no", true}},
         {{"alarmnr", str("*12#3")}, {"cb_alarm_no", false}}},
        {&CCallNumbersGroup::pinRead, "c 67 0", "r 0 0815 ffff", "ButtonPin_W", {}, {{"pin", str("0815")}}},
        {&CCallNumbersGroup::pcNrRead, "c 6f", "r 0 0123 45FF FFFF", "ButtonPCNr_W", {},
         {{"pcnummer", str("012345")}}},
        // A unit without a PC number empties the field.
        {&CCallNumbersGroup::pcNrRead, "c 6f", "r 0 FFFF FFFF", "ButtonPCNr_W", {{"pcnummer", str("77")}},
         {{"pcnummer", str("")}}},
        // One mode of four: the one chosen before goes off.
        {&CCallNumbersGroup::offHookRead, "c 67 35", "r 0 0003 001e", "ButtonOffHook_W",
         {{"rb_offhook_0", true}},
         {{"rb_offhook_0", false}, {"rb_offhook_1", false}, {"rb_offhook_2", false}, {"rb_offhook_3", true},
          {"onhook", str("30")}}},
        {&CCallNumbersGroup::offHookRead, "c 67 35", "r 0 0000 00ff", "ButtonOffHook_W", {},
         {{"rb_offhook_0", true}, {"rb_offhook_3", false}, {"onhook", str("255")}}},
        {&CCallNumbersGroup::dialPauseRead, "c 67 28", "r 0 0001 abcd", "ButtonDialPause_W", {},
         {{"cb_dial_pause", true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        // The before values give the answer something to replace, so a decoder that wrote nothing
        // fails the after check.
        give(c.before);
        // Marked first, so the check below shows that the read unmarks it.
        unitModel().setMarked(c.writeButton, true);
        (group().*c.read)();
        exchange(c.command, c.reply);
        expectRead(c.after);
        EXPECT_FALSE(unitModel().marked(c.writeButton));
        expectQuiet();
    }
}

// The busy read sends "c 7a" for records 0 to 3, then "c 67 38" for the timer. Record 2 answering
// only F digits empties the "33" given before it, and "34C5" gives "4*5".
TEST_F(CallNumbersSessionTest, BusyNumberReadRunsFourRecordsAndTheTimer) {
    bringToReady();
    struct Case {
        const char* timerReply;
        const char* timer;
        bool confirmation;
    } cases[] = {
        {"r 0 0001 0004", "45", true},
        {"r 0 0000 00fc", "1280", false}, // a code above 251 is the scale's end
        {"r 0 0000 0000", "25", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.timerReply);
        // Given so that the empty record 2 has a number to replace.
        give({{"busynothree", str("33")}});
        unitModel().setMarked("ButtonBusyNo_W", true);
        group().busyNoRead();
        EXPECT_TRUE(conn().groupReading());
        exchange("c 7a 0", "r 0 0111" + kNoDigits);
        exchange("c 7a 1", "r 0 1222 DFFF FFFF FFFF FFFF FFFF FFFF FFFF");
        exchange("c 7a 2", "r 0 2FFF" + kNoDigits); // none: the number read before goes
        exchange("c 7a 3", "r 0 34C5" + kNoDigits);
        exchange("c 67 38", c.timerReply);
        expectRead({{"busynoone", str("111")},
                    {"busynotwo", str("222#")},
                    {"busynothree", str("")},
                    {"busynofour", str("4*5")},
                    {"busytimer", str(c.timer)},
                    {"cb_confirmation", c.confirmation}});
        EXPECT_FALSE(unitModel().marked("ButtonBusyNo_W"));
        // No command goes out after the timer answer ends the chain.
        EXPECT_TRUE(nothingSent());
        expectQuiet();
    }
}

// Each write sends the model's values, and the unit's echo is put back into the model. For the
// alarm number the flag digit is c for on and d for off, followed by the digits and f to fill
// eight fields, so thirty digits make d, the thirty digits and one f. A PIN of "0815" goes out as
// "c 66 0 0815 ffff", and off-hook mode 2 with 30 as "0002 001e".
TEST_F(CallNumbersSessionTest, WritesSendTheModelsValues) {
    bringToReady();
    struct Case {
        std::vector<Field> values;
        void (CCallNumbersGroup::*write)();
        const char* writeButton;
        const char* command;
        const char* reply;
        // Empty means the model must show the values that were written.
        std::vector<Field> echoed = {}; // what the model shows after the answer, if not the values
    } cases[] = {
        {{{"alarmnr", str("112")}, {"cb_alarm_no", true}}, &CCallNumbersGroup::alarmNrWrite, "ButtonAlarmNr_W",
         "c 69 c112 ffff ffff ffff ffff ffff ffff ffff", "r 0 C112 FFFF"},
        {{{"alarmnr", str("*12#3")}, {"cb_alarm_no", false}}, &CCallNumbersGroup::alarmNrWrite, "ButtonAlarmNr_W",
         "c 69 dc12 d3ff ffff ffff ffff ffff ffff ffff", "r 0 DC12 D3FF"},
        // Thirty digits, the most a record carries.
        {{{"alarmnr", str("123456789012345678901234567890")}, {"cb_alarm_no", false}},
         &CCallNumbersGroup::alarmNrWrite, "ButtonAlarmNr_W", "c 69 d123 4567 8901 2345 6789 0123 4567 890f",
         "r 0 D123 4567 8901 2345 6789 0123 4567 890F"},
        {{{"pin", str("0815")}}, &CCallNumbersGroup::pinWrite, "ButtonPin_W", "c 66 0 0815 ffff", "r 0 0815 ffff"},
        // A PC number's letters keep an "f" in their place; "#" is "d". The
        // unit's echo then ends at the "F": the model shows what the unit holds.
        {{{"pcnummer", str("12A#")}}, &CCallNumbersGroup::pcNrWrite, "ButtonPCNr_W",
         "c 6e 12fd ffff ffff ffff ffff ffff ffff ffff", "r 0 12FD FFFF", {{"pcnummer", str("12")}}},
        {{{"rb_offhook_2", true}, {"onhook", str("30")}}, &CCallNumbersGroup::offHookWrite, "ButtonOffHook_W",
         "c 66 35 0002 001e", "r 0 0002 001e"},
        {{{"rb_offhook_0", true}, {"rb_offhook_2", false}, {"onhook", str("255")}},
         &CCallNumbersGroup::offHookWrite, "ButtonOffHook_W", "c 66 35 0000 00ff", "r 0 0000 00ff"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        give(c.values);
        unitModel().setMarked(c.writeButton, true);
        (group().*c.write)();
        exchange(c.command, c.reply);
        // For "12A#", which is sent as "12fd", the echo stops at the F, so the model shows "12".
        expectValues(c.echoed.empty() ? c.values : c.echoed); // the unit's echo
        EXPECT_FALSE(unitModel().marked(c.writeButton));
        EXPECT_TRUE(nothingSent());
        expectQuiet();
    }
}

// The windowless form of the group test's chain. After the echoes the model keeps the written
// values, and "" in busy number two goes out as record "1fff".
TEST_F(CallNumbersSessionTest, BusyNumberWriteSendsFourRecordsThenTheTimer) {
    bringToReady();
    give({{"busynoone", str("1*")},
          {"busynotwo", str("")},
          {"busynothree", str("3#")},
          {"busynofour", str("4")},
          {"busytimer", str("1280")},
          {"cb_confirmation", true}});
    unitModel().setMarked("ButtonBusyNo_W", true);
    group().busyNoWrite();
    EXPECT_TRUE(conn().groupWriting());
    exchange("c 79 01cf ffff ffff ffff ffff ffff ffff ffff", "r 0 01CF FFFF FFFF FFFF FFFF FFFF FFFF FFFF");
    EXPECT_TRUE(conn().groupWriting());
    exchange("c 79 1fff ffff ffff ffff ffff ffff ffff ffff", "r 0 1FFF FFFF FFFF FFFF FFFF FFFF FFFF FFFF");
    exchange("c 79 23df ffff ffff ffff ffff ffff ffff ffff", "r 0 23DF FFFF FFFF FFFF FFFF FFFF FFFF FFFF");
    exchange("c 79 34ff ffff ffff ffff ffff ffff ffff ffff", "r 0 34FF FFFF FFFF FFFF FFFF FFFF FFFF FFFF");
    exchange("c 66 38 0001 fb", "r 0 0001 00fb");
    expectValues({{"busynoone", str("1*")}, {"busytimer", str("1280")}, {"cb_confirmation", true}});
    EXPECT_FALSE(unitModel().marked("ButtonBusyNo_W"));
    EXPECT_TRUE(nothingSent());
    expectQuiet();
}

TEST_F(CallNumbersSessionTest, DialPauseIsWrittenOnlyWithThePauseTimeReadFromThisUnit) {
    bringToReady();
    // Never read: the switch alone would go out with a pause time nobody read.
    give({{"cb_dial_pause", true}});
    group().dialPauseWrite();
    // The refusal names the field's caption, and nothing is sent.
    expectRefused({QStringLiteral("Dial pause: not read from this unit")});

    group().dialPauseRead();
    exchange("c 67 28", "r 0 0000 0bee");
    give({{"cb_dial_pause", true}});
    group().dialPauseWrite();
    exchange("c 66 28 0001 0bee", "r 0 0001 0bee");
    expectQuiet();

    // Another unit on the line: its pause time is not the one read.
    front->setUnitSerialNumber(front->unitSerialNumber() + 1);
    clearStatus();
    group().dialPauseWrite();
    expectRefused({QStringLiteral("Dial pause: not read from this unit")});
}

// Each case puts one value that does not fit into a model where every other value does. It expects
// the message made of the caption and the quoted value. A three-digit PIN is refused while "1234"
// passes.
TEST_F(CallNumbersSessionTest, ValuesThatDoNotFitAreRefusedByTheirCaption) {
    bringToReady();
    // Every other value of the groups fits, so that the one of the case is
    // the one refused.
    give({{"alarmnr", str("112")},
          {"pin", str("1234")},
          {"pcnummer", str("1")},
          {"busynoone", str("1")},
          {"busynotwo", str("2")},
          {"busynothree", str("3")},
          {"busynofour", str("4")},
          {"busytimer", str("45")},
          {"rb_offhook_1", true},
          {"onhook", str("10")}});
    struct Case {
        Field value;
        void (CCallNumbersGroup::*write)();
        QString caption;
        QString shown;
    } cases[] = {
        {{"alarmnr", std::string(31, '1')}, &CCallNumbersGroup::alarmNrWrite, "Number", QString(31, QLatin1Char('1'))},
        {{"alarmnr", str("0171-555")}, &CCallNumbersGroup::alarmNrWrite, "Number", "0171-555"},
        {{"pin", str("12'4")}, &CCallNumbersGroup::pinWrite, "PIN", "12'4"},
        {{"pin", str("123")}, &CCallNumbersGroup::pinWrite, "PIN", "123"},
        {{"pcnummer", std::string(33, '2')}, &CCallNumbersGroup::pcNrWrite, "Number", QString(33, QLatin1Char('2'))},
        {{"pcnummer", str("12\xc3\xa4" "3")}, &CCallNumbersGroup::pcNrWrite, "Number", QStringLiteral("12\u00e43")},
        {{"busynothree", str("12\\3")}, &CCallNumbersGroup::busyNoWrite, "Busy number 3", "12\\3"},
        // An empty timer was never read or loaded: its scale's start is no value.
        {{"busytimer", str("")}, &CCallNumbersGroup::busyNoWrite, "Busy timer (s)", ""},
        {{"onhook", str("")}, &CCallNumbersGroup::offHookWrite, "On-hook time", ""},
        {{"onhook", str("1x")}, &CCallNumbersGroup::offHookWrite, "On-hook time", "1x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption.toStdString() + " <- " + model::documentText(c.value.value));
        // The element's row and its value before the case, put back after it so that the next case
        // fails only for its own value.
        const std::size_t r = groupsession::row(c.value.element);
        const model::Value kept = unitModel().value(r);
        give({c.value});
        clearStatus();
        (group().*c.write)();
        expectRefused({c.caption + QStringLiteral(": \"") + c.shown + QLatin1Char('"')});
        give({{c.value.element, kept}});
    }

    // No off-hook mode chosen (a file with four "false" flags): said so.
    give({{"rb_offhook_1", false}});
    clearStatus();
    group().offHookWrite();
    expectRefused({QStringLiteral("Off-hook: no mode is chosen")});
}

// Failure answers ("r 1", "r 2") and answers whose fields are not hexadecimal leave the model as
// it was, and the write buttons stay marked.
TEST_F(CallNumbersSessionTest, AnswersThatAreNoValuesChangeNothing) {
    bringToReady();
    give({{"pin", str("1234")},
          {"alarmnr", str("112")},
          {"rb_offhook_1", true},
          {"onhook", str("10")},
          {"cb_dial_pause", false}});
    struct Case {
        void (CCallNumbersGroup::*read)();
        const char* command;
        const char* reply;
        const char* writeButton;
        std::vector<Field> kept;
    } cases[] = {
        {&CCallNumbersGroup::pinRead, "c 67 0", "r 1", "ButtonPin_W", {{"pin", str("1234")}}},
        {&CCallNumbersGroup::alarmNrRead, "c 6a", "r 2", "ButtonAlarmNr_W", {{"alarmnr", str("112")}}},
        {&CCallNumbersGroup::offHookRead, "c 67 35", "r 0 000x 00zz", "ButtonOffHook_W",
         {{"rb_offhook_1", true}, {"rb_offhook_0", false}, {"onhook", str("10")}}},
        {&CCallNumbersGroup::dialPauseRead, "c 67 28", "r 0 0001 zzzz", "ButtonDialPause_W",
         {{"cb_dial_pause", false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        unitModel().setMarked(c.writeButton, true);
        (group().*c.read)();
        exchange(c.command, c.reply);
        expectValues(c.kept);
        EXPECT_TRUE(unitModel().marked(c.writeButton)); // still to be written
        EXPECT_TRUE(nothingSent());
        expectQuiet();
    }
    // The dial pause that was not read may still not be written.
    give({{"cb_dial_pause", true}});
    group().dialPauseWrite();
    EXPECT_TRUE(nothingSent());
}

// The chain stops at the first failure and keeps what it read before it. In the first case records
// 0 and 1 are read and number three keeps "33". In the second case all four records are read, but
// the timer field "00zz" leaves the timer at 60 and the confirmation off, although the first field
// is 0001.
TEST_F(CallNumbersSessionTest, AFailedAnswerStopsTheBusyNumberChainAndKeepsWhatWasRead) {
    bringToReady();
    struct Case {
        const char* failAt;
        const char* reply;
        std::vector<Field> after;
    } cases[] = {
        {"c 7a 2", "r 1",
         {{"busynoone", str("111")}, {"busynotwo", str("222")}, {"busynothree", str("33")}, {"busytimer", str("60")}}},
        // A timer code that is no hexadecimal field.
        {"c 67 38", "r 0 0001 00zz",
         {{"busynofour", str("444")}, {"busytimer", str("60")}, {"cb_confirmation", false}}},
    };
    // The records' first fields, index digit first: "1222" is record 1 holding "222".
    const char* const replies[] = {"r 0 0111", "r 0 1222", "r 0 2333", "r 0 3444"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failAt);
        give({{"busynothree", str("33")}, {"busytimer", str("60")}, {"cb_confirmation", false}});
        unitModel().setMarked("ButtonBusyNo_W", true);
        group().busyNoRead();
        // For the timer case no record command equals failAt, so all four records are answered
        // before the failing timer exchange.
        for (int i = 0; i < 4; ++i) {
            const std::string command = "c 7a " + std::to_string(i);
            if (command == c.failAt)
                break;
            exchange(command, replies[i] + kNoDigits);
        }
        exchange(c.failAt, c.reply);
        expectValues(c.after);
        EXPECT_TRUE(unitModel().marked("ButtonBusyNo_W"));
        EXPECT_TRUE(nothingSent());
        expectQuiet();
    }
}
