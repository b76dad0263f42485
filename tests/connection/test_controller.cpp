// The connection controller against a scripted unit on a real pty, with the
// tick handler called directly and instant blocking waits.
#include "ConnFixture.h"

#include "connection/FunctionIds.h"
#include "transport/TransferEngine.h"
#include "transport/Exchange.h"

#include <QTimer>

using namespace conn;

TEST_F(ConnTest, WakeUpBytesArriveOnePerTickAfterThePortOpens) {
    makeForm();
    ASSERT_TRUE(form->highBaud);
    form->ui.SpeedButtonStart->click();
    EXPECT_EQ(form->connection->state(), Conn::Waking);
    EXPECT_EQ(form->connection->outstanding().function, FnConnect);
    EXPECT_EQ(form->ui.SpeedButtonStart->text(), text(TextKey::labelStatus12));

    tick(); // the port is opened on the first tick
    ASSERT_TRUE(form->connection->exchange() != nullptr);
    EXPECT_EQ(form->ui.EditStatusBar->text(), text(TextKey::labelStatus15) + QStringLiteral(": 100 ms"));
    // Ticks 2 to 13: the pieces go out on ticks 6 to 11, 500 ms after the open.
    const char* expected[] = {"", "", "", "", " ", " C", " ", "3", "\r", "\n", "", ""};
    for (int t = 0; t < 12; ++t) {
        tick();
        const std::string want = expected[t];
        EXPECT_EQ(want.empty() ? sentSinceLastRead() : unit->readUntil(want), want) << "tick " << t + 2;
    }
    EXPECT_EQ(form->connection->state(), Conn::Connecting); // TIMEOUT_PRE on tick 13
    EXPECT_NE(debugText().find("===== TIMEOUT_PRE!"), std::string::npos);
}

TEST_F(ConnTest, ConnectAnswerTable) {
    struct Case {
        const char* line;
        const char* sent;
        TextKey status;
        StatusColour colour;
        int pending;
        std::uint64_t sleptMs;
    } cases[] = {
        {"r 0", "c 34", TextKey::labelStatus15, StatusColour::Yellow, FnSerialNumber, 0},
        {"Quillon 2013-11", "c 3", TextKey::labelStatus2, StatusColour::Yellow, FnConnect, 0},
        {"r2", "c 3", TextKey::labelStatus10, StatusColour::Red, FnConnect, 0},
        {"hello", "c 3", TextKey::labelStatus11, StatusColour::Yellow, FnConnect, 2000},
    };
    makeForm();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        if (form->connection->state() != Conn::Idle) {
            conn().closeConnection();
            form->connection->setState(Conn::Idle);
            form->ui.SpeedButtonStart->setChecked(false);
        }
        startLowBaud();
        form->connection->setTicks(3);
        const auto slept = sleeper.totalMs.load();
        ASSERT_TRUE(answer(c.line));
        tick();
        expectCommand(c.sent);
        EXPECT_EQ(form->ui.EditStatusBar->text(), text(c.status));
        EXPECT_EQ(form->statusColour(), c.colour);
        EXPECT_EQ(form->connection->outstanding().function, c.pending);
        EXPECT_EQ(form->connection->state(), Conn::Connecting);
        EXPECT_EQ(form->connection->answerLength(), 0);
        EXPECT_EQ(sleeper.totalMs.load() - slept, c.sleptMs);
        if (c.pending == FnSerialNumber) {
            EXPECT_EQ(form->connection->readAllStep(), 1);
            EXPECT_EQ(form->connection->outstanding().retriesLeft, 0);
        }
    }
}

TEST_F(ConnTest, SilentUnitGetsThreeRetriesThenTimeoutAndANewConnection) {
    makeForm();
    form->ui.SpeedButtonStart->click();
    for (int t = 0; t < 13; ++t) {
        tick();
        ASSERT_TRUE(waitTaken()); // the next piece is not dropped
    }
    ASSERT_EQ(form->connection->state(), Conn::Connecting);
    expectCommand("  C 3");
    // "C 4" every fifth tick, three times.
    for (int retry = 0; retry < 3; ++retry) {
        for (int t = 0; t < 4; ++t) {
            tick();
        }
        EXPECT_EQ(sentSinceLastRead(), "");
        tick();
        expectCommand("C 4");
        EXPECT_EQ(form->connection->outstanding().retriesLeft, 2 - retry);
    }
    // Then labelStatus18 while waiting, and the time-out at tickCount 46.
    for (int t = 0; t < 45; ++t) {
        tick();
        ASSERT_EQ(form->connection->state(), Conn::Connecting) << t;
    }
    EXPECT_EQ(form->ui.EditStatusBar->text(), text(TextKey::labelStatus18));
    const auto slept = sleeper.totalMs.load();
    tick();
    EXPECT_NE(debugText().find("===== TIMEOUT!"), std::string::npos);
    EXPECT_EQ(sleeper.totalMs.load() - slept, 200u);
    // Start is still down: a new wake-up begins at once.
    EXPECT_EQ(form->connection->state(), Conn::Waking);
    EXPECT_EQ(form->connection->ticks(), 0);
    EXPECT_EQ(form->ui.EditStatusBar->text(), text(TextKey::labelStatus15));
    EXPECT_EQ(form->statusColour(), StatusColour::Red);
    EXPECT_TRUE(form->connection->exchange() == nullptr);
    tick();
    EXPECT_TRUE(form->connection->exchange() != nullptr);
}

TEST_F(ConnTest, RetryAfterTheFifthTickReopensThePort) {
    makeForm();
    startLowBaud();
    form->connection->outstanding().retriesLeft = 2;
    form->connection->setTicks(6); // past the "C 4" tick, e.g. after a 2 s wait
    tick();
    EXPECT_EQ(form->connection->state(), Conn::Waking);
    EXPECT_EQ(form->connection->outstanding().retriesLeft, 1);
    EXPECT_TRUE(form->connection->exchange() == nullptr);
    EXPECT_TRUE(form->TimerTick->isActive());
}

TEST_F(ConnTest, RepeatedQueryResendsThreeTimesThenGivesUp) {
    makeForm();
    bringToReady();
    form->ui.EditManualCommand->setText(QStringLiteral("c 67 33"));
    form->ui.ButtonManualCommand->click();
    expectCommand("c 67 33");
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(answer("= ?"));
        tick();
        expectCommand("c 67 33");
        EXPECT_EQ(form->connection->state(), Conn::Busy);
        EXPECT_EQ(form->ui.EditStatusBar->text(), text(TextKey::labelStatus11));
    }
    ASSERT_TRUE(answer("= ?"));
    tick();
    EXPECT_EQ(sentSinceLastRead(), "");
    EXPECT_EQ(form->ui.EditStatusBar->text(),
              QStringLiteral("The unit does not take the command; please restart it and connect again."));
    EXPECT_EQ(form->statusColour(), StatusColour::Red);
    EXPECT_EQ(form->connection->state(), Conn::Ready);
}

TEST_F(ConnTest, R6InTheMiddleOfAnAnswerEndsAndRestarts) {
    makeForm();
    form->deviceSerialNumber = 1; // a known unit: no view setup, so the 9600-baud mode stays
    bringToReady();
    form->ui.ButtonFeaturePack_R->setEnabled(true);
    form->ui.ButtonFeaturePack_R->click();
    expectCommand("c 254");
    ASSERT_TRUE(answer("r 0 7fr6"));
    tick();
    EXPECT_EQ(form->connection->answerLength(), 0);
    EXPECT_EQ(form->connection->answer()[5], '\0'); // all 200 characters zeroed
    EXPECT_EQ(form->connection->outstanding().function, FnConnect);
    // 9600-baud mode with Start down: the port is reopened and "c 9" sent.
    EXPECT_EQ(form->connection->state(), Conn::Connecting);
    EXPECT_EQ(form->ui.SpeedButtonStart->text(), text(TextKey::labelStatus5));
    EXPECT_EQ(form->ui.EditStatusBar->text(), text(TextKey::labelStatus6));
    expectCommand("c 9");
}

TEST_F(ConnTest, EmptyLineIsDiscardedAndTheRestWaitsForTheNextTick) {
    makeForm();
    bringToReady();
    form->ui.ButtonFeaturePack_R->setEnabled(true);
    form->ui.ButtonFeaturePack_R->click();
    expectCommand("c 254");
    ASSERT_TRUE(answer("\r\nr 0 F0FF"));
    tick();
    EXPECT_EQ(form->connection->state(), Conn::Busy);
    EXPECT_EQ(form->connection->exchange()->ReceivedCount(), 10u);
    tick();
    EXPECT_EQ(form->connection->state(), Conn::Ready);
    EXPECT_EQ(form->connection->outstanding().function, 0);
    EXPECT_EQ(form->ui.EditStatusBar->text(), text(TextKey::labelStatus14));
    EXPECT_EQ(form->statusColour(), StatusColour::Lime);
}

TEST_F(ConnTest, CommandWhileBusyIsRefusedAndLogged) {
    makeForm();
    bringToReady();
    form->ui.ButtonFeaturePack_R->setEnabled(true);
    form->ui.ButtonFeaturePack_R->click();
    expectCommand("c 254");
    form->ui.RichEditDebug->clear();
    conn().submitCommand(cmd::FirmwareRead, FnFirmware);
    EXPECT_NE(debugText().find(">: state=4, function=12"), std::string::npos);
    EXPECT_EQ(form->connection->outstanding().function, FnFeaturePack);
    EXPECT_EQ(sentSinceLastRead(), "");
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
    EXPECT_EQ(form->deviceSerialNumber, 1);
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

TEST_F(ConnTest, ReleasingStartDisconnects) {
    makeForm();
    bringToReady();
    form->ui.SpeedButtonStart->click(); // up
    EXPECT_EQ(form->connection->state(), Conn::Closing);
    expectCommand("c 4");
    EXPECT_EQ(form->ui.EditStatusBar->text(), text(TextKey::labelStatus3));
    ASSERT_TRUE(answer("r 0"));
    tick();
    EXPECT_EQ(form->connection->state(), Conn::Idle);
    EXPECT_TRUE(form->connection->exchange() == nullptr);
    EXPECT_EQ(form->ui.EditStatusBar->text(), text(TextKey::labelStatus13));
    EXPECT_EQ(form->statusColour(), StatusColour::Window);
    EXPECT_TRUE(form->ui.CheckBoxEasy->isEnabled());
    EXPECT_NE(debugText().find("===== PORT closed!"), std::string::npos);
}

TEST_F(ConnTest, ResetAnswerReadsTheSerialNumberAgain) {
    makeForm({QStringLiteral("ADVANCED")});
    bringToReady();
    form->ui.ButtonTagFactoryRes->setEnabled(true);
    form->ui.ButtonTagFactoryRes->click();
    expectCommand("c 126 d 0 0");
    EXPECT_EQ(form->connection->outstanding().function, FnFactoryReset);
    ASSERT_TRUE(answer("r 0"));
    tick();
    expectCommand("c 34");
    // The tail puts the id back to 0 while the serial read is outstanding; a
    // silent (restarting) unit is asked again by the reset time-out.
    EXPECT_EQ(form->connection->state(), Conn::Busy);
    EXPECT_EQ(form->connection->outstanding().function, 0);
    for (int t = 0; t < 20; ++t) {
        tick();
    }
    EXPECT_NE(debugText().find("===== TIMEOUT_RESET!"), std::string::npos);
    expectCommand("c 34");
    EXPECT_EQ(form->connection->outstanding().function, FnSerialNumber);
    ASSERT_TRUE(answer("r 0 0012300002"));
    tick();
    EXPECT_EQ(form->ui.EditSerialNumber->text(), QStringLiteral("002910000002"));
}

TEST_F(ConnTest, EngineThatCannotStartEndsInIdle) {
    makeForm();
    form->ui.ComboBoxComPort->setEditText(QString());
    form->ui.SpeedButtonStart->click();
    tick(); // open fails: no objects
    EXPECT_TRUE(form->connection->exchange() == nullptr);
    EXPECT_NE(debugText().find("result=0 ===== PORT opened!"), std::string::npos);
    tick();
    tick();
    EXPECT_EQ(form->connection->state(), Conn::Idle);
    EXPECT_FALSE(form->ui.SpeedButtonStart->isChecked());
    EXPECT_EQ(form->statusColour(), StatusColour::Red);
    EXPECT_TRUE(form->ui.CheckBoxEasy->isEnabled());
}

// In the 9600-baud mode the Start button opens the port itself; the timer is
// off (as after a disconnect), and only a tick can report the failed start.
TEST_F(ConnTest, LowBaudEngineThatCannotStartEndsInIdle) {
    makeForm();
    form->highBaud = false;
    form->ui.ComboBoxComPort->setEditText(QString());
    form->TimerTick->stop();
    form->ui.SpeedButtonStart->click();
    EXPECT_TRUE(form->connection->exchange() == nullptr);
    ASSERT_TRUE(runEventsUntil([&] { return form->connection->state() == Conn::Idle; }))
        << static_cast<int>(form->connection->state());
    EXPECT_FALSE(form->ui.SpeedButtonStart->isChecked());
    EXPECT_EQ(form->statusColour(), StatusColour::Red);
}

TEST_F(ConnTest, PortThatCannotBeOpenedIsReportedAtOnce) {
    makeForm();
    form->ui.ComboBoxComPort->setEditText(dir.filePath(QStringLiteral("no-such-port")));
    form->ui.SpeedButtonStart->click();
    tick();
    ASSERT_TRUE(form->connection->exchange() != nullptr);
    ASSERT_TRUE(runEventsUntil([&] { return form->connection->engine()->Finished(); }));
    tick();
    EXPECT_EQ(form->connection->state(), Conn::Idle);
    EXPECT_TRUE(form->connection->exchange() == nullptr);
    EXPECT_FALSE(form->ui.SpeedButtonStart->isChecked());
    EXPECT_EQ(form->statusColour(), StatusColour::Red);
    EXPECT_TRUE(form->ui.EditStatusBar->text().startsWith(QStringLiteral("Com_Open_Error")));
    EXPECT_TRUE(form->ui.EditStatusBar->text().contains(QStringLiteral("No such file or directory")));
}

TEST_F(ConnTest, AnswerEndingInR3EndsOnlyTheCommand) {
    makeForm();
    bringToReady();
    form->ui.ButtonFeaturePack_R->setEnabled(true);
    form->ui.ButtonFeaturePack_R->click();
    expectCommand("c 254");
    ASSERT_TRUE(answer("r3"));
    tick();
    EXPECT_EQ(form->connection->state(), Conn::Ready);
    EXPECT_EQ(form->connection->outstanding().function, 0);
    EXPECT_TRUE(form->connection->exchange() != nullptr);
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

TEST_F(ConnTest, LostPortIsReportedAtOnceAndEndsInIdle) {
    makeForm();
    bringToReady();
    unit.reset(); // the far end disappears, like an adapter pulled out
    ASSERT_TRUE(runEventsUntil(
        [&] { return form->connection->engine()->status.load() == CTransferEngine::Com_Send_Error; }))
        << form->connection->engine()->status.load();
    tick();
    EXPECT_EQ(form->connection->state(), Conn::Idle);
    EXPECT_TRUE(form->connection->exchange() == nullptr);
    EXPECT_FALSE(form->ui.SpeedButtonStart->isChecked());
    EXPECT_EQ(form->statusColour(), StatusColour::Red);
    EXPECT_TRUE(form->ui.EditStatusBar->text().startsWith(QStringLiteral("Com_Send_Error")));
    EXPECT_NE(debugText().find("===== PORT error: Com_Send_Error"), std::string::npos);
}

// Released while Connecting, the attempt ends at once (port closed, Idle);
// pressed again, a fresh attempt opens the port and sends "c 9".
TEST_F(ConnTest, LowBaudStartReleasedAndPressedAgainStartsAFreshAttempt) {
    makeForm();
    startLowBaud();
    form->ui.SpeedButtonStart->click(); // up
    EXPECT_EQ(form->connection->state(), Conn::Idle);
    EXPECT_TRUE(form->connection->exchange() == nullptr);
    EXPECT_EQ(sentSinceLastRead(), "");
    form->ui.SpeedButtonStart->click(); // down again
    EXPECT_EQ(form->connection->state(), Conn::Connecting);
    expectCommand("c 9");
    EXPECT_EQ(form->connection->outstanding().function, FnConnect);
    const std::string log = debugText();
    EXPECT_NE(log.find("===== PORT closed!"), std::string::npos);
    EXPECT_NE(log.rfind("===== PORT opened!"), log.find("===== PORT opened!"));
}

TEST_F(ConnTest, ProgrammerResetOpensThePortAndSendsC9) {
    makeForm();
    form->ui.ButtonProgrammerRes->setEnabled(true);
    form->ui.ButtonProgrammerRes->click();
    expectCommand("c 9");
    // A second click does not leave the first connection's worker running.
    form->ui.ButtonProgrammerRes->click();
    expectCommand("c 9");
    EXPECT_NE(debugText().find("===== PORT closed!"), std::string::npos);
}

TEST_F(ConnTest, OverlongTextIsCutAt200AndWaitsForTheTimeout) {
    makeForm();
    bringToReady();
    form->ui.ButtonFeaturePack_R->setEnabled(true);
    form->ui.ButtonFeaturePack_R->click();
    expectCommand("c 254");
    ASSERT_TRUE(answer(std::string(250, 'x'))); // CR LF falls beyond the 200 stored characters
    tick();
    EXPECT_EQ(form->connection->answerLength(), 200);
    EXPECT_EQ(form->connection->state(), Conn::Busy);
    ASSERT_TRUE(answer("r 0 F0FF")); // dropped as well
    tick();
    EXPECT_EQ(form->connection->answerLength(), 200);
    EXPECT_EQ(form->connection->outstanding().function, FnFeaturePack);
    form->ui.RichEditDebug->clear(); // full with the byte lines (capacity 30000)
    for (int t = 0; t < 46 && form->connection->state() == Conn::Busy; ++t) {
        tick();
    }
    EXPECT_NE(debugText().find("===== TIMEOUT!"), std::string::npos);
    EXPECT_EQ(form->connection->answerLength(), 0);
}
