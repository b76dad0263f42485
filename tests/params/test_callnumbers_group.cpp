// The call-numbers group on the offscreen window: editing rules in both
// views, decoders, refused writes and the busy-number chain against a
// scripted unit on a real pseudo-terminal.
#include "ConnFixture.h"

#include "params/CallNumbersGroup.h"

#include <QRadioButton>
#include <QScrollBar>

using conn::AnswerLine;

namespace {

// Builds the form with the single option "ADVANCED" and looks up its call-numbers group by type,
// so each test can drive the group through the form's controls or by calling its read, write and
// answer methods directly.
class CallNumbersGroupTest : public ConnTest {
protected:
    // The base set-up runs first; ASSERT_NE ends the set-up, and with it the test, when the form
    // holds no group, so no test body dereferences a null group.
    void SetUp() override {
        ConnTest::SetUp();
        makeForm({QStringLiteral("ADVANCED")});
        group = form->findChild<CCallNumbersGroup*>();
        ASSERT_NE(group, nullptr);
    }
    // A child of the form found by findChild, so the form owns it and the fixture never deletes
    // it.
    CCallNumbersGroup* group = nullptr;
};

} // namespace

// Typing into the busy-timer edit moves the bar to the typed value clamped into 25..1280 and
// rewrites an out-of-range text: "1" and "0" become 25, "9999" becomes 1280, and "333" stays as
// typed.
TEST_F(CallNumbersGroupTest, BusyTimerIsClampedWhileTyping) {
    auto& ui = form->ui;
    // One typed text, with the bar position and the edit text expected after it.
    struct Case {
        const char* typed;
        int position;
        const char* shown;
    } cases[] = {
        {"1", 25, "25"}, {"9999", 1280, "1280"}, {"333", 333, "333"}, {"1280", 1280, "1280"}, {"0", 25, "25"},
    };
    for (const auto& c : cases) {
        ui.EditBusyTimer->setText(QString::fromLatin1(c.typed));
        EXPECT_EQ(ui.ScrollBarBusyTimer->value(), c.position) << c.typed;
        EXPECT_EQ(ui.EditBusyTimer->text(), QString::fromLatin1(c.shown)) << c.typed;
    }
    // The write button is switched off first, so the checks below show that moving the bar alone
    // puts 500 into the edit and switches the write on again.
    form->markWrite(ui.ButtonBusyNo_W, false);
    ui.ScrollBarBusyTimer->setValue(500);
    EXPECT_EQ(ui.EditBusyTimer->text(), QStringLiteral("500"));
    EXPECT_TRUE(ui.ButtonBusyNo_W->isEnabled());
}

// Whether the confirmation box is unchecked depends only on the numbers of the view on show.
// Clearing the alarm number leaves it checked while busy number four still holds "4". Clearing
// that number too unchecks it, although the other view's busy number one still holds "1".
TEST_F(CallNumbersGroupTest, ConfirmationIsClearedWhenTheViewsNumbersAreAllEmpty) {
    auto& ui = form->ui;
    for (bool lumo : {false, true}) {
        // An unchecked easy box gives the lumo view, as the assertion on lumoView confirms before
        // anything is typed.
        ui.CheckBoxEasy->setChecked(!lumo);
        ASSERT_EQ(form->lumoView, lumo);
        QLineEdit* alarm = lumo ? ui.EditAlarmNrLumo : ui.EditAlarmNr;
        QLineEdit* four = lumo ? ui.EditBusyNoFourLumo : ui.EditBusyNoFour;
        // The other view's numbers do not count.
        (lumo ? ui.EditBusyNoOne : ui.EditBusyNoOneLumo)->setText(QStringLiteral("1"));
        alarm->setText(QStringLiteral("112"));
        four->setText(QStringLiteral("4"));
        // Checked only after both numbers hold text, so the clearing below is what the test
        // exercises.
        ui.CheckBoxConfirmation->setChecked(true);
        alarm->clear();
        EXPECT_TRUE(ui.CheckBoxConfirmation->isChecked()) << lumo;
        four->clear();
        EXPECT_FALSE(ui.CheckBoxConfirmation->isChecked()) << lumo;
    }
}

// After ViewSetup the busy write button is off although busy number one was typed before it, while
// the read button is on. Only once the timer holds a value does an edit of the confirmation field
// switch the write on again.
TEST_F(CallNumbersGroupTest, ViewSetupLeavesTheBusyWriteOffUntilTheGroupHoldsValues) {
    auto& ui = form->ui;
    ui.SpeedButtonStart->setChecked(true);
    ui.EditBusyNoOne->setText(QStringLiteral("1"));
    form->ViewSetup(); // sets EditConfirmation after emptying the group
    EXPECT_FALSE(ui.ButtonBusyNo_W->isEnabled());
    EXPECT_TRUE(ui.ButtonBusyNo_R->isEnabled());
    ui.EditBusyTimer->setText(QStringLiteral("45"));
    // Switched off again so that the enable checked at the end can only come from the confirmation
    // edit.
    form->markWrite(ui.ButtonBusyNo_W, false);
    // Typing 7 leaves 2 in the edit, so the field does not keep a value this high.
    ui.EditConfirmation->setText(QStringLiteral("7"));
    EXPECT_EQ(ui.EditConfirmation->text(), QStringLiteral("2"));
    EXPECT_TRUE(ui.ButtonBusyNo_W->isEnabled());
}

// Clicking an off-hook mode switches both the read and the write button on from off. Typing 300
// into the on-hook edit leaves 255 there.
TEST_F(CallNumbersGroupTest, OffHookRadioClicksOnHookLimitAndRefusedWrites) {
    auto& ui = form->ui;
    ui.ButtonOffHook_R->setEnabled(false);
    form->markWrite(ui.ButtonOffHook_W, false);
    ui.RadioButtonOffHook_2->click();
    EXPECT_TRUE(ui.ButtonOffHook_R->isEnabled());
    EXPECT_TRUE(ui.ButtonOffHook_W->isEnabled());
    ui.EditOnHook->setText(QStringLiteral("300"));
    EXPECT_EQ(ui.EditOnHook->text(), QStringLiteral("255"));

    // An empty on-hook time is no number: a message naming the field, nothing sent.
    ui.EditOnHook->clear();
    // Emptied so that an empty text after the write shows that nothing was put out.
    form->connection->outstanding().text.clear();
    group->offHookWrite();
    EXPECT_TRUE(form->connection->outstanding().text.empty());
    // A refused write turns the status red. The status bar quotes the empty text as "" beside the
    // on-hook caption, which is the label's text without its colon.
    EXPECT_EQ(form->statusColour(), StatusColour::Red);
    const QString noNumber = form->ui.EditStatusBar->text();
    EXPECT_TRUE(noNumber.contains(QStringLiteral("\"\""))) << noNumber.toStdString();
    EXPECT_TRUE(noNumber.contains(ui.LabelOnHook->text().remove(QLatin1Char(':')).trimmed()))
        << noNumber.toStdString();

    // No mode chosen (a file with four "false" flags): nothing sent, and said why.
    ui.EditOnHook->setText(QStringLiteral("10"));
    // An auto-exclusive button ignores setChecked(false) while it is the checked one, so
    // exclusivity is turned off around each call to leave all four unchecked.
    for (QRadioButton* r : {ui.RadioButtonOffHook_0, ui.RadioButtonOffHook_1, ui.RadioButtonOffHook_2,
                            ui.RadioButtonOffHook_3}) {
        r->setAutoExclusive(false);
        r->setChecked(false);
        r->setAutoExclusive(true);
    }
    // Emptied so that the non-empty text checked below must come from this write.
    ui.EditStatusBar->clear();
    group->offHookWrite();
    EXPECT_TRUE(form->connection->outstanding().text.empty());
    EXPECT_FALSE(ui.EditStatusBar->text().isEmpty());
    EXPECT_NE(debugText().find("no mode"), std::string::npos);
}

// Each number too long for its record, or holding a character the unit's digits cannot carry, is
// refused before anything is sent. Nothing is outstanding, the status bar quotes the text and no
// group write starts. The alarm number is refused at 31 digits and the PC number at 33.
TEST_F(CallNumbersGroupTest, NumbersThatDoNotFitAreRefusedBeforeAnythingIsSent) {
    auto& ui = form->ui;
    struct Case {
        QLineEdit* edit;
        QString text;
        std::function<void()> write;
    } cases[] = {
        {ui.EditAlarmNr, QString(31, QLatin1Char('1')), [&] { group->alarmNrWrite(); }},
        {ui.EditAlarmNr, QStringLiteral("0171-555"), [&] { group->alarmNrWrite(); }},
        {ui.EditPin, QStringLiteral("12'4"), [&] { group->pinWrite(); }},
        {ui.EditPCNummer, QString(33, QLatin1Char('2')), [&] { group->pcNrWrite(); }},
        {ui.EditPCNummer, QStringLiteral("12\u00e43"), [&] { group->pcNrWrite(); }},
        {ui.EditBusyNoThree, QStringLiteral("12\\3"), [&] { group->busyNoWrite(); }},
    };
    for (const auto& c : cases) {
        // Each case starts with nothing outstanding and an empty status bar, so the checks see
        // only its own write.
        form->connection->outstanding().text.clear();
        ui.EditStatusBar->clear();
        c.edit->setText(c.text);
        c.write();
        EXPECT_TRUE(form->connection->outstanding().text.empty()) << c.text.toStdString();
        EXPECT_TRUE(ui.EditStatusBar->text().contains(c.text)) << ui.EditStatusBar->text().toStdString();
        EXPECT_FALSE(form->connection->groupWriting());
        // Emptied so the refused text does not stay in the field for the cases after it.
        c.edit->clear();
    }
}

// Feeds answers straight to the decoders. In an alarm answer the first digit is the flag, C for on
// and D for off, and the digits after it up to the first F are the number, with C read as "*" and
// D as "#". So "DC12 D3FF" gives the flag off and the number "*12#3".
TEST_F(CallNumbersGroupTest, DecodersInBothViews) {
    auto& ui = form->ui;
    struct Case {
        const char* answer;
        const char* number;
        bool flag;
    } alarms[] = {
        {"r 0 C123 4FFF FFFF", "1234", true},
        {"r 0 D112 FFFF", "112", false},
        {"r 0 DC12 D3FF", "*12#3", false},
    };
    // Each alarm answer lands in the edit and box of the view on show.
    for (bool lumo : {false, true}) {
        ui.CheckBoxEasy->setChecked(!lumo);
        QLineEdit* edit = lumo ? ui.EditAlarmNrLumo : ui.EditAlarmNr;
        QCheckBox* box = lumo ? ui.CheckBoxAlarmNrLumo : ui.CheckBoxAlarmNr;
        for (const auto& c : alarms) {
            EXPECT_EQ(group->alarmNrAnswer(AnswerLine(c.answer)), AnswerEnd::Done);
            EXPECT_EQ(edit->text(), QString::fromLatin1(c.number)) << c.answer;
            EXPECT_EQ(box->isChecked(), c.flag) << c.answer;
        }
        // After the decoded answers, the write button checked for the view is off.
        EXPECT_FALSE((lumo ? ui.ButtonBusyNoLumo_W : ui.ButtonAlarmNr_W)->isEnabled());
    }
    ui.CheckBoxEasy->setChecked(true);

    // The first field sets the confirmation and the second sets the timer. "0001 0004" gives
    // confirmation on and 45 s; "0000 00fc" gives confirmation off and 1280, the scale's end.
    EXPECT_EQ(group->busyTimerAnswer(AnswerLine("r 0 0001 0004")), AnswerEnd::Done);
    EXPECT_EQ(ui.ScrollBarBusyTimer->value(), 45);
    EXPECT_EQ(ui.EditBusyTimer->text(), QStringLiteral("45"));
    EXPECT_TRUE(ui.ScrollBarBusyTimer->isEnabled());
    EXPECT_TRUE(ui.CheckBoxConfirmation->isChecked());
    EXPECT_FALSE(ui.ButtonBusyNo_W->isEnabled());
    EXPECT_EQ(group->busyTimerAnswer(AnswerLine("r 0 0000 00fc")), AnswerEnd::Done);
    EXPECT_EQ(ui.EditBusyTimer->text(), QStringLiteral("1280"));
    EXPECT_FALSE(ui.CheckBoxConfirmation->isChecked());

    // The first field picks the mode's radio button and the second is the on-hook time: "0003
    // 001e" gives mode 3 and 30. Mode 0 then unchecks mode 3.
    EXPECT_EQ(group->offHookAnswer(AnswerLine("r 0 0003 001e")), AnswerEnd::Done);
    EXPECT_TRUE(ui.RadioButtonOffHook_3->isChecked());
    EXPECT_EQ(ui.EditOnHook->text(), QStringLiteral("30"));
    EXPECT_FALSE(ui.ButtonOffHook_W->isEnabled());
    EXPECT_EQ(group->offHookAnswer(AnswerLine("r 0 0000 0000")), AnswerEnd::Done);
    EXPECT_TRUE(ui.RadioButtonOffHook_0->isChecked());
    EXPECT_FALSE(ui.RadioButtonOffHook_3->isChecked());

    // The second field is kept whole in dialPauseWord; it is the pause time that a later
    // dial-pause write sends.
    EXPECT_EQ(group->dialPauseAnswer(AnswerLine("r 0 0001 abcd")), AnswerEnd::Done);
    EXPECT_EQ(group->dialPauseWord, 0xabcd);
    EXPECT_TRUE(ui.CheckBoxDialPause->isChecked());
    EXPECT_FALSE(ui.ButtonDialPause_W->isEnabled());

    // A PIN answer shows the first field's digits. A PC number of only F digits empties the edit
    // and puts the labelStatus9 text into its tooltip.
    EXPECT_EQ(group->pinAnswer(AnswerLine("r 0 0815 ffff")), AnswerEnd::Done);
    EXPECT_EQ(ui.EditPin->text(), QStringLiteral("0815"));
    EXPECT_EQ(group->pcNrAnswer(AnswerLine("r 0 FFFF FFFF")), AnswerEnd::Done);
    EXPECT_TRUE(ui.EditPCNummer->text().isEmpty());
    EXPECT_EQ(ui.EditPCNummer->toolTip(), text(TextKey::labelStatus9));

    // Answers that are not success answers change nothing.
    EXPECT_EQ(group->pinAnswer(AnswerLine("r 1")), AnswerEnd::Stop);
    EXPECT_EQ(ui.EditPin->text(), QStringLiteral("0815"));
}

// ------------------------------------------------------------------ the busy-number chain on a pty

namespace {

// Runs the group against the scripted unit, one command and one answer at a time.
class BusyChainTest : public CallNumbersGroupTest {
protected:
    // The unit receives `command`, answers `reply`, and the next tick decodes it.
    void step(const std::string& command, const std::string& reply) {
        expectCommand(command);
        ASSERT_TRUE(answer(reply));
        tick();
    }
};

} // namespace

// A busy-number read sends one command per record, and the failure answer for record 2 ends it.
// Records 0 and 1 are shown: "0111" gives "111" and "1222 DFFF" gives "222#". Numbers three and
// four keep their typed text, nothing more is sent, and the connection is ready with nothing
// outstanding.
TEST_F(BusyChainTest, AFailedAnswerStopsTheReadAndKeepsWhatWasRead) {
    bringToReady();
    auto& ui = form->ui;
    ui.EditBusyNoThree->setText(QStringLiteral("33"));
    ui.EditBusyNoFour->setText(QStringLiteral("44"));
    group->busyNoRead();
    EXPECT_TRUE(form->connection->groupReading());
    step("c 7a 0", "r 0 0111 FFFF FFFF FFFF FFFF FFFF FFFF FFFF");
    step("c 7a 1", "r 0 1222 DFFF FFFF FFFF FFFF FFFF FFFF FFFF");
    step("c 7a 2", "r 1");
    EXPECT_FALSE(form->connection->groupReading());
    EXPECT_FALSE(form->connection->groupWriting());
    EXPECT_EQ(ui.EditBusyNoOne->text(), QStringLiteral("111"));
    EXPECT_EQ(ui.EditBusyNoTwo->text(), QStringLiteral("222#"));
    EXPECT_EQ(ui.EditBusyNoThree->text(), QStringLiteral("33"));
    EXPECT_EQ(ui.EditBusyNoFour->text(), QStringLiteral("44"));
    EXPECT_EQ(sentSinceLastRead(), "");
    EXPECT_EQ(form->connection->state(), Conn::Ready);
    EXPECT_EQ(form->connection->outstanding().function, 0);
}

// Each busy record starts with its index digit, then the number's digits with "*" as c and "#" as
// d, filled out with f. So "1*" goes out as "01cf" and the empty number two as "1fff". The timer
// command comes last and carries the confirmation as 0001 and 1280 as fb.
TEST_F(BusyChainTest, WriteSendsFourRecordsThenTheTimerAndSetsItsFlagOnlyWhenAccepted) {
    bringToReady();
    auto& ui = form->ui;
    ui.EditBusyNoOne->setText(QStringLiteral("1*"));
    ui.EditBusyNoTwo->clear();
    ui.EditBusyNoThree->setText(QStringLiteral("3#"));
    ui.EditBusyNoFour->setText(QStringLiteral("4"));
    ui.ScrollBarBusyTimer->setValue(1280);
    ui.CheckBoxConfirmation->setChecked(true);

    // While a command is outstanding the write is not accepted and no flag stays set.
    group->pinRead();
    group->busyNoWrite();
    EXPECT_FALSE(form->connection->groupWriting());
    step("c 67 0", "r 0 1234 ffff");

    group->busyNoWrite();
    EXPECT_TRUE(form->connection->groupWriting());
    step("c 79 01cf ffff ffff ffff ffff ffff ffff ffff", "r 0 01CF FFFF FFFF FFFF FFFF FFFF FFFF FFFF");
    EXPECT_TRUE(form->connection->groupWriting());
    step("c 79 1fff ffff ffff ffff ffff ffff ffff ffff", "r 0 1FFF FFFF FFFF FFFF FFFF FFFF FFFF FFFF");
    step("c 79 23df ffff ffff ffff ffff ffff ffff ffff", "r 0 23DF FFFF FFFF FFFF FFFF FFFF FFFF FFFF");
    step("c 79 34ff ffff ffff ffff ffff ffff ffff ffff", "r 0 34FF FFFF FFFF FFFF FFFF FFFF FFFF FFFF");
    // Echoed as "00fb", which leaves 1280 in the edit.
    step("c 66 38 0001 fb", "r 0 0001 00fb");
    EXPECT_FALSE(form->connection->groupWriting());
    EXPECT_FALSE(form->connection->groupReading());
    EXPECT_EQ(ui.EditBusyTimer->text(), QStringLiteral("1280"));
    EXPECT_EQ(ui.EditBusyNoOne->text(), QStringLiteral("1*"));
    EXPECT_EQ(form->connection->outstanding().function, 0);
    EXPECT_EQ(sentSinceLastRead(), "");
}

// A dial-pause write needs the pause time read from the serial number now connected. Before any
// read, and again after the serial number changes, nothing is sent and the debug text names the
// field's caption.
TEST_F(BusyChainTest, DialPauseIsWrittenOnlyWithThePauseTimeReadFromThisUnit) {
    bringToReady();
    auto& ui = form->ui;
    // Never read: the switch alone would go out with a pause time of 0.
    ui.CheckBoxDialPause->setChecked(true);
    ASSERT_TRUE(ui.ButtonDialPause_W->isEnabled());
    group->dialPauseWrite();
    EXPECT_EQ(sentSinceLastRead(), "");
    // Converted to local 8-bit so it compares with the debug text's bytes.
    const std::string caption = form->fieldCaption(ui.CheckBoxDialPause).toLocal8Bit().toStdString();
    EXPECT_NE(debugText().find(caption + ": not read from this unit"), std::string::npos) << debugText();

    group->dialPauseRead();
    // The read word 0x0bee is what the write then sends after the switch's 0001.
    step("c 67 28", "r 0 0000 0bee");
    ui.CheckBoxDialPause->setChecked(true);
    group->dialPauseWrite();
    step("c 66 28 0001 0bee", "r 0 0001 0bee");

    // Another unit is connected: its pause time is not the one read.
    form->deviceSerialNumber += 1;
    group->dialPauseWrite();
    EXPECT_EQ(sentSinceLastRead(), "");
}
