// The audio, ring and DTMF protocol groups on the offscreen window: the edit
// and scroll-bar rules, and the commands and answers on a real pty with a
// scripted unit.
#include "ConnFixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QScrollBar>

namespace {

// Fixture for the audio, ring and DTMF groups on the offscreen form. ready() opens the ADVANCED
// view and brings the connection to ready. answerAndWait() makes the unit answer and then waits
// until the answered line shows in the dialogue. That is the point at which the form has handled
// it, so checks after it see the result.
class AudioGroupTest : public ConnTest {
protected:
    // Ready with nothing outstanding, the full view.
    void ready() {
        makeForm({QStringLiteral("ADVANCED")});
        bringToReady();
    }
    // Read straight from the status bar, so the text is whatever the last refusal or answer put
    // there.
    std::string status() const { return form->ui.EditStatusBar->text().toStdString(); }
    bool statusRed() const { return form->statusColour() == StatusColour::Red; }
    // Nothing has been sent to the unit.
    void expectSilence() { EXPECT_EQ(sentSinceLastRead(), ""); }
    // The unit answers and the program has handled the answer (the dispatcher
    // shows every handled line under the dialogue).
    void answerAndWait(const std::string& line) {
        // The search starts after the dialogue as it stood before answering. Several tests answer
        // the same line twice, such as "r 0 1a03 0251", and a search from the start would find the
        // first copy and stop waiting before the second is handled.
        const std::size_t before = manualText().size();
        ASSERT_TRUE(answer(line));
        ASSERT_TRUE(runEventsUntil(
            [&] {
                tick();
                return manualText().find(line, before) != std::string::npos;
            }))
            << line;
    }
    // Fields are marked by their Base palette colour, so the non-number tests compare this against
    // the red status colour.
    QColor background(QLineEdit* e) const { return e->palette().color(QPalette::Base); }
};

// ------------------------------------------------------------------ edit and scroll-bar rules

TEST_F(AudioGroupTest, EveryEditMovesItsScrollBarAndShowsTheValue) {
    // Only the form is needed here: the edit rules run on their own, without a unit or a ready
    // connection.
    makeForm({QStringLiteral("ADVANCED")});
    auto& ui = form->ui;
    ui.EditNiveau->setEnabled(true);
    ui.ScrollBarNiveau->setEnabled(true);
    // barBefore is the bar's start position and typed is the text put into the edit. barAfter and
    // shown are what the rule must leave behind; an empty shown means the rule rejected the text
    // and emptied the edit without moving the bar.
    struct Case {
        QLineEdit* edit;
        QScrollBar* bar;
        int barBefore;
        const char* typed;
        int barAfter;
        const char* shown;
    };
    // The table fixes each rule by example. The loudspeaker bar is the value minus one, so "4"
    // gives 3, and 9 or 0 are rejected. The microphone bar is half the gain, so "21" gives 10 and
    // the edit is corrected to "20". The count is clamped to 1..5, so "7" shows "5". The DTMF tone
    // is clamped to 60..300, so "999" shows "300", and "95" lands on 90.
    const Case cases[] = {
        {ui.EditLsVol, ui.ScrollBarLSVol, 0, "4", 3, "4"},
        {ui.EditLsVol, ui.ScrollBarLSVol, 0, "8", 7, "8"},
        {ui.EditLsVol, ui.ScrollBarLSVol, 2, "9", 2, ""},
        {ui.EditLsVol, ui.ScrollBarLSVol, 2, "0", 2, ""},
        {ui.EditSigVol, ui.ScrollBarSigVol, 0, "2", 1, "2"},
        {ui.EditSigVol, ui.ScrollBarSigVol, 1, "1", 0, "1"},
        {ui.EditSigVol, ui.ScrollBarSigVol, 1, "3", 1, ""},
        {ui.EditBeep, ui.ScrollBarBeep, 0, "3", 3, "3"},
        {ui.EditBeep, ui.ScrollBarBeep, 1, "4", 1, ""},
        {ui.EditMic, ui.ScrollBarMic, 0, "30", 15, "30"},
        {ui.EditMic, ui.ScrollBarMic, 0, "20", 10, "20"},
        {ui.EditMic, ui.ScrollBarMic, 0, "40", 4, "8"},
        {ui.EditMic, ui.ScrollBarMic, 0, "21", 10, "20"},
        {ui.EditMic, ui.ScrollBarMic, 5, "", 0, "0"},
        {ui.EditNiveau, ui.ScrollBarNiveau, 1, "5", 5, "5"},
        {ui.EditNiveau, ui.ScrollBarNiveau, 3, "8", 3, ""},
        {ui.EditNiveau, ui.ScrollBarNiveau, 3, "0", 3, ""},
        {ui.EditTV_BS_Anzahl, ui.ScrollBarTV_BS_Anzahl, 1, "3", 3, "3"},
        {ui.EditTV_BS_Anzahl, ui.ScrollBarTV_BS_Anzahl, 1, "7", 5, "5"},
        {ui.EditTV_BS_Anzahl, ui.ScrollBarTV_BS_Anzahl, 3, "0", 1, "1"},
        {ui.EditTV_BS_Laenge, ui.ScrollBarTV_BS_Laenge, 1, "9", 6, "6"},
        {ui.EditTV_BS_Laenge, ui.ScrollBarTV_BS_Laenge, 4, "0", 1, "1"},
        {ui.EditTV_DTMF_On, ui.ScrollBarTV_DTMF_On, 60, "95", 90, "90"},
        {ui.EditTV_DTMF_On, ui.ScrollBarTV_DTMF_On, 100, "25", 60, "60"},
        {ui.EditTV_DTMF_On, ui.ScrollBarTV_DTMF_On, 60, "999", 300, "300"},
        {ui.EditTV_DTMF_Off, ui.ScrollBarTV_DTMF_Off, 60, "100", 100, "100"},
        {ui.EditTV_DTMF_Off, ui.ScrollBarTV_DTMF_Off, 200, "59", 60, "60"},
        {ui.EditTV_DTMF_Vol, ui.ScrollBarTV_DTMF_Vol, 1, "9", 7, "7"},
        {ui.EditTV_DTMF_Vol, ui.ScrollBarTV_DTMF_Vol, 4, "0", 1, "1"},
        // An emptied DTMF edit holds no value: its bar stays and the edit stays empty.
        {ui.EditTV_DTMF_Vol, ui.ScrollBarTV_DTMF_Vol, 4, "", 4, ""},
        {ui.EditTV_BS_Anzahl, ui.ScrollBarTV_BS_Anzahl, 3, "", 3, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edit->objectName().toStdString() + " <- \"" + c.typed + "\"");
        // The start state without running any rule, then the typed text.
        c.bar->blockSignals(true);
        // The start position is set with signals blocked, so the bar's own rule does not write
        // into the edit before the case begins.
        c.bar->setValue(c.barBefore);
        c.bar->blockSignals(false);
        c.edit->blockSignals(true);
        // A placeholder set with signals blocked makes the typed text always a change. Without it,
        // typing "" into an edit that is already empty would emit no textChanged, and the rule
        // would not run.
        c.edit->setText(QStringLiteral("#"));
        c.edit->blockSignals(false);
        c.edit->setText(QString::fromLatin1(c.typed));
        // Both the bar and the edit are checked, because a rejected value leaves the bar where it
        // was but still rewrites the edit.
        EXPECT_EQ(c.bar->value(), c.barAfter);
        EXPECT_EQ(c.edit->text().toStdString(), c.shown);
    }
}

TEST_F(AudioGroupTest, EveryScrollBarShowsItsPositionInItsEdit) {
    makeForm({QStringLiteral("ADVANCED")});
    auto& ui = form->ui;
    struct Case {
        QScrollBar* bar;
        QLineEdit* edit;
        int position;
        const char* shown;
    };
    const Case cases[] = {
        {ui.ScrollBarLSVol, ui.EditLsVol, 6, "7"},
        {ui.ScrollBarLSVol, ui.EditLsVol, 7, "8"},
        {ui.ScrollBarSigVol, ui.EditSigVol, 1, "2"},
        {ui.ScrollBarSigVol, ui.EditSigVol, 0, "1"},
        {ui.ScrollBarBeep, ui.EditBeep, 2, "2"},
        {ui.ScrollBarMic, ui.EditMic, 15, "30"},
        {ui.ScrollBarNiveau, ui.EditNiveau, 7, "7"},
        {ui.ScrollBarNiveau, ui.EditNiveau, 2, "2"},
        {ui.ScrollBarTV_BS_Anzahl, ui.EditTV_BS_Anzahl, 4, "4"},
        {ui.ScrollBarTV_BS_Laenge, ui.EditTV_BS_Laenge, 6, "6"},
        {ui.ScrollBarTV_DTMF_On, ui.EditTV_DTMF_On, 150, "150"},
        {ui.ScrollBarTV_DTMF_Off, ui.EditTV_DTMF_Off, 300, "300"},
        {ui.ScrollBarTV_DTMF_Vol, ui.EditTV_DTMF_Vol, 7, "7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bar->objectName().toStdString());
        c.bar->blockSignals(true);
        // The bar is first moved, silently, to the end that differs from the target. The later
        // setValue is then always a change and emits valueChanged. When the target is the minimum,
        // the maximum is used instead.
        c.bar->setValue(c.bar->minimum() == c.position ? c.bar->maximum() : c.bar->minimum());
        c.bar->blockSignals(false);
        c.bar->setValue(c.position);
        // The edit shows the bar's position mapped back to the value: loudspeaker 6 shows "7",
        // microphone 15 shows "30", and the DTMF bars show their position unchanged.
        EXPECT_EQ(c.edit->text().toStdString(), c.shown);
        EXPECT_EQ(c.bar->value(), c.position);
    }
}

TEST_F(AudioGroupTest, ChangesEnableTheirGroupsButtons) {
    makeForm({QStringLiteral("ADVANCED")});
    auto& ui = form->ui;
    // A freshly made form starts with the write buttons off; only a change by the user turns them
    // on.
    EXPECT_FALSE(ui.ButtonLsVol_W->isEnabled());
    EXPECT_FALSE(ui.ButtonGroupRing_W->isEnabled());

    // Automatic gain has no button of its own: it enables the audio write.
    ui.CheckBoxMic->setChecked(true);
    EXPECT_TRUE(ui.ButtonLsVol_W->isEnabled());
    EXPECT_TRUE(ui.ButtonLsVol_R->isEnabled());

    // A ring type set by code runs nothing; the user's choice enables the ring write.
    ui.ComboBoxRingType->setCurrentIndex(3);
    // setCurrentIndex emits no activated, so a value put in by code leaves the write button off.
    EXPECT_FALSE(ui.ButtonGroupRing_W->isEnabled());
    ui.ComboBoxRingType->setEnabled(true);
    // The combo is enabled and activated is emitted by hand, standing in for a choice the user
    // makes.
    emit ui.ComboBoxRingType->activated(3);
    EXPECT_TRUE(ui.ButtonGroupRing_W->isEnabled());
    // The button is turned off again, so the check below shows that the group-ring box alone turns
    // it back on.
    form->markWrite(ui.ButtonGroupRing_W, false);
    ui.CheckBoxGroupRing->setChecked(true);
    EXPECT_TRUE(ui.ButtonGroupRing_W->isEnabled());

    // The protocol switch: buttons on, the parameters only while it is on.
    form->markWrite(ui.ButtonTV_W, false);
    // ButtonTV_W was switched off just before, so its being on afterwards comes from the protocol
    // switch itself.
    ui.CheckBoxTVProtokoll->setChecked(true);
    EXPECT_TRUE(ui.ButtonTV_W->isEnabled());
    EXPECT_TRUE(ui.GroupBoxTV->isEnabled());
    ui.CheckBoxTVProtokoll->setChecked(false);
    EXPECT_FALSE(ui.GroupBoxTV->isEnabled());
}

TEST_F(AudioGroupTest, ANonNumberIsMarkedOnItsField) {
    makeForm({QStringLiteral("ADVANCED")});
    auto& ui = form->ui;
    const QColor red = form->colourOf(StatusColour::Red);
    ui.ScrollBarMic->setValue(0);
    ui.EditMic->setText(QStringLiteral("ab")); // counts as 0; the bar stays, so the text does too
    EXPECT_EQ(ui.EditMic->text(), QStringLiteral("ab"));
    EXPECT_EQ(background(ui.EditMic), red);
    ui.EditMic->setText(QStringLiteral("20"));
    EXPECT_NE(background(ui.EditMic), red);

    // The tone bar is placed at 60 first, so a text the rule reads as no value cannot move it. The
    // text therefore stays in place and can be checked for marking.
    ui.ScrollBarTV_DTMF_On->setValue(60);
    ui.EditTV_DTMF_On->setText(QStringLiteral("6x"));
    EXPECT_EQ(background(ui.EditTV_DTMF_On), red);
    // A leading space still counts as a number: " 60" is the same text a DTMF read puts into the
    // pause edit.
    ui.EditTV_DTMF_On->setText(QStringLiteral(" 60"));
    EXPECT_NE(background(ui.EditTV_DTMF_On), red);
}

// ------------------------------------------------------------------ audio register

TEST_F(AudioGroupTest, AudioReadShowsTheRegisterAndWriteSendsItBack) {
    ready();
    auto& ui = form->ui;
    ui.ButtonLsVol_R->click();
    // Reads go out as "c 67" with the register, and writes as "c 66" with the register and its two
    // words. Every write in these tests is answered with the very words it sent.
    expectCommand("c 67 33");
    answerAndWait("r 0 1a03 0251");
    EXPECT_TRUE(ui.CheckBoxMic->isChecked());
    EXPECT_EQ(ui.EditMic->text(), QStringLiteral("20"));
    EXPECT_EQ(ui.EditLsVol->text(), QStringLiteral("4"));
    EXPECT_EQ(ui.EditBeep->text(), QStringLiteral("2"));
    EXPECT_EQ(ui.EditNiveau->text(), QStringLiteral("5"));
    EXPECT_TRUE(ui.EditNiveau->isEnabled());
    EXPECT_TRUE(ui.ScrollBarNiveau->isEnabled());
    EXPECT_EQ(ui.EditSigVol->text(), QStringLiteral("2"));
    // A successful read leaves both buttons off until a field changes or a test re-enables them.
    EXPECT_FALSE(ui.ButtonLsVol_R->isEnabled());
    EXPECT_FALSE(ui.ButtonLsVol_W->isEnabled());

    // markWrite turns the write button back on, since the read just turned it off.
    form->markWrite(ui.ButtonLsVol_W, true);
    ui.ButtonLsVol_W->click();
    expectCommand("c 66 33 1a03 0251");
    answerAndWait("r 0 1a03 0251");

    // Without a level setting the level nibble is written as 0.
    ui.EditNiveau->setEnabled(false);
    // With the level edit disabled, the second word goes out as 0201 instead of 0251; only the
    // level nibble is zeroed.
    form->markWrite(ui.ButtonLsVol_W, true);
    ui.ButtonLsVol_W->click();
    expectCommand("c 66 33 1a03 0201");
    // The all-zero answer brings each field to its lowest shown value: loudspeaker "1" and signal
    // "1". The level edit is emptied, and the level edit and its label are disabled.
    answerAndWait("r 0 0000 0000");
    EXPECT_FALSE(ui.CheckBoxMic->isChecked());
    EXPECT_EQ(ui.EditMic->text(), QStringLiteral("0"));
    EXPECT_EQ(ui.EditLsVol->text(), QStringLiteral("1"));
    EXPECT_EQ(ui.EditBeep->text(), QStringLiteral("0"));
    EXPECT_EQ(ui.EditNiveau->text(), QString());
    EXPECT_FALSE(ui.EditNiveau->isEnabled());
    EXPECT_FALSE(ui.LabelNiveauMax->isEnabled());
    EXPECT_EQ(ui.EditSigVol->text(), QStringLiteral("1"));

    // A failed answer changes nothing.
    ui.ButtonLsVol_R->setEnabled(true);
    // The read button is re-enabled by hand, because the previous answer left it off.
    ui.ButtonLsVol_R->click();
    expectCommand("c 67 33");
    // The failed answer "r 2" leaves the loudspeaker edit at the "1" from the last good read.
    answerAndWait("r 2");
    EXPECT_EQ(ui.EditLsVol->text(), QStringLiteral("1"));
}

TEST_F(AudioGroupTest, AudioWriteRefusesAnEditWithoutAValue) {
    ready();
    auto& ui = form->ui;
    for (auto [edit, value] :
         {std::pair{ui.EditLsVol, "4"}, {ui.EditSigVol, "2"}, {ui.EditBeep, "2"}, {ui.EditMic, "20"}})
        edit->setText(QString::fromLatin1(value));
    // 3 is outside the signal volume's range of 1..2, so the rule empties the edit, and the write
    // must refuse it.
    ui.EditSigVol->setText(QStringLiteral("3")); // emptied by its rule
    ASSERT_TRUE(ui.ButtonLsVol_W->isEnabled());
    ui.ButtonLsVol_W->click();
    expectSilence();
    EXPECT_TRUE(statusRed());
    // The refusal names the field by its label caption with the colon removed; the same message is
    // also written to the debug text.
    EXPECT_NE(status().find(ui.LabelSigVol->text().remove(QLatin1Char(':')).toStdString()), std::string::npos)
        << status();
    EXPECT_NE(debugText().find(status()), std::string::npos);

    ui.EditSigVol->setText(QStringLiteral("2"));
    // The microphone bar is set to 0, so "ab", which counts as 0, does not move it; the text stays
    // and is refused.
    ui.ScrollBarMic->setValue(0);
    ui.EditMic->setText(QStringLiteral("ab"));
    ui.ButtonLsVol_W->click();
    expectSilence();
    EXPECT_NE(status().find(ui.LabelMic->text().remove(QLatin1Char(':')).toStdString()), std::string::npos);

    ui.EditMic->setText(QStringLiteral("8"));
    ui.ButtonLsVol_W->click();
    // The write is sent only once every field holds a valid value.
    expectCommand("c 66 33 0403 0201");
}

// ------------------------------------------------------------------ ring

TEST_F(AudioGroupTest, RingReadWriteAndRefusal) {
    ready();
    auto& ui = form->ui;
    ui.ButtonGroupRing_R->click();
    // The ring settings live in register 39.
    expectCommand("c 67 39");
    answerAndWait("r 0 0001 0002");
    EXPECT_TRUE(ui.CheckBoxGroupRing->isChecked());
    // The type word 0002 selects the combo entry shown here, and it enables the combo.
    EXPECT_EQ(ui.ComboBoxRingType->currentText(), QStringLiteral("Beep, 1 kHz, medium"));
    EXPECT_TRUE(ui.ComboBoxRingType->isEnabled());
    EXPECT_FALSE(ui.ButtonGroupRing_R->isEnabled());
    EXPECT_FALSE(ui.ButtonGroupRing_W->isEnabled());

    form->markWrite(ui.ButtonGroupRing_W, true);
    ui.ButtonGroupRing_W->click();
    expectCommand("c 66 39 0001 0002");
    answerAndWait("r 0 0001 0002");

    // No ring type: nothing is written.
    ui.ComboBoxRingType->setCurrentIndex(-1);
    // Index -1 means no ring type is selected, so the write is refused with a red status instead
    // of being sent.
    form->markWrite(ui.ButtonGroupRing_W, true);
    ui.ButtonGroupRing_W->click();
    expectSilence();
    EXPECT_TRUE(statusRed());

    // A unit without ring settings: the group is disabled.
    ui.ButtonGroupRing_R->setEnabled(true);
    // The answer "r 1" marks the unit as having no ring settings. The whole group is disabled, its
    // read button included.
    ui.ButtonGroupRing_R->click();
    expectCommand("c 67 39");
    answerAndWait("r 1");
    for (QWidget* w :
         {static_cast<QWidget*>(ui.GroupBoxRing), static_cast<QWidget*>(ui.LabelGroupRing),
          static_cast<QWidget*>(ui.CheckBoxGroupRing), static_cast<QWidget*>(ui.LabelRingType),
          static_cast<QWidget*>(ui.ButtonGroupRing_R), static_cast<QWidget*>(ui.ButtonGroupRing_W)})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();

    // A unit that answers brings the group back; a type digit beyond the list selects nothing.
    ui.ButtonGroupRing_R->click(); // disabled: the click does nothing
    // A click on the disabled button sends nothing.
    expectSilence();
    // The read is sent straight through the connection with the same command text, because the
    // button can no longer send it.
    form->connection->submitCommand("{'c 67 39'0dh 0ah}", 39);
    expectCommand("c 67 39");
    // A good answer re-enables the group. Type 7 is beyond the list, so the combo is left with no
    // selection.
    answerAndWait("r 0 0000 0007");
    EXPECT_TRUE(ui.GroupBoxRing->isEnabled());
    EXPECT_FALSE(ui.CheckBoxGroupRing->isChecked());
    EXPECT_EQ(ui.ComboBoxRingType->currentIndex(), -1);
}

// ------------------------------------------------------------------ DTMF protocol

TEST_F(AudioGroupTest, DtmfReadAndWriteRunTheirTwoCommandChains) {
    ready();
    auto& ui = form->ui;
    // The feature-pack controls are switched on first, so their being off afterwards shows that
    // the read turned them off.
    ui.ComboBoxFeaturePack->setEnabled(true);
    ui.EditFeaturePack->setEnabled(true);
    ui.ButtonTV_R->click();
    expectCommand("c 67 2a");
    // The DTMF read is a chain of two reads, 2a and then 2c. groupReading stays set from the first
    // command until the last answer.
    EXPECT_TRUE(form->connection->groupReading());
    answerAndWait("r 0 0001 0036");
    // The second command is sent by the program itself once the first answer has been handled; the
    // test does not click again.
    expectCommand("c 67 2c");
    EXPECT_TRUE(ui.CheckBoxTVProtokoll->isChecked());
    EXPECT_FALSE(ui.ComboBoxFeaturePack->isEnabled());
    EXPECT_FALSE(ui.EditFeaturePack->isEnabled());
    EXPECT_EQ(ui.EditTV_BS_Anzahl->text(), QStringLiteral("3"));
    EXPECT_EQ(ui.EditTV_BS_Laenge->text(), QStringLiteral("6"));
    answerAndWait("r 0 0a06 0004");
    EXPECT_EQ(ui.EditTV_DTMF_On->text(), QStringLiteral("100"));
    // The pause is shown with a leading space, which the edit rules still accept as a number.
    EXPECT_EQ(ui.EditTV_DTMF_Off->text(), QStringLiteral(" 60"));
    EXPECT_EQ(ui.EditTV_DTMF_Vol->text(), QStringLiteral("4"));
    EXPECT_FALSE(form->connection->groupReading());
    EXPECT_FALSE(form->connection->groupWriting());
    EXPECT_FALSE(ui.ButtonTV_R->isEnabled());
    EXPECT_FALSE(ui.ButtonTV_W->isEnabled());

    ui.ScrollBarTV_DTMF_Off->setValue(250); // enables the buttons
    ASSERT_TRUE(ui.ButtonTV_W->isEnabled());
    ui.ButtonTV_W->click();
    // The write chain sends its words without leading zeros. Moving the pause bar to 250 changes
    // the second command's first word from 0a06 to 0a19.
    expectCommand("c 66 2a 1 36");
    EXPECT_TRUE(form->connection->groupWriting());
    answerAndWait("r 0 0001 0036");
    expectCommand("c 66 2c 0a19 4");
    answerAndWait("r 0 0a19 0004");
    EXPECT_FALSE(form->connection->groupWriting());
    EXPECT_EQ(ui.EditTV_DTMF_Off->text(), QStringLiteral("250"));
}

TEST_F(AudioGroupTest, DtmfChainEndsOnAFailedAnswer) {
    ready();
    form->ui.ButtonTV_R->click();
    expectCommand("c 67 2a");
    answerAndWait("r 2");
    // A failed first answer stops the chain: 2c is never sent, both group flags are cleared, and
    // no command is left outstanding.
    expectSilence();
    EXPECT_FALSE(form->connection->groupReading());
    EXPECT_FALSE(form->connection->groupWriting());
    EXPECT_EQ(form->connection->outstanding().function, 0);
}

TEST_F(AudioGroupTest, AWriteThatWasNotSentNeverTurnsALaterReadIntoAWrite) {
    ready();
    auto& ui = form->ui;
    for (auto [edit, value] : {std::pair{ui.EditTV_BS_Anzahl, "2"},
                               {ui.EditTV_BS_Laenge, "4"},
                               {ui.EditTV_DTMF_On, "100"},
                               {ui.EditTV_DTMF_Off, "60"},
                               {ui.EditTV_DTMF_Vol, "4"}})
        edit->setText(QString::fromLatin1(value));

    // Busy with another command: the write is not accepted and sets no flag.
    ui.ButtonLsVol_R->click();
    // The audio read is still outstanding, so the DTMF write is not accepted and groupWriting
    // stays clear.
    form->markWrite(ui.ButtonTV_W, true);
    ui.ButtonTV_W->click();
    EXPECT_FALSE(form->connection->groupWriting());
    expectCommand("c 67 33");
    answerAndWait("r 0 1a03 0251");

    // A write flag left by someone else does not turn this read into a write either.
    ui.ButtonTV_R->setEnabled(true);
    ui.ButtonTV_R->click();
    // The write flag is set after the read has started. The chain must still run as a read and
    // clear the flag when it ends.
    form->connection->setGroupWriting(true);
    expectCommand("c 67 2a");
    answerAndWait("r 0 0000 0024");
    expectCommand("c 67 2c");
    answerAndWait("r 0 0a06 0004");
    EXPECT_FALSE(form->connection->groupWriting());
}

TEST_F(AudioGroupTest, DtmfWriteRefusesMissingOrInvalidValues) {
    ready();
    auto& ui = form->ui;
    form->markWrite(ui.ButtonTV_W, true);
    // Every DTMF edit is still empty, so the write is refused before anything is sent.
    ui.ButtonTV_W->click(); // the view setup left every edit empty
    expectSilence();
    EXPECT_TRUE(statusRed());
    EXPECT_FALSE(form->connection->groupWriting());

    for (auto [edit, value] : {std::pair{ui.EditTV_BS_Anzahl, "2"},
                               {ui.EditTV_BS_Laenge, "4"},
                               {ui.EditTV_DTMF_On, "100"},
                               {ui.EditTV_DTMF_Vol, "4"}})
        edit->setText(QString::fromLatin1(value));
    // A lime status is set first, so the red afterwards can only come from this refusal.
    form->setStatus(QStringLiteral("-"), StatusColour::Lime);
    ui.ButtonTV_W->click(); // the pause is still empty
    expectSilence();
    EXPECT_TRUE(statusRed());
    // The refusal names the pause field through its label caption.
    EXPECT_NE(status().find(ui.LabelTV_DTMF_Off->text().remove(QLatin1Char(':')).toStdString()),
              std::string::npos)
        << status();

    // The bar is at 60 already, so the text stays as it is: marked, and refused.
    ui.EditTV_DTMF_Off->setText(QStringLiteral("abc"));
    // The marked "abc" counts as no valid value, so the write is refused again.
    ui.ButtonTV_W->click();
    expectSilence();

    ui.EditTV_DTMF_Off->setText(QStringLiteral("70"));
    ui.ButtonTV_W->click();
    // With all five values valid, the first write goes out. Its answer then triggers the second
    // write, in which the pause of 70 becomes the word 0a07.
    expectCommand("c 66 2a 0 24");
    answerAndWait("r 0 0000 0024");
    expectCommand("c 66 2c 0a07 4");
}

} // namespace
