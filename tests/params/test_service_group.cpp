// The service functions on the offscreen window, with the real engine on a
// pseudo-terminal and a scripted unit.
#include "ConnFixture.h"

#include "connection/FunctionIds.h"
#include "params/ServiceGroup.h"

#include <QFile>

namespace {

// Runs the service group on a real window and engine against a scripted unit. Each test builds its
// form through makeServiceForm, then reaches the ready state with connectUnit before it drives the
// group's reads and writes.
class ServiceGroupTest : public ConnTest {
protected:
    // The test language file, with the language names and level texts the
    // service functions show.
    void makeServiceForm(const QStringList& args = {}) {
        // The fixture's language file is rewritten before the form is made, so the window loads
        // these extra labels at start.
        QFile f(dir.filePath(QStringLiteral("languages.xml")));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QString xml = QString::fromUtf8(f.readAll());
        f.close();
        // The labels go in just before the closing language tag, so they become part of the
        // language element.
        xml.replace(
            QStringLiteral("</language>"),
            QStringLiteral("<labelSprache1>German</labelSprache1><labelSprache2>English</labelSprache2>"
                           "<labelSprache4>Spanish</labelSprache4><labelSprache5>French</labelSprache5>"
                           "<labelSprache6>Italian</labelSprache6><LabelPhrase>Phrase</LabelPhrase>"
                           "<LabelBattery>Battery</LabelBattery></language>"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(xml.toUtf8());
        f.close();
        makeForm(args);
        // The group is found as a child of the form rather than built, so the tests run the
        // instance the window wires to its buttons.
        group = form->findChild<CServiceGroup*>();
        ASSERT_NE(group, nullptr);
    }
    // The command goes out, the unit answers, the next tick decodes it.
    void exchange(const std::string& command, const std::string& reply) {
        // The command must be on the wire before the reply is written. Without the tick that
        // follows, the answer is never decoded.
        expectCommand(command);
        ASSERT_TRUE(answer(reply));
        tick();
    }
    // Only what the unit received since the last read counts, so an earlier exchange does not show
    // up here.
    bool nothingSent() { return sentSinceLastRead().empty(); }
    // Connect and identify; read-all then goes on with whatever groups the
    // window has, and the first of them fails ("r 2"), which ends it.
    void connectUnit() {
        // The firmware answer is a supported F6 text, so read-all carries on past it.
        startLowBaud();
        ASSERT_TRUE(answer("r 0"));
        tick();
        exchange("c 34", "r 0 0012300001");
        exchange("c 254", "r 0 F0FF");
        exchange("c 1b", "r 0 F6.04.17");
        // Each remaining read-all step is refused with "r 2" until the engine leaves Busy. The cap
        // of 30 keeps a read-all that never ends from hanging the test.
        for (int i = 0; i < 30 && form->connection->state() == Conn::Busy; ++i) {
            ASSERT_NE(unit->readUntil("\r\n"), "");
            ASSERT_TRUE(answer("r 2"));
            tick();
        }
        // After read-all ends, nothing may be outstanding and the step counter must be back at 0,
        // so later exchanges start clean.
        ASSERT_EQ(form->connection->state(), Conn::Ready);
        ASSERT_EQ(form->connection->outstanding().function, 0);
        ASSERT_EQ(form->connection->readAllStep(), 0);
    }
    // The edit's base palette colour is where the group marks bands and errors.
    QColor base(QWidget* w) const { return w->palette().color(QPalette::Base); }

    CServiceGroup* group = nullptr;
};

} // namespace

// The same battery answers are checked in the full view (ADVANCED) and the Lumo view. Fair shows
// yellow, Good green and Low red, with the matching status text.
TEST_F(ServiceGroupTest, BatteryLevelsInBothViews) {
    struct Case {
        const char* level;
        QColor colour;
        TextKey text;
    } cases[] = {
        {"0FA0", QColor(255, 255, 0), TextKey::labelStatus23},
        {"0FA1", QColor(0, 128, 0), TextKey::labelStatus22},
        {"0E42", QColor(255, 0, 0), TextKey::labelStatus24},
        {"0E43", QColor(255, 255, 0), TextKey::labelStatus23},
    };
    for (const bool full : {true, false}) {
        SCOPED_TRACE(full ? "full view" : "Lumo view");
        // A fresh form is built for each view, because the argument list chooses the view at
        // construction.
        makeServiceForm(full ? QStringList{QStringLiteral("ADVANCED")} : QStringList{});
        connectUnit();
        auto& ui = form->ui;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.level);
            group->batteryRead();
            // The " 42" after each level is part of the seven shown characters, so the edit ends
            // with it.
            exchange("c 123 1", std::string("r 0 0001 0000 0000 0000  ") + c.level + " 42");
            QLineEdit* edit = full ? ui.EditBattery : ui.EditBatteryLumo;
            EXPECT_EQ(edit->text(), QString::fromLatin1(c.level) + QStringLiteral(" 42"));
            EXPECT_EQ(base(edit), c.colour);
            if (full) {
                EXPECT_EQ(ui.LabelBatteryLevel->text(), text(c.text));
                // A finished read disables its own read button.
                EXPECT_FALSE(ui.ButtonBattery_R->isEnabled());
            } else {
                // The Lumo label puts the language file's "Battery" word before the band text.
                EXPECT_EQ(ui.LabelBatteryLumo->text(), QStringLiteral("Battery ") + text(c.text));
                EXPECT_FALSE(ui.ButtonBatteryLumo_R->isEnabled());
            }
            EXPECT_EQ(form->connection->outstanding().function, 0);
        }
        // A refused battery read changes nothing.
        group->batteryRead();
        exchange("c 123 1", "r 1");
        // The edit still shows the last good reading, 0E43 42.
        EXPECT_EQ((full ? ui.EditBattery : ui.EditBatteryLumo)->text(), QStringLiteral("0E43 42"));
        // The connection, form and scripted unit are torn down, so the next view starts from a new
        // window and a new unit.
        conn().closeConnection();
        form.reset();
        unit = std::make_unique<ScriptedUnit>();
    }
}

// The temperature edit takes each decoded text in turn. The 09 answer keeps the previous " -6",
// and a refusal shows "not available!".
TEST_F(ServiceGroupTest, TemperatureAnswers) {
    makeServiceForm({QStringLiteral("ADVANCED")});
    connectUnit();
    const struct {
        const char* reply;
        const char* shown;
    } cases[] = {
        {"r 0 08:10", " 31"},      {"r 0 08:F0", " 15"},
        {"r 0 08:C5", " -6"},      {"r 0 09:10", " -6"}, // another success answer leaves the edit
        {"r 1", "not available!"},
    };
    for (const auto& c : cases) {
        group->temperatureRead();
        exchange("c 6c 8", c.reply);
        EXPECT_EQ(form->ui.EditTemperature->text(), QString::fromLatin1(c.shown)) << c.reply;
        EXPECT_EQ(form->connection->outstanding().function, 0);
    }
}

TEST_F(ServiceGroupTest, PhraseReadFullView) {
    makeServiceForm({QStringLiteral("ADVANCED")});
    connectUnit();
    auto& ui = form->ui;
    for (const auto& [reply, shown] : {std::pair{"r 0 0003 0000", "4"}, std::pair{"r 0 00ff 0000", "0"}}) {
        // The read button is enabled again before each click, because every finished read disables
        // it.
        ui.ButtonPhrase_R->setEnabled(true);
        ui.ButtonPhrase_R->click();
        exchange("c 67 43", reply);
        // The full view shows the phrase number, not the language. An index of 00ff shows as 0.
        EXPECT_EQ(ui.EditPhrase->text(), QString::fromLatin1(shown));
        // After a read the write button is off too, since the edit now matches the unit.
        EXPECT_FALSE(ui.ButtonPhrase_R->isEnabled());
        EXPECT_FALSE(ui.ButtonPhrase_W->isEnabled());
    }
    // The unit has no speech phrases.
    ui.ButtonPhrase_R->setEnabled(true);
    ui.ButtonPhrase_R->click();
    // A refusal disables the phrase widgets and the three related check boxes, and puts a tooltip
    // on the label.
    exchange("c 67 43", "r 1");
    for (QWidget* w : std::initializer_list<QWidget*>{ui.LabelPhrase, ui.EditPhrase, ui.ButtonPhrase_R,
                                                      ui.ButtonPhrase_W, ui.CheckBoxPersonalAlarmQL,
                                                      ui.CheckBoxMicDelay, ui.CheckBoxQuickAlarm})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_EQ(ui.LabelPhrase->toolTip(), QStringLiteral("NotAvailable"));
    EXPECT_EQ(form->connection->outstanding().function, 0);
}

// The Lumo view shows the language name from the language file. Numbers without a language show
// the labelStatus9 text.
TEST_F(ServiceGroupTest, PhraseReadLumoViewShowsTheLanguage) {
    makeServiceForm();
    connectUnit();
    auto& ui = form->ui;
    const struct {
        const char* reply;
        QString shown;
    } cases[] = {
        {"r 0 0000 0000", QStringLiteral("German")},    {"r 0 0001 0000", QStringLiteral("English")},
        {"r 0 0002 0000", QStringLiteral("French")},    {"r 0 0003 0000", QStringLiteral("Italian")},
        {"r 0 0004 0000", QStringLiteral("Spanish")},   {"r 0 0005 0000", text(TextKey::labelStatus9)},
        {"r 0 00ff 0000", text(TextKey::labelStatus9)},
    };
    for (const auto& c : cases) {
        // phraseRead is called directly here, since the Lumo view's controls are not clicked.
        group->phraseRead();
        exchange("c 67 43", c.reply);
        EXPECT_EQ(ui.EditPhraseLumo->text(), c.shown) << c.reply;
    }
    EXPECT_TRUE(ui.EditPhrase->text().isEmpty()); // the full view's edit is not touched
    group->phraseRead();
    // A refusal disables the Lumo phrase label and edit and the quick alarm check box.
    exchange("c 67 43", "r 1");
    EXPECT_FALSE(ui.LabelPhraseLumo->isEnabled());
    EXPECT_FALSE(ui.EditPhraseLumo->isEnabled());
    EXPECT_EQ(ui.LabelPhraseLumo->toolTip(), QStringLiteral("NotAvailable"));
    EXPECT_FALSE(ui.CheckBoxQuickAlarm->isEnabled());
}

TEST_F(ServiceGroupTest, PhraseEditRuleAndWrite) {
    makeServiceForm({QStringLiteral("ADVANCED")});
    connectUnit();
    auto& ui = form->ui;

    // 256 or more becomes 255, and the write button follows the edit.
    ui.EditPhrase->setText(QStringLiteral("300"));
    EXPECT_EQ(ui.EditPhrase->text(), QStringLiteral("255"));
    EXPECT_TRUE(ui.ButtonPhrase_W->isEnabled());
    EXPECT_TRUE(ui.ButtonPhrase_R->isEnabled());

    for (const auto& [typed, sent] :
         {std::pair{"1", "c 66 43 0000 0000"}, std::pair{"0", "c 66 43 00ff 0000"},
          std::pair{"255", "c 66 43 00fe 0000"}}) {
        ui.EditPhrase->setText(QString::fromLatin1(typed));
        ASSERT_TRUE(ui.ButtonPhrase_W->isEnabled()) << typed;
        ui.ButtonPhrase_W->click();
        // The reply echoes the index byte: characters 10 and 11 of the command, so "c 66 43 00fe
        // 0000" gets "r 0 00fe 0000".
        exchange(sent, std::string("r 0 00") + std::string(sent).substr(10, 2) + " 0000");
        // The decoded reply writes the unit's value back into the edit, which turns the write
        // button off again.
        EXPECT_FALSE(ui.ButtonPhrase_W->isEnabled()) << typed; // the decoder shows the unit's value
        EXPECT_EQ(form->connection->outstanding().function, 0);
    }
    // The last answer, 00fe, decodes to 255, so the edit shows the unit's value.
    EXPECT_EQ(ui.EditPhrase->text(), QStringLiteral("255"));
}

// A value that is no number (as a loaded file may bring) is marked on the
// field, never interrupts, and is refused at write time with nothing sent.
TEST_F(ServiceGroupTest, PhraseThatIsNoNumberIsRefusedAtWriteTime) {
    makeServiceForm({QStringLiteral("ADVANCED")});
    connectUnit();
    auto& ui = form->ui;
    // The normal colour is taken before the edit changes, so the test can check later that the
    // mark is gone.
    const QColor normal = base(ui.EditPhrase);
    // The stopped read-all of the fixture is not green; the status stays what it is.
    const QString statusBefore = ui.EditStatusBar->text();

    // Text that is not a number is kept as typed, never corrected. It only turns the field red.
    ui.EditPhrase->setText(QStringLiteral("1x"));
    EXPECT_EQ(ui.EditPhrase->text(), QStringLiteral("1x"));
    EXPECT_EQ(base(ui.EditPhrase), QColor(255, 0, 0));
    EXPECT_EQ(ui.EditStatusBar->text(), statusBefore); // nothing reported yet
    ASSERT_TRUE(ui.ButtonPhrase_W->isEnabled());
    // Clicking write reports the caption and the quoted text in red and in the debug log. Nothing
    // goes to the unit and the engine stays Ready.
    ui.ButtonPhrase_W->click();
    EXPECT_TRUE(nothingSent());
    EXPECT_EQ(form->connection->state(), Conn::Ready);
    EXPECT_EQ(form->statusColour(), StatusColour::Red);
    EXPECT_TRUE(ui.EditStatusBar->text().contains(QStringLiteral("Phrase")));
    EXPECT_TRUE(ui.EditStatusBar->text().contains(QStringLiteral("\"1x\"")));
    EXPECT_NE(debugText().find("\"1x\""), std::string::npos);

    // A number again clears the mark.
    ui.EditPhrase->setText(QStringLiteral("7"));
    EXPECT_EQ(base(ui.EditPhrase), normal);

    // An empty field holds no phrase of this unit: nothing is written.
    ui.EditPhrase->clear();
    // The write button is marked by hand so the test can see that a refused write clears it.
    form->markWrite(ui.ButtonPhrase_W, true);
    // The empty edit has no phrase to send, so phraseWrite returns false and disables the button.
    EXPECT_FALSE(group->phraseWrite());
    EXPECT_TRUE(nothingSent());
    EXPECT_FALSE(ui.ButtonPhrase_W->isEnabled());
}

TEST_F(ServiceGroupTest, FirmwareAnswers) {
    makeServiceForm({QStringLiteral("ADVANCED")});
    connectUnit();
    auto& ui = form->ui;

    // An F4 text hides and disables the DECT check box and disables the hospital check box; the
    // status turns lime.
    group->firmwareRead();
    exchange("c 1b", "r 0 F4.01.02");
    EXPECT_EQ(ui.EditFirmware->text(), QStringLiteral("F4.01.02"));
    EXPECT_FALSE(ui.ButtonFirmware_R->isEnabled());
    EXPECT_TRUE(ui.CheckBoxDECTinChargeBronda->isHidden());
    EXPECT_FALSE(ui.CheckBoxDECTinChargeBronda->isEnabled());
    EXPECT_FALSE(ui.CheckBoxHospitalTarvoSoS->isEnabled());
    EXPECT_EQ(form->statusColour(), StatusColour::Lime);

    // Nine characters or fewer are ignored.
    group->firmwareRead();
    // "r 0 F5.01" is nine characters, so the edit keeps F4.01.02.
    exchange("c 1b", "r 0 F5.01");
    EXPECT_EQ(ui.EditFirmware->text(), QStringLiteral("F4.01.02"));

    group->firmwareRead();
    // An F5 text is shown but reported as labelStatus2 in red.
    exchange("c 1b", "r 0 F5.00.01");
    EXPECT_EQ(ui.EditFirmware->text(), QStringLiteral("F5.00.01"));
    EXPECT_EQ(ui.EditStatusBar->text(), text(TextKey::labelStatus2));
    EXPECT_EQ(form->statusColour(), StatusColour::Red);
}

// The unsupported family stops read-all right at the firmware answer.
TEST_F(ServiceGroupTest, UnsupportedFirmwareStopsReadAll) {
    // The form is built in the Lumo view, so the firmware shows in the Lumo edit.
    makeServiceForm();
    startLowBaud();
    ASSERT_TRUE(answer("r 0"));
    tick();
    exchange("c 34", "r 0 0012300001");
    exchange("c 254", "r 0 F0FF");
    exchange("c 1b", "r 0 F5.00.01");
    EXPECT_EQ(form->ui.EditFirmwareLumo->text(), QStringLiteral("F5.00.01"));
    EXPECT_EQ(form->ui.EditStatusBar->text(), text(TextKey::labelStatus2));
    EXPECT_EQ(form->statusColour(), StatusColour::Red);
    // The step counter is back at 0 right after the firmware answer, and the extra tick sends
    // nothing.
    EXPECT_EQ(form->connection->readAllStep(), 0);
    tick();
    EXPECT_TRUE(nothingSent());
    EXPECT_EQ(form->connection->state(), Conn::Ready);
}

TEST_F(ServiceGroupTest, TestLoopRunsItsThreeSteps) {
    // The TEST argument gives a form whose test loop button is enabled.
    makeServiceForm({QStringLiteral("TEST")});
    connectUnit();
    auto& ui = form->ui;
    ASSERT_TRUE(ui.ButtonTestLoop->isEnabled());
    EXPECT_EQ(ui.ButtonTestLoop->text(), QStringLiteral("LoopStart"));
    ui.ButtonTestLoop->click();
    // The three steps run as one reading chain, and each step goes out only after the previous one
    // is answered.
    EXPECT_TRUE(form->connection->groupReading());
    exchange("c 126 2 1 1", "r 0");
    EXPECT_TRUE(form->connection->groupReading());
    exchange("c 126 2 0 0", "r 0");
    exchange("c 126 4 1 0", "r 0");
    EXPECT_FALSE(form->connection->groupReading());
    // After the third answer the button reads LoopActive and the status turns lime.
    EXPECT_EQ(ui.ButtonTestLoop->text(), QStringLiteral("LoopActive"));
    EXPECT_EQ(form->connection->outstanding().function, 0);
    EXPECT_EQ(form->statusColour(), StatusColour::Lime);

    // A step that fails ends the loop: nothing further is sent.
    ui.ButtonTestLoop->setText(QStringLiteral("Test starten"));
    ui.ButtonTestLoop->click();
    exchange("c 126 2 1 1", "r 0");
    // A refused second step ends the chain before the third command.
    exchange("c 126 2 0 0", "r 1");
    EXPECT_FALSE(form->connection->groupReading());
    EXPECT_EQ(form->connection->outstanding().function, 0);
    EXPECT_TRUE(nothingSent());
    EXPECT_EQ(ui.ButtonTestLoop->text(), QStringLiteral("Test starten"));

    // The unit ends the connection: the loop's button is done.
    ASSERT_TRUE(answer("r6"));
    tick();
    // Once the unit ends the connection, the loop button is disabled and reads LoopEnded.
    EXPECT_FALSE(ui.ButtonTestLoop->isEnabled());
    EXPECT_EQ(ui.ButtonTestLoop->text(), QStringLiteral("LoopEnded"));
}

TEST_F(ServiceGroupTest, RestartButtonsSendTheRestartUndecoded) {
    makeServiceForm({QStringLiteral("ADVANCED")});
    connectUnit();
    auto& ui = form->ui;
    // The full-view and Lumo-view restart buttons send the same command.
    for (QAbstractButton* b : {static_cast<QAbstractButton*>(ui.ButtonTagRes),
                               static_cast<QAbstractButton*>(ui.ButtonTagResLumo)}) {
        b->setEnabled(true);
        b->click();
        // No function is outstanding right after the click, so the restart answer is not decoded
        // by any function.
        EXPECT_EQ(form->connection->outstanding().function, 0);
        exchange("c 126 1 0 0", "r 0");
        EXPECT_EQ(form->connection->state(), Conn::Ready);
        EXPECT_EQ(form->statusColour(), StatusColour::Lime);
    }
    // The debug log must hold this state line for the answered restarts.
    EXPECT_NE(debugText().find("<: state=1, Status=0"), std::string::npos);
}

// Each factory reset button first clears the view, which the test sees as the phrase edit emptied.
// It then sends its own command.
TEST_F(ServiceGroupTest, FactoryResetButtonsSetUpTheViewAndSendTheirCommand) {
    makeServiceForm({QStringLiteral("ADVANCED")});
    connectUnit();
    auto& ui = form->ui;
    const struct {
        QAbstractButton* button;
        const char* command;
    } cases[] = {
        {ui.ButtonTagFactoryRes, "c 126 d 0 0"},
        {ui.ButtonTagFactoryResParam, "c 126 d 1 0"},
        {ui.ButtonTAGFactoryCompleteRes, "c 126 d 2 0"},
        {ui.ButtonTAGFactoryCompleteResLumo, "c 126 d 2 0"},
    };
    for (const auto& c : cases) {
        // The phrase edit is filled before each click, so an emptied edit shows that the view
        // setup ran.
        ui.EditPhrase->setText(QStringLiteral("3"));
        c.button->setEnabled(true);
        c.button->click();
        EXPECT_TRUE(ui.EditPhrase->text().isEmpty()) << c.command; // the view setup ran first
        // Unlike the restart, the factory reset stays outstanding until the unit answers it.
        EXPECT_EQ(form->connection->outstanding().function, conn::FnFactoryReset);
        exchange(c.command, "r 0");
        // The answer asks for the serial number again.
        exchange("c 34", "r 0 0012300001");
        EXPECT_EQ(form->connection->state(), Conn::Ready);
    }
}
