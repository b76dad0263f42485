// The options, range-alarm and sensor groups on the offscreen window: the
// interlocks between the check boxes, the edit/scroll-bar pairs, the range
// typing rules, and the commands against a scripted unit on a real pty.
#include "ConnFixture.h"

#include "app/OptionsView.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>

namespace {

// Each test gets a fresh window built with the ADVANCED argument on the connection fixture; the
// helpers below drive the scripted unit through it.
class OptionsGroupTest : public ConnTest {
protected:
    void SetUp() override {
        ConnTest::SetUp();
        makeForm({QStringLiteral("ADVANCED")});
    }
    Ui::TFormMain& ui() { return form->ui; }
    // One command and its answer, decoded by a tick.
    void roundTrip(const std::string& command, const std::string& reply) {
        // The command must be the next one sent before the reply is fed, and tick then lets the
        // window decode it; ASSERT_TRUE here only leaves this helper, so the calling test goes on
        // after a failed answer.
        expectCommand(command);
        ASSERT_TRUE(answer(reply));
        tick();
    }
    // True when nothing was written to the pty since the last command was read off it.
    bool nothingSent() { return sentSinceLastRead().empty(); }
};

} // namespace

// ------------------------------------------------------------------ options

TEST_F(OptionsGroupTest, QuickAlarmWinsOverPersonalAlarmWhenBothBitsAreRead) {
    // 0610 sets both quick alarm (0x0400) and personal alarm (0x0200) plus bit 4; the window keeps
    // only quick alarm checked, while the session test shows the model keeping both.
    ASSERT_TRUE(COptionsView::applyOptionsWordText(*form, QStringLiteral("0610")));
    EXPECT_TRUE(ui().CheckBoxQuickAlarm->isChecked());
    EXPECT_FALSE(ui().CheckBoxPersonalAlarmQL->isChecked());
}

TEST_F(OptionsGroupTest, HospitalModeSwitchesSensorsAndPersonalAlarmOff) {
    // Three sensor boxes are switched on first so that hospital mode has something to clear.
    ui().CheckBoxHorizontal->setChecked(true);
    ui().CheckBoxAccelerometer->setChecked(true);
    ui().CheckBoxShocks2->setChecked(true);
    ASSERT_TRUE(COptionsView::applyOptionsWordText(*form, QStringLiteral("0014")));
    // Hospital mode stays on although the sensor boxes it switches off have
    // rules of their own.
    EXPECT_TRUE(ui().CheckBoxHospitalTarvoSoS->isChecked());
    for (QCheckBox* b :
         {ui().CheckBoxShocks1, ui().CheckBoxShocks2, ui().CheckBoxHorizontal, ui().CheckBoxAccelerometer})
        EXPECT_FALSE(b->isChecked()) << b->objectName().toStdString();
    EXPECT_FALSE(ui().CheckBoxPersonalAlarmQL->isChecked());
    // Hospital mode also disables the personal alarm box and the horizontal time edit, not just
    // unchecks them.
    EXPECT_FALSE(ui().CheckBoxPersonalAlarmQL->isEnabled());
    EXPECT_FALSE(ui().EditHorizontalSec->isEnabled());

    // Leaving hospital mode enables the personal alarm box again.
    ui().CheckBoxHospitalTarvoSoS->setChecked(false);
    EXPECT_TRUE(ui().CheckBoxPersonalAlarmQL->isEnabled());
    // A sensor switched on ends hospital mode.
    ui().CheckBoxHospitalTarvoSoS->setChecked(true);
    ui().CheckBoxAccelerometer->setChecked(true);
    EXPECT_FALSE(ui().CheckBoxHospitalTarvoSoS->isChecked());
}

TEST_F(OptionsGroupTest, PersonalAlarmExcludesQuickAlarmAndConfirmation) {
    ui().CheckBoxQuickAlarm->setChecked(true);
    ui().CheckBoxConfirmation->setChecked(true);
    ui().CheckBoxPersonalAlarmQL->setChecked(true);
    EXPECT_FALSE(ui().CheckBoxQuickAlarm->isChecked());
    EXPECT_FALSE(ui().CheckBoxConfirmation->isChecked());
    // The boxes changed by the interlock count as edits, so the write button becomes enabled.
    EXPECT_TRUE(ui().ButtonOptionsBronda_W->isEnabled());
}

TEST_F(OptionsGroupTest, QuickAlarmAndMicDelayEnableTheButtonsOnlyWithPhrases) {
    for (QCheckBox* box : {ui().CheckBoxQuickAlarm, ui().CheckBoxMicDelay}) {
        // Each round clears the write mark so that only the toggle can enable the button; toggling
        // with ! makes each step a change whatever the start state, and the two toggles bring the
        // box back.
        form->markWrite(ui().ButtonOptionsBronda_W, false);
        // With the phrase edit disabled the toggle leaves the write button off; with it enabled
        // the same toggle turns the button on.
        ui().EditPhrase->setEnabled(false);
        box->setChecked(!box->isChecked());
        EXPECT_FALSE(ui().ButtonOptionsBronda_W->isEnabled()) << box->objectName().toStdString();
        ui().EditPhrase->setEnabled(true);
        box->setChecked(!box->isChecked());
        EXPECT_TRUE(ui().ButtonOptionsBronda_W->isEnabled()) << box->objectName().toStdString();
    }
}

TEST_F(OptionsGroupTest, OlderOptionGroupRules) {
    // The PC-number group follows the location-request box both ways.
    ui().CheckBoxSpecLocReq->setChecked(true);
    EXPECT_TRUE(ui().GroupBoxPCNummer->isEnabled());
    ui().CheckBoxSpecLocReq->setChecked(false);
    EXPECT_FALSE(ui().GroupBoxPCNummer->isEnabled());

    // Location alarm switches beacon and SMS-on-event on with it.
    ui().CheckBoxSpecLocAl->setChecked(true);
    EXPECT_TRUE(ui().CheckBoxBeacon->isChecked());
    EXPECT_TRUE(ui().CheckBoxSMSonEvent->isChecked());
    // SMS can be unchecked while call-on-event is on; unchecking the last of the two checks SMS
    // again, and these changes enable the older options write button.
    ui().CheckBoxCallOnEvent->setChecked(true);
    ui().CheckBoxSMSonEvent->setChecked(false);
    ui().CheckBoxCallOnEvent->setChecked(false); // one of the two stays on
    EXPECT_TRUE(ui().CheckBoxSMSonEvent->isChecked());
    EXPECT_TRUE(ui().ButtonOptions_W->isEnabled());
}

TEST_F(OptionsGroupTest, OptionsWordTextForTheConfigurationFile) {
    ui().CheckBoxHospitalTarvoSoS->setChecked(true);
    // Hospital alone gives bit 2 and the always-set bit 4: 0014.
    EXPECT_EQ(COptionsView::optionsWordTextOfWindow(*form), QStringLiteral("0014"));
    // An empty or meaningless text changes nothing.
    for (const char* text : {"", "  ", "xyz"})
        EXPECT_FALSE(COptionsView::applyOptionsWordText(*form, QString::fromLatin1(text))) << text;
    // Still checked after the three refused texts.
    EXPECT_TRUE(ui().CheckBoxHospitalTarvoSoS->isChecked());
}

TEST_F(OptionsGroupTest, OptionsWriteAndRead) {
    bringToReady();
    struct Case {
        std::vector<QCheckBox*> boxes;
        const char* command;
    } cases[] = {
        {{ui().CheckBoxHospitalTarvoSoS}, "c 66 3a 0014 0"},
        {{}, "c 66 3a 0010 0"},
        {{ui().CheckBoxDECTinChargeBronda, ui().CheckBoxBatLowTarvoSoS, ui().CheckBoxIndToneOffBronda,
          ui().CheckBoxQuickAlarm, ui().CheckBoxIcCMicOffBronda, ui().CheckBoxSilentAlarmTarvoSoS,
          ui().CheckBoxMicDelay},
         "c 66 3a d592 0"},
    };
    for (const Case& c : cases) {
        // Every case starts from all boxes unchecked, so the word holds only the case's boxes plus
        // bit 4.
        COptionsView::showBoxes(*form, {});
        for (QCheckBox* b : c.boxes)
            b->setChecked(true);
        form->markWrite(ui().ButtonOptionsBronda_W, true);
        ui().ButtonOptionsBronda_W->click();
        // The echo reply is r 0 followed by the command from its ninth character on, the word and
        // its trailing 0, e.g. r 0 0014 0.
        roundTrip(c.command, std::string("r 0 ") + (c.command + 8));
    }
    // Reading: every box from its bit; then the pair of buttons is disabled.
    ui().ButtonOptionsBronda_R->setEnabled(true);
    // 0x8106 = 0x8000 | 0x0100 | 0x0004 | 0x0002, one bit for each of the four boxes checked
    // below.
    ui().ButtonOptionsBronda_R->click();
    roundTrip("c 67 3a", "r 0 8106 0000");
    EXPECT_TRUE(ui().CheckBoxDECTinChargeBronda->isChecked());
    EXPECT_TRUE(ui().CheckBoxHospitalTarvoSoS->isChecked());
    EXPECT_TRUE(ui().CheckBoxIndToneOffBronda->isChecked());
    EXPECT_TRUE(ui().CheckBoxMicDelay->isChecked());
    EXPECT_FALSE(ui().CheckBoxQuickAlarm->isChecked());
    // A successful read leaves nothing to write, so both buttons of the pair are disabled.
    EXPECT_FALSE(ui().ButtonOptionsBronda_R->isEnabled());
    EXPECT_FALSE(ui().ButtonOptionsBronda_W->isEnabled());
    // An answer that is no success changes nothing.
    ui().ButtonOptions_R->click();
    roundTrip("c 67 3a", "r 2");
    EXPECT_TRUE(ui().CheckBoxHospitalTarvoSoS->isChecked());
}

// ------------------------------------------------------------------ range alarm

TEST_F(OptionsGroupTest, RangeTyping) {
    // Values above the range are replaced in the edit by the maximum, 255 for the value and 63 for
    // the threshold, and the edit enables the read button.
    ui().EditRangeAl->setText(QStringLiteral("300"));
    EXPECT_EQ(ui().EditRangeAl->text(), QStringLiteral("255"));
    ui().EditRangeRssi->setText(QStringLiteral("99"));
    EXPECT_EQ(ui().EditRangeRssi->text(), QStringLiteral("63"));
    EXPECT_TRUE(ui().ButtonRangeAl_R->isEnabled());

    // A value of 0 is the alarm switched off: the off box is checked and both edits stay disabled
    // until it is unchecked.
    ui().EditRangeAl->setText(QStringLiteral("0"));
    EXPECT_TRUE(ui().CheckBoxRangeOff->isChecked());
    EXPECT_FALSE(ui().EditRangeAl->isEnabled());
    EXPECT_FALSE(ui().EditRangeRssi->isEnabled());
    ui().CheckBoxRangeOff->setChecked(false);
    EXPECT_TRUE(ui().EditRangeAl->isEnabled());

    // Emptying the RSSI is accepted without a word.
    ui().EditRangeAl->setText(QStringLiteral("120"));
    // An empty threshold is not marked while typing; it is refused only when written, as the codec
    // tests show.
    ui().EditRangeRssi->clear();
    EXPECT_NE(form->statusColour(), StatusColour::Red);
    EXPECT_FALSE(ui().EditRangeRssi->property("tarvoInvalid").toBool());
}

TEST_F(OptionsGroupTest, RangeTextThatIsNoNumberIsMarkedAndRefusedAtWrite) {
    bringToReady();
    ui().EditRangeRssi->setText(QStringLiteral("40"));
    // The threshold is set first to a valid 40 so that only the value edit is marked and its
    // palette can be compared with the threshold's.
    ui().EditRangeAl->setText(QStringLiteral("12a"));
    // Marked on the field; no message box, no change of the text.
    EXPECT_EQ(ui().EditRangeAl->text(), QStringLiteral("12a"));
    EXPECT_TRUE(ui().EditRangeAl->toolTip().contains(QStringLiteral("12a")));
    EXPECT_NE(ui().EditRangeAl->palette().color(QPalette::Base),
              ui().EditRangeRssi->palette().color(QPalette::Base));

    EXPECT_TRUE(ui().ButtonRangeAl_W->isEnabled()); // edited: write-all will report it
    // The refused write turns the status red, puts the bad text in the status bar and the debug
    // log, and sends nothing.
    ui().ButtonRangeAl_W->click();
    EXPECT_TRUE(nothingSent());
    EXPECT_EQ(form->statusColour(), StatusColour::Red);
    EXPECT_TRUE(ui().EditStatusBar->text().contains(QStringLiteral("12a")));
    EXPECT_NE(debugText().find("12a"), std::string::npos);

    // Corrected, the mark goes and the write goes out.
    ui().EditRangeAl->setText(QStringLiteral("120"));
    EXPECT_EQ(ui().EditRangeAl->palette().color(QPalette::Base),
              ui().EditRangeRssi->palette().color(QPalette::Base));
    ui().ButtonRangeAl_W->click();
    // 120 and 40 go out as 0078 and 0028, and the echoed answer shows the same values back.
    roundTrip("c 66 2b 0078 0028", "r 0 0078 0028");
    EXPECT_EQ(ui().EditRangeAl->text(), QStringLiteral("120"));
    EXPECT_EQ(ui().EditRangeRssi->text(), QStringLiteral("40"));
}

TEST_F(OptionsGroupTest, RangeReadAndRangeOffWrite) {
    bringToReady();
    // A value typed before the read is replaced by the unit's answer.
    ui().EditRangeAl->setText(QStringLiteral("50"));
    ui().ButtonRangeAl_R->click();
    roundTrip("c 67 2b", "r 0 0000 0020");
    // The 0 is shown padded to three columns and checks the off box.
    EXPECT_EQ(ui().EditRangeAl->text(), QStringLiteral("  0"));
    EXPECT_TRUE(ui().CheckBoxRangeOff->isChecked());
    EXPECT_EQ(ui().EditRangeRssi->text(), QStringLiteral("32"));
    EXPECT_FALSE(ui().ButtonRangeAl_R->isEnabled());
    EXPECT_FALSE(ui().ButtonRangeAl_W->isEnabled());

    // The off box is unchecked only so the threshold edit is enabled for typing; checked again,
    // the write sends value 0 with the new threshold 40 = 0x28.
    ui().CheckBoxRangeOff->setChecked(false);
    ui().EditRangeRssi->setText(QStringLiteral("40"));
    ui().CheckBoxRangeOff->setChecked(true);
    ui().ButtonRangeAl_W->click();
    roundTrip("c 66 2b 0000 0028", "r 0 0000 0028");
}

// ------------------------------------------------------------------ sensors

TEST_F(OptionsGroupTest, SensorEditAndBarPairs) {
    struct Case {
        QLineEdit* edit;
        QScrollBar* bar;
        const char* typed;
        int position;
    } cases[] = {
        {ui().EditShocksSecBronda, ui().ScrollBarShocksSecBronda, "180", 180},
        {ui().EditShocksSecBronda, ui().ScrollBarShocksSecBronda, "300", 254},
        {ui().EditShocksSecBronda, ui().ScrollBarShocksSecBronda, "5", 20},
        {ui().EditShocksSecBronda, ui().ScrollBarShocksSecBronda, "abc", 20},
        {ui().EditHorizontalSec, ui().ScrollBarHorizontalSec, "60", 60},
        {ui().EditHorizontalSec, ui().ScrollBarHorizontalSec, "90", 85},
        {ui().EditHorizontalSec, ui().ScrollBarHorizontalSec, "3", 20},
        {ui().EditPreAlarm, ui().ScrollBarPreAlarm, "100", 100},
        {ui().EditPreAlarm, ui().ScrollBarPreAlarm, "255", 254},
        {ui().EditPreAlarm, ui().ScrollBarPreAlarm, "-4", 0},
    };
    for (const Case& c : cases) {
        // Starting at half the maximum makes the typed text a change for the bar, so the test sees
        // the clamp and not a left-over position.
        c.bar->setValue(c.bar->maximum() / 2); // a start away from every expected position
        // Each edit clamps to its bar's range and is rewritten with the bar's value: shock time 20
        // to 254, horizontal time 20 to 85, pre-alarm 0 to 254 in these cases; abc on the shock
        // time gives 20.
        c.edit->setText(QString::fromLatin1(c.typed));
        EXPECT_EQ(c.bar->value(), c.position) << c.typed;
        EXPECT_EQ(c.edit->text(), QString::number(c.position)) << c.typed;
    }
    // Moving a time bar switches its sensor on.
    EXPECT_TRUE(ui().CheckBoxShocks2->isChecked());
    EXPECT_TRUE(ui().CheckBoxHorizontal->isChecked());
    EXPECT_TRUE(ui().ButtonShocksBronda_W->isEnabled());
    // The older group's edit acts on the BRONDA controls.
    ui().EditShocksSecBronda->setText(QStringLiteral("100"));
    EXPECT_EQ(ui().ScrollBarShocksSecBronda->value(), 100);
}

TEST_F(OptionsGroupTest, ShockModesExcludeEachOther) {
    // Shock mode 2 and the horizontal alarm may be on together.
    ui().CheckBoxHorizontal->setChecked(true);
    ui().CheckBoxShocks2->setChecked(true);
    EXPECT_TRUE(ui().CheckBoxHorizontal->isChecked()); // shock mode 2 combines
    ui().CheckBoxShocks1->setChecked(true);
    // Shock mode 1 runs alone, and stays checked.
    EXPECT_TRUE(ui().CheckBoxShocks1->isChecked());
    EXPECT_FALSE(ui().CheckBoxShocks2->isChecked());
    EXPECT_FALSE(ui().CheckBoxHorizontal->isChecked());
    EXPECT_FALSE(ui().EditHorizontalSec->isEnabled());
    EXPECT_TRUE(ui().EditShocksSecBronda->isEnabled());
    // The accelerometer in turn unchecks shock mode 1 and disables its time edit.
    ui().CheckBoxAccelerometer->setChecked(true);
    EXPECT_FALSE(ui().CheckBoxShocks1->isChecked());
    EXPECT_TRUE(ui().CheckBoxAccelerometer->isChecked());
    EXPECT_FALSE(ui().EditShocksSecBronda->isEnabled());
}

TEST_F(OptionsGroupTest, SensorReadChain) {
    bringToReady();
    ui().ButtonShocksBronda_R->setEnabled(true);
    ui().ButtonShocksBronda_R->click();
    // groupReading stays true from the click until the second register's answer is decoded.
    EXPECT_TRUE(form->connection->groupReading());
    // Register 27 carries the shock time in its second field at half the shown seconds: 0x5a = 90
    // gives 180.
    roundTrip("c 67 27", "r 0 0001 005a");
    EXPECT_EQ(ui().ScrollBarShocksSecBronda->value(), 180);
    EXPECT_EQ(ui().EditShocksSecBronda->text(), QStringLiteral("180"));
    // Register 29's second field 6 is the sensor mode, horizontal and accelerometer on with both
    // shock modes off; its first field gives pre-alarm 30 and horizontal time 20.
    roundTrip("c 67 29", "r 0 1f3c 0006");
    EXPECT_FALSE(form->connection->groupReading());
    EXPECT_EQ(ui().ScrollBarPreAlarm->value(), 30);
    EXPECT_EQ(ui().EditPreAlarm->text(), QStringLiteral("30"));
    EXPECT_EQ(ui().EditHorizontalSec->text(), QStringLiteral("20"));
    EXPECT_FALSE(ui().CheckBoxShocks1->isChecked());
    EXPECT_FALSE(ui().CheckBoxShocks2->isChecked()); // the shock time read did not switch mode 2 on
    EXPECT_TRUE(ui().CheckBoxHorizontal->isChecked());
    EXPECT_TRUE(ui().CheckBoxAccelerometer->isChecked());
    // Once the chain ends both buttons are disabled, as after the options read.
    EXPECT_FALSE(ui().ButtonShocksBronda_R->isEnabled());
    EXPECT_FALSE(ui().ButtonShocksBronda_W->isEnabled());

    // Out-of-range times show as 20; mode 8 is shock mode 1 alone.
    ui().ButtonShocks_R->click();
    // 0x05 = 5 gives 10 seconds, below 20, so the edit shows 20.
    roundTrip("c 67 27", "r 0 0001 0005");
    EXPECT_EQ(ui().EditShocksSecBronda->text(), QStringLiteral("20"));
    roundTrip("c 67 29", "r 0 1e3c 0008");
    EXPECT_TRUE(ui().CheckBoxShocks1->isChecked());
    EXPECT_FALSE(ui().CheckBoxHorizontal->isChecked());
    EXPECT_FALSE(ui().CheckBoxAccelerometer->isChecked());
    EXPECT_TRUE(ui().EditShocksSecBronda->isEnabled());
    EXPECT_FALSE(ui().EditHorizontalSec->isEnabled());

    // A unit in hospital mode without sensors: showing its times switches no
    // sensor on, so hospital mode stays as read.
    ui().CheckBoxHospitalTarvoSoS->setChecked(true);
    ui().ButtonShocksBronda_R->setEnabled(true);
    ui().ButtonShocksBronda_R->click();
    // 0x64 = 100 gives 200 seconds, and 0x4b = 75 in register 29 gives horizontal 25; mode 0
    // checks no sensor box.
    roundTrip("c 67 27", "r 0 0000 0064");
    roundTrip("c 67 29", "r 0 0a4b 0000");
    EXPECT_EQ(ui().EditShocksSecBronda->text(), QStringLiteral("200"));
    EXPECT_EQ(ui().EditHorizontalSec->text(), QStringLiteral("25"));
    EXPECT_TRUE(ui().CheckBoxHospitalTarvoSoS->isChecked());
    for (QCheckBox* b :
         {ui().CheckBoxShocks1, ui().CheckBoxShocks2, ui().CheckBoxHorizontal, ui().CheckBoxAccelerometer})
        EXPECT_FALSE(b->isChecked()) << b->objectName().toStdString();
}

TEST_F(OptionsGroupTest, SensorWriteChainAndItsEnds) {
    bringToReady();
    // Shock mode 1 with times 180, 30 and 20 gives register 27 as flag 1 and 180 / 2 = 0x5a, and
    // register 29 as 1e3c with mode 8.
    ui().CheckBoxShocks1->setChecked(true);
    ui().EditShocksSecBronda->setText(QStringLiteral("180"));
    ui().EditPreAlarm->setText(QStringLiteral("30"));
    ui().EditHorizontalSec->setText(QStringLiteral("20"));
    ui().ButtonShocksBronda_W->click();
    EXPECT_TRUE(form->connection->groupWriting());
    roundTrip("c 66 27 1 5a", "r 0 0001 005a");
    roundTrip("c 66 29 1e3c 8", "r 0 1e3c 0008");
    EXPECT_FALSE(form->connection->groupWriting());
    EXPECT_FALSE(ui().ButtonShocksBronda_W->isEnabled());

    // The unit reports shock mode 1 on while the window has mode 2: mode 1
    // is written (alone) to register 29.
    ui().CheckBoxShocks2->setChecked(true);
    ui().ButtonShocksBronda_W->click();
    roundTrip("c 66 27 0 5a", "r 0 0001 005a");
    EXPECT_TRUE(ui().CheckBoxShocks1->isChecked());
    roundTrip("c 66 29 1e3c 8", "r 0 1e3c 0008");

    // A refusal of register 27: the unit has no shock sensor.
    ui().ButtonShocksBronda_R->setEnabled(true);
    ui().ButtonShocksBronda_R->click();
    // Status 1 on register 27 ends the read chain at once: register 29 is not read and both
    // buttons are disabled.
    roundTrip("c 67 27", "r 1");
    EXPECT_FALSE(form->connection->groupReading());
    EXPECT_FALSE(ui().ButtonShocksBronda_R->isEnabled());
    EXPECT_FALSE(ui().ButtonShocksBronda_W->isEnabled());
    EXPECT_TRUE(nothingSent());

    // Any other failure ends the chain with its flag.
    form->markWrite(ui().ButtonShocks_W, true);
    ui().ButtonShocks_W->click();
    // Status 3 on register 27 ends the write chain before register 29.
    roundTrip("c 66 27 1 5a", "r 3");
    EXPECT_FALSE(form->connection->groupWriting());
    EXPECT_TRUE(nothingSent());
}

TEST_F(OptionsGroupTest, SensorWriteSendsOnlyTimesTheWindowHolds) {
    bringToReady();
    // After the view setup the time edits are empty while the bars keep
    // positions nobody read: a box edited alone must not write them.
    ui().CheckBoxAccelerometer->setChecked(true);
    ASSERT_TRUE(ui().ButtonShocksBronda_W->isEnabled());
    struct Case {
        QLineEdit* missing;
    } cases[] = {{ui().EditShocksSecBronda}, {ui().EditPreAlarm}, {ui().EditHorizontalSec}};
    // Each case fills all three edits and then clears one, so exactly one field is empty at the
    // write.
    for (const Case& c : cases) {
        ui().EditShocksSecBronda->setText(QStringLiteral("100"));
        ui().EditPreAlarm->setText(QStringLiteral("30"));
        ui().EditHorizontalSec->setText(QStringLiteral("40"));
        c.missing->clear();
        // The refused write starts no chain and sends neither register.
        ui().ButtonShocksBronda_W->click();
        EXPECT_FALSE(form->connection->groupWriting());
        EXPECT_TRUE(nothingSent()) << c.missing->objectName().toStdString();
        const std::string caption = form->fieldCaption(c.missing).toLocal8Bit().toStdString();
        // The debug log names the empty field by its caption, then its empty text in quotes.
        EXPECT_NE(debugText().rfind(caption + ": \"\""), std::string::npos) << caption;
    }
    ui().EditHorizontalSec->setText(QStringLiteral("40"));
    ui().ButtonShocksBronda_W->click();
    // 100 seconds go out as 100 / 2 = 0x32; register 29 then carries pre-alarm 30 as 0x1e and
    // horizontal 40 as 3 * 40 = 0x78 with mode 7.
    roundTrip("c 66 27 0 32", "r 0 0000 0032");
    // The edits moved their bars, which switched shock mode 2 and the
    // horizontal alarm on beside the accelerometer.
    roundTrip("c 66 29 1e78 7", "r 0 1e78 0007");
}
