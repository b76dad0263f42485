// Shared fixture of the connection tests without a window: a scripted unit on
// the master side of a real pseudo-terminal pair whose slave the real
// transfer engine opens, a language file with a distinct text per key, and a
// unit's session on a CHeadlessFront with instant blocking waits. QtCore
// only: a test that uses it proves the controller needs no widget.
//
// The pty far end, the event-loop waits and the test language file are shared
// with the window fixture (ConnFixture.h).
#pragma once

#include "TestWait.h"
#include "app/TextTable.h"
#include "connection/Connection.h"
#include "session/HeadlessFront.h"
#include "session/UnitSession.h"
#include "transport/platform/Sleeper.h"

#include <QCoreApplication>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

// The far end of a pseudo-terminal: what the program sends arrives here and
// what the test writes here reaches the program.
class ScriptedUnit {
public:
    ScriptedUnit();
    ~ScriptedUnit();
    ScriptedUnit(const ScriptedUnit&) = delete;
    ScriptedUnit& operator=(const ScriptedUnit&) = delete;

    const std::string& path() const { return slavePath_; }
    // Everything that arrives until `until` has come (or the wait's limit,
    // testwait::limitMs, has passed).
    std::string readUntil(const std::string& until);
    // Everything that arrives within ms: only for a look that nothing comes
    // where no later event could show it.
    std::string readFor(int ms);
    void send(const std::string& bytes);

private:
    int master_ = -1;
    int slaveKeep_ = -1; // keeps the pty alive between connections
    std::string slavePath_;
};

// A scripted unit and the controller that talks to it: the waits and looks
// at the line that the window fixture and the session fixture share.
class ScriptedLine {
public:
    virtual ~ScriptedLine() = default;

    // Waits until the exchange object holds at least n received bytes.
    bool waitReceived(std::size_t n);
    // Waits until the worker has taken the sequence waiting in the exchange
    // object: the program may place the next one (it drops a sequence while
    // another still waits).
    bool waitTaken();
    // The unit answers a line (CR LF added); returns once all bytes arrived.
    bool answer(const std::string& line);
    // The next bytes the unit receives are exactly this command line (CR LF
    // added).
    void expectCommand(const std::string& line);
    // What the program sent since the unit last read; "" when nothing. With
    // a connection open, once the worker has taken what waits in the
    // exchange object, a marker line is placed there and read back: whatever
    // the program sent comes before it, so no time has to pass. (The program
    // places its commands while a click or a tick runs.) Without a
    // connection nothing can be sent any more; the unit looks briefly for
    // bytes sent before the port closed.
    std::string sentSinceLastRead();
    // After the connect command: the unit answers it, identifies itself
    // (serial number 0012300001, package F0FF, firmware F6.04.17) and refuses
    // the next group of read-all, which ends it: Ready, nothing outstanding.
    void answerUntilReady();

    std::unique_ptr<ScriptedUnit> unit;

protected:
    // The controller on the line; nullptr when there is none (yet).
    virtual CConnection* lineConnection() const = 0;
};

// Makes sure a QCoreApplication exists. A binary that also runs window tests
// makes a QApplication before (the window fixture does), which serves here too.
QCoreApplication& ensureCoreApplication();

// A unit's session without a window on a scripted unit, as ConnTest has the
// window: Start is the front's flag, the status the front's text and colour,
// the debug log the front's log sink.
class SessionTest : public ::testing::Test, public ScriptedLine {
protected:
    void SetUp() override;
    void TearDown() override;

    // A new front and session (the former ones closed and gone): the
    // 9600-baud adapter (SetUp's session) or the 19200-baud one with its
    // wake-up, on the given port (by default the scripted unit's).
    void makeSession(bool highBaud = false, const std::optional<QString>& port = std::nullopt);

    CConnection& conn() { return session->connection(); }
    const QString& text(TextKey k) const { return front->text(k); }
    void tick() { conn().timerTick(); }
    void pressStart() { front->setStartDown(true); }
    void releaseStart() { front->setStartDown(false); }

    // Start pressed in the 9600-baud mode: Connecting, "c 9" sent.
    void startLowBaud();
    // Connect, identify (serial 0012300001, package F0FF) and read the
    // firmware until the connection is Ready with nothing outstanding.
    void bringToReady();

    std::string debugText() const { return debug; }

    QTemporaryDir dir;
    QString previousDir;
    platform::InstantSleeper sleeper;
    std::unique_ptr<CHeadlessFront> front;
    std::unique_ptr<CUnitSession> session;
    std::string debug;

private:
    CConnection* lineConnection() const override { return session ? &session->connection() : nullptr; }
};

// Runs the event loop until pred holds; returns pred(). The limit is
// testwait::limitMs(normalMs): only a wait whose event normally takes long
// (a run of several units) names a normalMs above testwait::kLimitMs.
bool runEventsUntil(const std::function<bool()>& pred, int normalMs = testwait::kLimitMs);
// Runs the event loop for ms, whatever happens: only for a look that nothing
// happens where no later event could show it.
void runEventsFor(int ms);
// Runs the event loop until timer has fired n more times; false when it is
// not running or the wait's limit passed. A look that nothing more happens
// while connected: the program does its work on its tick, so n ticks are n
// chances for it, however busy the machine.
bool runTicks(QTimer* timer, int n);
// Writes a language file with a distinct text per key ("S<n>" for labelStatus<n>; the
// test loop's captions, the phrase hint and the package list's two texts too).
void writeTestLanguages(const QString& path);
