// Shared fixture of the connection tests: an offscreen window with instant
// blocking waits, a language file with a distinct text per key, and a
// scripted unit on the master side of a real pseudo-terminal pair whose slave
// the real transfer engine opens.
#pragma once

#include "TestWait.h"
#include "app/UnitMain.h"
#include "connection/Connection.h"
#include "transport/platform/Sleeper.h"

#include <QString>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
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

class ConnTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Builds the window (after writing the language file).
    void makeForm(const QStringList& args = {});
    CConnection& conn() { return (*form->connection); }
    const QString& text(TextKey k) const { return form->text(k); }

    void tick() { form->TimerTickTimer(); }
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

    // Start pressed in the 9600-baud mode: Connecting, "c 9" sent.
    void startLowBaud();
    // Connect, identify (serial 0012300001, package F0FF) and read the
    // firmware until the connection is Ready with nothing outstanding.
    void bringToReady();

    std::string debugText() const;
    std::string manualText() const;

    QTemporaryDir dir;
    QString previousDir;
    platform::InstantSleeper sleeper;
    std::unique_ptr<TFormMain> form;
    std::unique_ptr<ScriptedUnit> unit;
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
