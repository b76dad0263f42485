// The connection controller against a scripted unit on a real pty, on a
// unit's session without a window: the tick handler called directly, instant
// blocking waits, Start the front's flag and the status the front's text.
#include "SessionFixture.h"

#include "connection/FunctionIds.h"
#include "params/IdentificationGroup.h"
#include "transport/Exchange.h"
#include "transport/TransferEngine.h"

#include <QTimer>

using namespace conn;

TEST_F(SessionTest, WakeUpBytesArriveOnePerTickAfterThePortOpens) {
    makeSession(true);
    pressStart();
    EXPECT_EQ(conn().state(), Conn::Waking);
    EXPECT_EQ(conn().outstanding().function, FnConnect);

    tick(); // the port is opened on the first tick
    ASSERT_TRUE(conn().exchange() != nullptr);
    EXPECT_EQ(front->statusText(), text(TextKey::labelStatus15) + QStringLiteral(": 100 ms"));
    // Ticks 2 to 13: the pieces go out on ticks 6 to 11, 500 ms after the open.
    const char* expected[] = {"", "", "", "", " ", " C", " ", "3", "\r", "\n", "", ""};
    for (int t = 0; t < 12; ++t) {
        tick();
        const std::string want = expected[t];
        EXPECT_EQ(want.empty() ? sentSinceLastRead() : unit->readUntil(want), want) << "tick " << t + 2;
    }
    EXPECT_EQ(conn().state(), Conn::Connecting); // TIMEOUT_PRE on tick 13
    EXPECT_NE(debugText().find("===== TIMEOUT_PRE!"), std::string::npos);
}

TEST_F(SessionTest, ConnectAnswerTable) {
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
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        if (conn().state() != Conn::Idle) {
            conn().closeConnection();
            conn().setState(Conn::Idle);
            releaseStart();
        }
        startLowBaud();
        conn().setTicks(3);
        const auto slept = sleeper.totalMs.load();
        ASSERT_TRUE(answer(c.line));
        tick();
        expectCommand(c.sent);
        EXPECT_EQ(front->statusText(), text(c.status));
        EXPECT_EQ(front->statusColour(), c.colour);
        EXPECT_EQ(conn().outstanding().function, c.pending);
        EXPECT_EQ(conn().state(), Conn::Connecting);
        EXPECT_EQ(conn().answerLength(), 0);
        EXPECT_EQ(sleeper.totalMs.load() - slept, c.sleptMs);
        if (c.pending == FnSerialNumber) {
            EXPECT_EQ(conn().readAllStep(), 1);
            EXPECT_EQ(conn().outstanding().retriesLeft, 0);
        }
    }
}

TEST_F(SessionTest, SilentUnitGetsThreeRetriesThenTimeoutAndANewConnection) {
    makeSession(true);
    pressStart();
    for (int t = 0; t < 13; ++t) {
        tick();
        ASSERT_TRUE(waitTaken()); // the next piece is not dropped
    }
    ASSERT_EQ(conn().state(), Conn::Connecting);
    expectCommand("  C 3");
    // "C 4" every fifth tick, three times.
    for (int retry = 0; retry < 3; ++retry) {
        for (int t = 0; t < 4; ++t) {
            tick();
        }
        EXPECT_EQ(sentSinceLastRead(), "");
        tick();
        expectCommand("C 4");
        EXPECT_EQ(conn().outstanding().retriesLeft, 2 - retry);
    }
    // Then labelStatus18 while waiting, and the time-out at tickCount 46.
    for (int t = 0; t < 45; ++t) {
        tick();
        ASSERT_EQ(conn().state(), Conn::Connecting) << t;
    }
    EXPECT_EQ(front->statusText(), text(TextKey::labelStatus18));
    const auto slept = sleeper.totalMs.load();
    tick();
    EXPECT_NE(debugText().find("===== TIMEOUT!"), std::string::npos);
    EXPECT_EQ(sleeper.totalMs.load() - slept, 200u);
    // Start is still down: a new wake-up begins at once.
    EXPECT_EQ(conn().state(), Conn::Waking);
    EXPECT_EQ(conn().ticks(), 0);
    EXPECT_EQ(front->statusText(), text(TextKey::labelStatus15));
    EXPECT_EQ(front->statusColour(), StatusColour::Red);
    EXPECT_TRUE(conn().exchange() == nullptr);
    tick();
    EXPECT_TRUE(conn().exchange() != nullptr);
}

TEST_F(SessionTest, RetryAfterTheFifthTickReopensThePort) {
    startLowBaud();
    conn().outstanding().retriesLeft = 2;
    conn().setTicks(6); // past the "C 4" tick, e.g. after a 2 s wait
    tick();
    EXPECT_EQ(conn().state(), Conn::Waking);
    EXPECT_EQ(conn().outstanding().retriesLeft, 1);
    EXPECT_TRUE(conn().exchange() == nullptr);
    EXPECT_TRUE(front->tick().isActive());
}

TEST_F(SessionTest, RepeatedQueryResendsThreeTimesThenGivesUp) {
    bringToReady();
    // What the console's Send does with "c 67 33" typed.
    ASSERT_TRUE(conn().submitCommand("{'c 67 33'0dh 0ah}", FnManual));
    expectCommand("c 67 33");
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(answer("= ?"));
        tick();
        expectCommand("c 67 33");
        EXPECT_EQ(conn().state(), Conn::Busy);
        EXPECT_EQ(front->statusText(), text(TextKey::labelStatus11));
    }
    ASSERT_TRUE(answer("= ?"));
    tick();
    EXPECT_EQ(sentSinceLastRead(), "");
    EXPECT_EQ(front->statusText(),
              QStringLiteral("The unit does not take the command; please restart it and connect again."));
    EXPECT_EQ(front->statusColour(), StatusColour::Red);
    EXPECT_EQ(conn().state(), Conn::Ready);
}

TEST_F(SessionTest, R6InTheMiddleOfAnAnswerEndsAndRestarts) {
    bringToReady();
    session->identification().featurePackRead();
    expectCommand("c 254");
    ASSERT_TRUE(answer("r 0 7fr6"));
    tick();
    EXPECT_EQ(conn().answerLength(), 0);
    EXPECT_EQ(conn().answer()[5], '\0'); // all 200 characters zeroed
    EXPECT_EQ(conn().outstanding().function, FnConnect);
    // 9600-baud mode with Start down: the port is reopened and "c 9" sent.
    EXPECT_EQ(conn().state(), Conn::Connecting);
    EXPECT_EQ(front->statusText(), text(TextKey::labelStatus6));
    expectCommand("c 9");
}

TEST_F(SessionTest, EmptyLineIsDiscardedAndTheRestWaitsForTheNextTick) {
    bringToReady();
    session->identification().featurePackRead();
    expectCommand("c 254");
    ASSERT_TRUE(answer("\r\nr 0 F0FF"));
    tick();
    EXPECT_EQ(conn().state(), Conn::Busy);
    EXPECT_EQ(conn().exchange()->ReceivedCount(), 10u);
    tick();
    EXPECT_EQ(conn().state(), Conn::Ready);
    EXPECT_EQ(conn().outstanding().function, 0);
    EXPECT_EQ(front->statusText(), text(TextKey::labelStatus14));
    EXPECT_EQ(front->statusColour(), StatusColour::Lime);
}

TEST_F(SessionTest, CommandWhileBusyIsRefusedAndLogged) {
    bringToReady();
    session->identification().featurePackRead();
    expectCommand("c 254");
    debug.clear();
    conn().submitCommand(cmd::FirmwareRead, FnFirmware);
    EXPECT_NE(debugText().find(">: state=4, function=12"), std::string::npos);
    EXPECT_EQ(conn().outstanding().function, FnFeaturePack);
    EXPECT_EQ(sentSinceLastRead(), "");
}

// The unit's serial number and its check digit land in the model; another
// maker's unit is told apart, read again while Ready.
TEST_F(SessionTest, SerialNumberIdentifiesTheUnit) {
    std::vector<bool> makersUnit;
    QObject::connect(&session->identification(), &CIdentificationGroup::serialNumberShown,
                     [&](bool makers) { makersUnit.push_back(makers); });
    conn().makerEmc = 0x123;
    bringToReady();
    EXPECT_EQ(session->identity().serial, QStringLiteral("002910000001"));
    EXPECT_EQ(session->identity().checkDigit, QStringLiteral("4"));
    EXPECT_EQ(front->unitSerialNumber(), 1);
    EXPECT_EQ(makersUnit, std::vector<bool>{true});

    conn().makerEmc = 0x124;
    session->identification().serialNumberRead();
    expectCommand("c 34");
    ASSERT_TRUE(answer("r 0 0012300001"));
    tick();
    EXPECT_EQ(makersUnit, (std::vector<bool>{true, false}));
    EXPECT_EQ(session->identity().serial, QStringLiteral("002910000001"));
}

TEST_F(SessionTest, ReleasingStartDisconnects) {
    bringToReady();
    releaseStart();
    EXPECT_EQ(conn().state(), Conn::Closing);
    expectCommand("c 4");
    EXPECT_EQ(front->statusText(), text(TextKey::labelStatus3));
    ASSERT_TRUE(answer("r 0"));
    tick();
    EXPECT_EQ(conn().state(), Conn::Idle);
    EXPECT_TRUE(conn().exchange() == nullptr);
    EXPECT_EQ(front->statusText(), text(TextKey::labelStatus13));
    EXPECT_EQ(front->statusColour(), StatusColour::Window);
    EXPECT_NE(debugText().find("===== PORT closed!"), std::string::npos);
}

TEST_F(SessionTest, ResetAnswerReadsTheSerialNumberAgain) {
    bringToReady();
    session->identification().factoryReset(0);
    expectCommand("c 126 d 0 0");
    EXPECT_EQ(conn().outstanding().function, FnFactoryReset);
    ASSERT_TRUE(answer("r 0"));
    tick();
    expectCommand("c 34");
    // The tail puts the id back to 0 while the serial read is outstanding; a
    // silent (restarting) unit is asked again by the reset time-out.
    EXPECT_EQ(conn().state(), Conn::Busy);
    EXPECT_EQ(conn().outstanding().function, 0);
    for (int t = 0; t < 20; ++t) {
        tick();
    }
    EXPECT_NE(debugText().find("===== TIMEOUT_RESET!"), std::string::npos);
    expectCommand("c 34");
    EXPECT_EQ(conn().outstanding().function, FnSerialNumber);
    ASSERT_TRUE(answer("r 0 0012300002"));
    tick();
    EXPECT_EQ(session->identity().serial, QStringLiteral("002910000002"));
}

TEST_F(SessionTest, EngineThatCannotStartEndsInIdle) {
    makeSession(true, QString());
    pressStart();
    tick(); // open fails: no objects
    EXPECT_TRUE(conn().exchange() == nullptr);
    EXPECT_NE(debugText().find("result=0 ===== PORT opened!"), std::string::npos);
    tick();
    tick();
    EXPECT_EQ(conn().state(), Conn::Idle);
    EXPECT_FALSE(front->startDown());
    EXPECT_EQ(front->statusColour(), StatusColour::Red);
}

// In the 9600-baud mode Start opens the port itself; the timer is off (as
// after a disconnect), and only a tick can report the failed start.
TEST_F(SessionTest, LowBaudEngineThatCannotStartEndsInIdle) {
    makeSession(false, QString());
    front->tick().stop();
    pressStart();
    EXPECT_TRUE(conn().exchange() == nullptr);
    ASSERT_TRUE(runEventsUntil([&] { return conn().state() == Conn::Idle; }))
        << static_cast<int>(conn().state());
    EXPECT_FALSE(front->startDown());
    EXPECT_EQ(front->statusColour(), StatusColour::Red);
}

TEST_F(SessionTest, PortThatCannotBeOpenedIsReportedAtOnce) {
    makeSession(true, dir.filePath(QStringLiteral("no-such-port")));
    pressStart();
    tick();
    ASSERT_TRUE(conn().exchange() != nullptr);
    ASSERT_TRUE(runEventsUntil([&] { return conn().engine()->Finished(); }));
    tick();
    EXPECT_EQ(conn().state(), Conn::Idle);
    EXPECT_TRUE(conn().exchange() == nullptr);
    EXPECT_FALSE(front->startDown());
    EXPECT_EQ(front->statusColour(), StatusColour::Red);
    EXPECT_TRUE(front->statusText().startsWith(QStringLiteral("Com_Open_Error")));
    EXPECT_TRUE(front->statusText().contains(QStringLiteral("No such file or directory")));
}

TEST_F(SessionTest, AnswerEndingInR3EndsOnlyTheCommand) {
    bringToReady();
    session->identification().featurePackRead();
    expectCommand("c 254");
    ASSERT_TRUE(answer("r3"));
    tick();
    EXPECT_EQ(conn().state(), Conn::Ready);
    EXPECT_EQ(conn().outstanding().function, 0);
    EXPECT_TRUE(conn().exchange() != nullptr);
}

TEST_F(SessionTest, LostPortIsReportedAtOnceAndEndsInIdle) {
    bringToReady();
    unit.reset(); // the far end disappears, like an adapter pulled out
    ASSERT_TRUE(runEventsUntil(
        [&] { return conn().engine()->status.load() == CTransferEngine::Com_Send_Error; }))
        << conn().engine()->status.load();
    tick();
    EXPECT_EQ(conn().state(), Conn::Idle);
    EXPECT_TRUE(conn().exchange() == nullptr);
    EXPECT_FALSE(front->startDown());
    EXPECT_EQ(front->statusColour(), StatusColour::Red);
    EXPECT_TRUE(front->statusText().startsWith(QStringLiteral("Com_Send_Error")));
    EXPECT_NE(debugText().find("===== PORT error: Com_Send_Error"), std::string::npos);
}

// Released while Connecting, the attempt ends at once (port closed, Idle);
// pressed again, a fresh attempt opens the port and sends "c 9".
TEST_F(SessionTest, LowBaudStartReleasedAndPressedAgainStartsAFreshAttempt) {
    startLowBaud();
    releaseStart();
    EXPECT_EQ(conn().state(), Conn::Idle);
    EXPECT_TRUE(conn().exchange() == nullptr);
    EXPECT_EQ(sentSinceLastRead(), "");
    pressStart();
    EXPECT_EQ(conn().state(), Conn::Connecting);
    expectCommand("c 9");
    EXPECT_EQ(conn().outstanding().function, FnConnect);
    const std::string log = debugText();
    EXPECT_NE(log.find("===== PORT closed!"), std::string::npos);
    EXPECT_NE(log.rfind("===== PORT opened!"), log.find("===== PORT opened!"));
}

TEST_F(SessionTest, ProgrammerResetOpensThePortAndSendsC9) {
    makeSession(true);
    conn().programmerResClick();
    expectCommand("c 9");
    // A second reset does not leave the first connection's worker running.
    conn().programmerResClick();
    expectCommand("c 9");
    EXPECT_NE(debugText().find("===== PORT closed!"), std::string::npos);
}

TEST_F(SessionTest, OverlongTextIsCutAt200AndWaitsForTheTimeout) {
    bringToReady();
    session->identification().featurePackRead();
    expectCommand("c 254");
    ASSERT_TRUE(answer(std::string(250, 'x'))); // CR LF falls beyond the 200 stored characters
    tick();
    EXPECT_EQ(conn().answerLength(), 200);
    EXPECT_EQ(conn().state(), Conn::Busy);
    ASSERT_TRUE(answer("r 0 F0FF")); // dropped as well
    tick();
    EXPECT_EQ(conn().answerLength(), 200);
    EXPECT_EQ(conn().outstanding().function, FnFeaturePack);
    debug.clear();
    for (int t = 0; t < 46 && conn().state() == Conn::Busy; ++t) {
        tick();
    }
    EXPECT_NE(debugText().find("===== TIMEOUT!"), std::string::npos);
    EXPECT_EQ(conn().answerLength(), 0);
}
