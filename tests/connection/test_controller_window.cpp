// What of the connection controller's work shows in the window: the
// Start button's caption and state, the view switch, the identification's
// fields, the console and the test loop's button. What the controller does on
// the line is tested without a window (test_controller.cpp).
#include "ConnFixture.h"

#include "connection/FunctionIds.h"
#include "transport/TransferEngine.h"
#include "transport/Exchange.h"

#include <QTimer>

#include <functional>

using namespace conn;

// Start's caption while the wake-up runs.
TEST_F(ConnTest, WakeUpBytesArriveOnePerTickAfterThePortOpens) {
    makeForm();
    ASSERT_TRUE(form->highBaud);
    form->ui.SpeedButtonStart->click();
    EXPECT_EQ(form->connection->state(), Conn::Waking);
    EXPECT_EQ(form->ui.SpeedButtonStart->text(), text(TextKey::labelStatus12));
}

// Start's caption once an r6 ends the connection and the next attempt starts.
TEST_F(ConnTest, R6InTheMiddleOfAnAnswerEndsAndRestarts) {
    makeForm();
    form->deviceSerialNumber = 1; // a known unit: no view setup, so the 9600-baud mode stays
    bringToReady();
    form->ui.ButtonFeaturePack_R->setEnabled(true);
    form->ui.ButtonFeaturePack_R->click();
    expectCommand("c 254");
    ASSERT_TRUE(answer("r 0 7fr6"));
    tick();
    EXPECT_EQ(form->connection->state(), Conn::Connecting);
    EXPECT_EQ(form->ui.SpeedButtonStart->text(), text(TextKey::labelStatus5));
    expectCommand("c 9");
}

TEST_F(ConnTest, ManualCommandShowsCommandAndAnswerOnly) {
    makeForm({QStringLiteral("ADVANCED")});
    bringToReady();
    form->ui.RichEditManualAnswer->clear();
    form->ui.EditFirmware->clear();
    form->ui.EditManualCommand->setText(QStringLiteral("c 1b"));
    form->ui.ButtonManualCommand->click();
    expectCommand("c 1b");
    EXPECT_EQ(form->connection->outstanding().function, FnManual);
    ASSERT_TRUE(answer("r 0 F6.04.17"));
    tick();
    EXPECT_EQ(manualText(), "{'c 1b'0dh 0ah}\nr 0 F6.04.17\n");
    EXPECT_EQ(form->ui.EditFirmware->text(), QString());
    EXPECT_EQ(form->connection->outstanding().function, 0);
    EXPECT_NE(debugText().find("<: state=1, Status=99"), std::string::npos);
}

TEST_F(ConnTest, SerialNumberIdentifiesTheUnit) {
    makeForm({QStringLiteral("ADVANCED")});
    conn().makerEmc = 0x123;
    bringToReady();
    EXPECT_EQ(form->ui.EditSerialNumber->text(), QStringLiteral("002910000001"));
    EXPECT_EQ(form->ui.EditIPEICs->text(), QStringLiteral("4"));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Title        TAG       1"));
    EXPECT_EQ(form->ui.EditSerialNumber->palette().color(QPalette::Base),
              form->colourOf(StatusColour::White));
    EXPECT_EQ(form->ui.SpeedButtonStart->text(), text(TextKey::labelStatus7));

    // The same unit again (read while Ready): red for another maker, title kept.
    conn().makerEmc = 0x124;
    form->setWindowTitle(QStringLiteral("unchanged"));
    form->ui.ButtonSerialNumber_R->setEnabled(true);
    form->ui.ButtonSerialNumber_R->click();
    expectCommand("c 34");
    ASSERT_TRUE(answer("r 0 0012300001"));
    tick();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("unchanged"));
    EXPECT_EQ(form->ui.EditSerialNumber->palette().color(QPalette::Base), form->colourOf(StatusColour::Red));
    EXPECT_FALSE(form->ui.ButtonSerialNumber_R->isEnabled());
}

TEST_F(ConnTest, ReconnectingTheSameUnitEnablesReadButtonsWithoutViewSetup) {
    makeForm();
    form->deviceSerialNumber = 1;
    form->setWindowTitle(QStringLiteral("kept"));
    form->ui.ButtonPin_R->setEnabled(false);
    form->ui.ButtonBusyNoLumo_R->setEnabled(false);
    bringToReady();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("kept"));
    EXPECT_TRUE(form->ui.ButtonPin_R->isEnabled());
    EXPECT_TRUE(form->ui.ButtonBusyNoLumo_R->isEnabled());
    EXPECT_EQ(form->ui.EditSerialNumberLumo->text(), QStringLiteral("002910000001"));
    EXPECT_EQ(form->ui.EditIPEICsLumo->text(), QStringLiteral("4"));
    EXPECT_EQ(form->ui.EditFPLumo->text(), QStringLiteral("BASIC"));
}

// The view switch comes back once the disconnect ends.
TEST_F(ConnTest, ReleasingStartDisconnects) {
    makeForm();
    bringToReady();
    form->ui.SpeedButtonStart->click(); // up
    expectCommand("c 4");
    ASSERT_TRUE(answer("r 0"));
    tick();
    EXPECT_EQ(form->connection->state(), Conn::Idle);
    EXPECT_TRUE(form->ui.CheckBoxEasy->isEnabled());
}

// The serial number read after a factory reset shows in its field.
TEST_F(ConnTest, ResetAnswerReadsTheSerialNumberAgain) {
    makeForm({QStringLiteral("ADVANCED")});
    bringToReady();
    form->ui.ButtonTagFactoryRes->setEnabled(true);
    form->ui.ButtonTagFactoryRes->click();
    expectCommand("c 126 d 0 0");
    ASSERT_TRUE(answer("r 0"));
    tick();
    expectCommand("c 34");
    for (int t = 0; t < 20; ++t) {
        tick(); // the reset time-out asks again
    }
    expectCommand("c 34");
    ASSERT_TRUE(answer("r 0 0012300002"));
    tick();
    EXPECT_EQ(form->ui.EditSerialNumber->text(), QStringLiteral("002910000002"));
}

// A connection that fails releases the Start button; after a failed start
// the view switch is enabled again.
TEST_F(ConnTest, FailedConnectionReleasesTheStartButton) {
    struct Case {
        const char* name;
        std::function<void()> fail;
        bool viewSwitch; // whether the view switch is looked at as well
    } cases[] = {
        {"engine that cannot start",
         [this] {
             form->ui.ComboBoxComPort->setEditText(QString());
             form->ui.SpeedButtonStart->click();
             for (int t = 0; t < 3; ++t) {
                 tick();
             }
         },
         true},
        {"9600-baud engine that cannot start",
         [this] {
             form->highBaud = false;
             form->ui.ComboBoxComPort->setEditText(QString());
             form->TimerTick->stop();
             form->ui.SpeedButtonStart->click();
             ASSERT_TRUE(runEventsUntil([&] { return form->connection->state() == Conn::Idle; }));
         },
         false},
        {"port that cannot be opened",
         [this] {
             form->ui.ComboBoxComPort->setEditText(dir.filePath(QStringLiteral("no-such-port")));
             form->ui.SpeedButtonStart->click();
             tick();
             ASSERT_TRUE(form->connection->exchange() != nullptr);
             ASSERT_TRUE(runEventsUntil([&] { return form->connection->engine()->Finished(); }));
             tick();
         },
         false},
        {"lost port",
         [this] {
             bringToReady();
             unit.reset(); // the far end disappears, like an adapter pulled out
             ASSERT_TRUE(runEventsUntil([&] {
                 return form->connection->engine()->status.load() == CTransferEngine::Com_Send_Error;
             }));
             tick();
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (form) {
            conn().closeConnection();
            form.reset();
        }
        unit = std::make_unique<ScriptedUnit>();
        makeForm();
        c.fail();
        EXPECT_EQ(form->connection->state(), Conn::Idle);
        EXPECT_FALSE(form->ui.SpeedButtonStart->isChecked());
        if (c.viewSwitch) {
            EXPECT_TRUE(form->ui.CheckBoxEasy->isEnabled());
        }
    }
}

// The console shows the r3 that ended the command.
TEST_F(ConnTest, AnswerEndingInR3EndsOnlyTheCommand) {
    makeForm();
    bringToReady();
    form->ui.ButtonFeaturePack_R->setEnabled(true);
    form->ui.ButtonFeaturePack_R->click();
    expectCommand("c 254");
    ASSERT_TRUE(answer("r3"));
    tick();
    EXPECT_EQ(form->connection->state(), Conn::Ready);
    EXPECT_NE(manualText().find("r3\n"), std::string::npos);
}

TEST_F(ConnTest, TestLoopSuppressesTheTimeouts) {
    makeForm();
    bringToReady();
    form->ui.ButtonTestLoop->setVisible(true);
    form->ui.ButtonFeaturePack_R->setEnabled(true);
    form->ui.ButtonFeaturePack_R->click();
    expectCommand("c 254");
    for (int t = 0; t < 60; ++t) {
        tick();
    }
    EXPECT_EQ(form->connection->state(), Conn::Busy);
    EXPECT_EQ(debugText().find("TIMEOUT"), std::string::npos);
    // Without the test loop the same command times out at tickCount 46.
    form->ui.ButtonTestLoop->setVisible(false);
    tick();
    EXPECT_NE(debugText().find("===== TIMEOUT!"), std::string::npos);
}
