// Shared fixture of the connection tests: an offscreen window with instant
// blocking waits, a language file with a distinct text per key, and a
// scripted unit on the master side of a real pseudo-terminal pair whose slave
// the real transfer engine opens.
#pragma once

#include "app/UnitMain.h"
#include "connection/Connection.h"
#include "transport/platform/Sleeper.h"

#include <QString>
#include <QTemporaryDir>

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
    // Everything that arrives within ms (returns early once `until` is seen).
    std::string read(int ms, const std::string& until = {});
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
    bool waitReceived(std::size_t n, int ms = 2000);
    // The unit answers a line (CR LF added); returns once all bytes arrived.
    bool answer(const std::string& line);
    // The unit receives exactly this command line (CR LF added) within 2 s.
    void expectCommand(const std::string& line);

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

// Runs the event loop until pred holds or ms pass; returns pred().
bool runEventsUntil(const std::function<bool()>& pred, int ms);
// Writes a language file with a distinct text per key ("S<n>" for labelStatus<n>; the
// test loop's captions, the phrase hint and the package list's two texts too).
void writeTestLanguages(const QString& path);
