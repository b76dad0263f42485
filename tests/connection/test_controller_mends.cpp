// The controller against units that misbehave quietly, on a unit's session
// without a window: late answers, an identification that is no serial number,
// a unit that never ends its line, and Start released or pressed again while
// an attempt runs.
#include "SessionFixture.h"

#include "connection/FunctionIds.h"
#include "model/UnitFields.h"
#include "model/UnitModel.h"
#include "params/IdentificationGroup.h"
#include "transport/Exchange.h"

#include <functional>

using namespace conn;

namespace {

int count(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++n;
    }
    return n;
}

} // namespace

class SessionMendsTest : public SessionTest {
protected:
    // 19200-baud mode: Start pressed, wake-up sent, TIMEOUT_PRE: Connecting.
    void wakeUnit() {
        pressStart();
        for (int t = 0; t < 13; ++t) {
            tick();
            ASSERT_TRUE(waitTaken()); // the worker takes one piece before the next
        }
        ASSERT_EQ(conn().state(), Conn::Connecting);
        expectCommand("  C 3");
    }
    // One connect retry: four quiet ticks, then "C 4" on the fifth.
    void retry() {
        for (int t = 0; t < 5; ++t) {
            tick();
        }
        expectCommand("C 4");
    }
    // A new session on a new unit: nothing the former session sent is left
    // on the line.
    void freshSession(bool highBaud) {
        if (session) {
            conn().closeConnection();
        }
        session.reset();
        front.reset();
        unit = std::make_unique<ScriptedUnit>();
        debug.clear();
        makeSession(highBaud);
    }
    QString serial() { return session->identity().serial; }
};

// ------------------------------------------------------------------ late answers

// A unit that answers 1.5 s late: its answer to the wake-up comes after two
// "C 4" retries, and their answers come after it, while the serial number is
// being read. They are not taken for the serial number (000000000000) nor for
// the feature package ("No Features"), whether they come tick by tick or in
// one burst with the serial answer.
TEST_F(SessionMendsTest, LateAnswersToConnectRetriesAreNotTakenForTheIdentification) {
    for (const bool burst : {false, true}) {
        SCOPED_TRACE(burst ? "in one burst" : "tick by tick");
        freshSession(true);
        wakeUnit();
        retry();
        retry();
        ASSERT_TRUE(answer("r 0")); // the wake-up's
        tick();
        expectCommand("c 34");
        EXPECT_EQ(conn().outstanding().function, FnSerialNumber);
        ASSERT_TRUE(answer("r 0"));
        ASSERT_TRUE(answer("r 0"));
        if (!burst) {
            tick();
            EXPECT_EQ(conn().state(), Conn::Connecting);
            EXPECT_EQ(conn().outstanding().function, FnSerialNumber);
            EXPECT_NE(front->statusColour(), StatusColour::Red);
        }
        ASSERT_TRUE(answer("r 0 0012300001"));
        tick();
        EXPECT_EQ(count(debugText(), "late answer to an earlier command, dropped: r 0\n"), 2);
        EXPECT_EQ(serial(), QStringLiteral("002910000001"));
        EXPECT_EQ(front->unitSerialNumber(), 1);
        expectCommand("c 254");
        ASSERT_TRUE(answer("r 0 F0FF"));
        tick();
        EXPECT_EQ(front->unitFeaturePackage(), 0xF0FF);
    }
}

// A unit that slept through the wake-up and the first retry answers only the
// second: two connect answers are owed that will never come. Its serial
// answer is still taken at once.
TEST_F(SessionMendsTest, SerialAnswerIsTakenThoughEarlierConnectCommandsWentUnanswered) {
    makeSession(true);
    wakeUnit();
    retry();
    retry();
    ASSERT_TRUE(answer("r 0"));
    tick();
    expectCommand("c 34");
    ASSERT_TRUE(answer("r 0 0012300001"));
    tick();
    EXPECT_EQ(conn().state(), Conn::Busy); // read-all goes on
    EXPECT_EQ(serial(), QStringLiteral("002910000001"));
    EXPECT_EQ(debugText().find("dropped"), std::string::npos);
}

// A connection that timed out with a command out: the slow unit's answer to
// it arrives on the next attempt, where it is the first line and so the
// connect answer; the answer to that attempt's own connect command, coming
// after it, is not taken for the serial number.
TEST_F(SessionMendsTest, LateAnswerFromAConnectionThatTimedOutDoesNotSpoilTheNext) {
    bringToReady();
    session->identification().featurePackRead();
    expectCommand("c 254");
    for (int t = 0; t < 46 && conn().state() == Conn::Busy; ++t) {
        tick();
    }
    ASSERT_NE(debugText().find("===== TIMEOUT!"), std::string::npos);
    expectCommand("c 9");            // Start is down: the next attempt
    ASSERT_TRUE(answer("r 0 F0FF")); // the late answer to "c 254"
    tick();
    expectCommand("c 34");
    ASSERT_TRUE(answer("r 0")); // the answer to "c 9"
    tick();
    EXPECT_EQ(conn().state(), Conn::Connecting);
    EXPECT_EQ(conn().outstanding().function, FnSerialNumber);
    EXPECT_NE(front->statusColour(), StatusColour::Red);
    ASSERT_TRUE(answer("r 0 0012300001"));
    tick();
    EXPECT_EQ(serial(), QStringLiteral("002910000001"));
    EXPECT_NE(conn().state(), Conn::Connecting);
}

// ------------------------------------------------------------------ identification that is no serial number

TEST_F(SessionMendsTest, SerialAnswerWithoutSerialNumberFailsAndTheAttemptIsRepeated) {
    int notIdentified = 0;
    QObject::connect(&session->identification(), &CIdentificationGroup::notIdentified, [&] { ++notIdentified; });
    session->model().set(0, std::string("002910000001"), model::Origin::Unit); // the unit identified before
    startLowBaud();
    ASSERT_TRUE(answer("r 0"));
    tick();
    expectCommand("c 34");
    ASSERT_TRUE(answer("r 0"));
    tick();
    EXPECT_EQ(notIdentified, 1);
    EXPECT_NE(debugText().find("not a serial number: r 0\n"), std::string::npos);
    EXPECT_EQ(front->statusText(), QStringLiteral("Unit not identified: its answer is not a serial number"));
    EXPECT_EQ(front->statusColour(), StatusColour::Red);
    // Not identified: nothing shows the unit before, nothing is read.
    EXPECT_TRUE(session->identity().serial.isEmpty());
    EXPECT_EQ(front->unitSerialNumber(), 0);
    EXPECT_EQ(conn().state(), Conn::Connecting);
    EXPECT_EQ(conn().outstanding().function, 0);
    EXPECT_EQ(conn().readAllStep(), 0);
    EXPECT_EQ(sentSinceLastRead(), "");
    // The answer time-out ends the attempt; Start is down: the next one begins.
    for (int t = 0; t < 46 && conn().state() == Conn::Connecting; ++t) {
        tick();
    }
    EXPECT_NE(debugText().find("===== TIMEOUT!"), std::string::npos);
    expectCommand("c 9");
    EXPECT_EQ(front->statusColour(), StatusColour::Red);
}

// Read again while Ready (the unit was identified on this connection), an
// answer that is no serial number changes nothing and is logged.
TEST_F(SessionMendsTest, SerialReadWhileReadyAnsweredWithoutSerialNumberChangesNothing) {
    bringToReady();
    for (const char* line : {"r 0", "r 1", "r 0 F0FF"}) {
        SCOPED_TRACE(line);
        session->identification().serialNumberRead();
        expectCommand("c 34");
        ASSERT_TRUE(answer(line));
        tick();
        EXPECT_EQ(serial(), QStringLiteral("002910000001"));
        EXPECT_NE(debugText().find(std::string("not a serial number: ") + line + "\n"), std::string::npos);
        EXPECT_EQ(conn().state(), Conn::Ready);
        EXPECT_EQ(conn().outstanding().function, 0);
    }
}

// ------------------------------------------------------------------ Start released during an attempt

// Before the unit has answered the connect command, releasing Start ends the
// attempt at once: port closed, Idle, nothing more sent; pressing it again
// starts afresh.
TEST_F(SessionMendsTest, StartReleasedBeforeTheConnectAnswerEndsTheAttemptAtOnce) {
    struct Case {
        const char* name;
        bool lowBaud;
        int ticks;        // after the press (19200-baud mode)
        const char* sent; // by then (the 9600-baud mode's "c 9" is read by startLowBaud)
    } cases[] = {
        {"waking, port not yet open", false, 0, ""},
        {"waking, port open", false, 3, ""},
        {"waking, wake-up under way", false, 8, "  C "},
        {"connecting, no answer yet", false, 13, "  C 3\r\n"},
        {"connecting after a retry", false, 18, "  C 3\r\nC 4\r\n"},
        {"connecting, 9600 baud", true, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        freshSession(!c.lowBaud);
        if (c.lowBaud) {
            startLowBaud();
        } else {
            pressStart();
            for (int t = 0; t < c.ticks; ++t) {
                tick();
                ASSERT_TRUE(waitTaken());
            }
        }
        EXPECT_EQ(unit->readUntil(c.sent), c.sent);
        releaseStart();
        EXPECT_EQ(conn().state(), Conn::Idle);
        EXPECT_TRUE(conn().exchange() == nullptr);
        EXPECT_EQ(front->statusText(), text(TextKey::labelStatus13));
        EXPECT_EQ(front->statusColour(), StatusColour::Window);
        EXPECT_EQ(conn().outstanding().function, 0);
        // Further ticks change nothing.
        for (int t = 0; t < 60; ++t) {
            tick();
        }
        EXPECT_EQ(conn().state(), Conn::Idle);
        EXPECT_EQ(sentSinceLastRead(), "");
        pressStart();
        EXPECT_EQ(conn().state(), c.lowBaud ? Conn::Connecting : Conn::Waking);
    }
}

// Once the unit has answered the connect command, releasing Start tells it to
// leave service mode at once ("c 4"); its next line closes the port. A command
// that was out, and read-all, are given up.
TEST_F(SessionMendsTest, StartReleasedAfterTheConnectAnswerDisconnectsAtOnce) {
    struct Case {
        const char* name;
        std::function<void()> reach;
    } cases[] = {
        {"identification under way",
         [this] {
             startLowBaud();
             ASSERT_TRUE(answer("r 0"));
             tick();
             expectCommand("c 34");
         }},
        {"read-all under way",
         [this] {
             bringToReady();
             conn().readAllClick();
             expectCommand("c 34");
             ASSERT_EQ(conn().readAllStep(), 1);
         }},
        {"a command out",
         [this] {
             bringToReady();
             session->identification().featurePackRead();
             expectCommand("c 254");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        freshSession(false);
        c.reach();
        releaseStart();
        expectCommand("c 4");
        EXPECT_EQ(conn().state(), Conn::Closing);
        EXPECT_EQ(conn().outstanding().function, FnDisconnect);
        EXPECT_EQ(conn().readAllStep(), 0);
        EXPECT_EQ(front->statusText(), text(TextKey::labelStatus3));
        const QString serialBefore = serial();
        ASSERT_TRUE(answer("r 0 0012300009")); // the answer to the command that was out
        tick();
        EXPECT_EQ(conn().state(), Conn::Idle);
        EXPECT_TRUE(conn().exchange() == nullptr);
        EXPECT_FALSE(front->startDown());
        EXPECT_EQ(front->statusText(), text(TextKey::labelStatus13));
        EXPECT_EQ(serial(), serialBefore);
        EXPECT_EQ(sentSinceLastRead(), "");
    }
}

// Pressed again while the disconnect answer is awaited, Start is not left
// down over an Idle session: the answer ends the connection and a new one
// begins.
TEST_F(SessionMendsTest, StartPressedAgainWhileDisconnectingConnectsAgain) {
    bringToReady();
    releaseStart();
    expectCommand("c 4");
    pressStart();
    EXPECT_EQ(conn().state(), Conn::Closing);
    ASSERT_TRUE(answer("r 0"));
    tick();
    expectCommand("c 9");
    EXPECT_EQ(conn().state(), Conn::Connecting);
    EXPECT_TRUE(front->startDown());
    EXPECT_NE(debugText().find("===== PORT closed!"), std::string::npos);
}

// ------------------------------------------------------------------ a unit that never ends its line

// Once the answer buffer is full, what arrives is logged one line per
// buffer-full: at most 1.2 bytes of log per byte received (a line of 200
// bytes and its head of at most 40), where each byte used to log the whole
// buffer again (about 220 bytes per byte). Every byte stays in the log, in
// the order received. (The log sink gets every line the log file gets.)
TEST_F(SessionMendsTest, BabblingUnitIsLoggedOncePerBufferFull) {
    bringToReady();
    session->identification().featurePackRead();
    expectCommand("c 254");
    auto sendAll = [&](const std::string& bytes) {
        const std::size_t before = conn().exchange()->ReceivedCount();
        unit->send(bytes);
        ASSERT_TRUE(waitReceived(before + bytes.size()));
    };
    sendAll(std::string(200, '#')); // fills the answer buffer
    tick();
    ASSERT_EQ(conn().answerLength(), 200);

    std::string babble;
    for (int i = 0; babble.size() < 4050; ++i) {
        babble += std::to_string(i) + ",";
    }
    babble.resize(4050);
    const std::size_t before = debug.size();
    sendAll(babble.substr(0, 4000));
    tick();
    const std::size_t grown = debug.size() - before;
    EXPECT_LE(static_cast<double>(grown) / 4000.0, 1.2) << grown;
    // The rest comes in a later tick and is in the log by the tick's end.
    sendAll(babble.substr(4000));
    tick();
    EXPECT_EQ(conn().answerLength(), 200);
    EXPECT_EQ(conn().state(), Conn::Busy);

    const std::string log = debugText();
    std::string logged;
    int lines = 0;
    const std::string mark = " not stored):";
    for (std::size_t at = log.find(mark); at != std::string::npos; at = log.find(mark, at + 1)) {
        const std::size_t from = at + mark.size();
        logged += log.substr(from, log.find('\n', from) - from);
        ++lines;
    }
    EXPECT_EQ(logged, babble);
    EXPECT_EQ(lines, 21); // 20 buffer-fulls and the rest
    EXPECT_NE(log.find("<(+200 not stored):"), std::string::npos);
    EXPECT_NE(log.find("<(+50 not stored):"), std::string::npos);

    // The answer time-out empties the buffer as before.
    for (int t = 0; t < 46 && conn().state() == Conn::Busy; ++t) {
        tick();
    }
    EXPECT_EQ(conn().answerLength(), 0);
}
