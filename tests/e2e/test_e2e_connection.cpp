// The program's connection against the simulated unit, with the real 100 ms
// timer and real pauses.
#include "SimFixture.h"

#include "connection/FunctionIds.h"
#include "devsim/quillon_sim.h"
#include "transport/Exchange.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace {

class E2ETest : public SimFixture<> {
protected:

    void startSim(devsim::SimOptions options = {}) {
        sim = std::make_unique<devsim::QuillonSim>(options);
        ASSERT_TRUE(sim->start()) << sim->lastError();
    }
    void makeForm(const QString& port) {
        form = std::make_unique<TFormMain>(QStringList{});
        form->portChosen = true;
        form->ui.ComboBoxComPort->setEnabled(true);
        form->ui.ComboBoxComPort->setEditText(port);
        form->ui.SpeedButtonStart->setEnabled(true);
    }
    const QString& text(TextKey k) const { return form->text(k); }
    std::string debugText() const { return form->ui.RichEditDebug->toPlainText().toStdString(); }
    int linesStartingWith(const std::string& prefix) const {
        const auto lines = sim->receivedLines();
        return static_cast<int>(std::count_if(lines.begin(), lines.end(),
                                              [&](const std::string& l) { return l.starts_with(prefix); }));
    }
    static bool received(const devsim::QuillonSim& unit, const std::string& line) {
        const auto lines = unit.receivedLines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    // A unit that answers the first "c 9" with "= ?", a connect answer the
    // program does not know: it pauses 2 s, then sends "c 3".
    void startPuzzledUnitAt9600() {
        devsim::SimOptions options;
        options.queryRepeats = {{"c 9", 1}};
        startSim(options);
        makeForm(QString::fromStdString(sim->portPath()));
        form->highBaud = false;
    }
    bool pausedAfterConnectAnswer() const {
        return form->ui.EditStatusBar->text() == text(TextKey::labelStatus11) && form->connection->asleep();
    }

};

} // namespace

TEST_F(E2ETest, StartIdentifiesTheUnitAndReleaseDisconnects) {
    devsim::SimOptions options;
    options.emc = 0x00123;
    options.psn = 0x12345;
    options.featurePackage = 0xF0FF;
    startSim(options);
    makeForm(QString::fromStdString(sim->portPath()));

    form->ui.SpeedButtonStart->click();
    ASSERT_TRUE(runEventsUntil(
        [&] {
            return form->connection->state() == Conn::Ready &&
                   form->connection->outstanding().function == 0 && form->connection->readAllStep() == 0;
        }))
        << debugText();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Title        TAG   74565"));
    EXPECT_EQ(form->ui.EditSerialNumberLumo->text(), QStringLiteral("002910074565"));
    EXPECT_EQ(form->ui.EditIPEICsLumo->text().size(), 1);
    EXPECT_EQ(form->ui.EditFPLumo->text(), QStringLiteral("BASIC"));
    EXPECT_EQ(form->ui.EditStatusBar->text(), text(TextKey::labelStatus14));
    EXPECT_EQ(form->statusColour(), StatusColour::Lime);
    EXPECT_TRUE(sim->waitForLine("c 34", 0));
    EXPECT_TRUE(sim->waitForLine("c 254", 0));

    form->ui.SpeedButtonStart->click(); // released
    EXPECT_EQ(form->connection->state(), Conn::Closing);
    ASSERT_TRUE(runEventsUntil([&] { return form->connection->state() == Conn::Idle; })) << debugText();
    EXPECT_TRUE(sim->waitForLine("c 4", 0));
    EXPECT_TRUE(form->connection->exchange() == nullptr);
    EXPECT_EQ(form->ui.EditStatusBar->text(), text(TextKey::labelStatus13));
}

TEST_F(E2ETest, SilentUnitTimesOutAndIsTriedAgain) {
    devsim::SimOptions options;
    options.silent = true;
    startSim(options);
    makeForm(QString::fromStdString(sim->portPath()));

    form->ui.SpeedButtonStart->click();
    ASSERT_TRUE(runEventsUntil([&] { return linesStartingWith("C 4") == 3; })) << debugText();
    ASSERT_TRUE(
        runEventsUntil([&] { return form->ui.EditStatusBar->text() == text(TextKey::labelStatus18); }));
    ASSERT_TRUE(
        runEventsUntil([&] { return debugText().find("===== TIMEOUT!") != std::string::npos; }));
    // A new attempt begins at once while Start is down: the port is opened
    // again and a second wake-up reaches the unit.
    EXPECT_TRUE(form->ui.SpeedButtonStart->isChecked());
    EXPECT_EQ(form->statusColour(), StatusColour::Red);
    ASSERT_TRUE(runEventsUntil([&] { return form->connection->exchange() != nullptr; }));
    EXPECT_TRUE(runEventsUntil([&] { return form->connection->state() == Conn::Connecting; }));
}

TEST_F(E2ETest, PortThatCannotBeOpenedIsShownAtOnce) {
    makeForm(dir.filePath(QStringLiteral("ttyMissing")));
    form->ui.SpeedButtonStart->click();
    ASSERT_TRUE(runEventsUntil([&] { return form->statusColour() == StatusColour::Red; }));
    // Reported from the engine's status, not by a time-out of the wake-up.
    EXPECT_EQ(debugText().find("TIMEOUT"), std::string::npos);
    EXPECT_TRUE(form->ui.EditStatusBar->text().startsWith(QStringLiteral("Com_Open_Error")));
    EXPECT_EQ(form->connection->state(), Conn::Idle);
    EXPECT_FALSE(form->ui.SpeedButtonStart->isChecked());
    // Nothing is tried again by itself.
    runEventsFor(500);
    EXPECT_TRUE(form->connection->exchange() == nullptr);
}

// While one window's controller pauses (2 s after the unknown connect
// answer), the event loop goes on: a second window connects its own unit in
// that time, and a timer's beats keep coming. A blocking wait would have
// held both back for the whole 2 s.
TEST_F(E2ETest, PauseOfOneConnectionLeavesTheOthersRunning) {
    startPuzzledUnitAt9600();
    devsim::QuillonSim otherUnit;
    ASSERT_TRUE(otherUnit.start()) << otherUnit.lastError();
    TFormMain other(QStringList{});
    other.portChosen = true;
    other.highBaud = false;
    other.ui.ComboBoxComPort->setEnabled(true);
    other.ui.ComboBoxComPort->setEditText(QString::fromStdString(otherUnit.portPath()));
    other.ui.SpeedButtonStart->setEnabled(true);

    QElapsedTimer clock;
    clock.start();
    std::vector<qint64> beats;
    QTimer beat;
    QObject::connect(&beat, &QTimer::timeout, [&] { beats.push_back(clock.elapsed()); });
    beat.start(50);

    form->ui.SpeedButtonStart->click();
    ASSERT_TRUE(runEventsUntil([&] { return pausedAfterConnectAnswer(); })) << debugText();
    const qint64 pauseFrom = clock.elapsed();
    other.ui.SpeedButtonStart->click();
    // The other unit gets its connect command and, once it has answered, the
    // serial read, while the first is still waiting for its "c 3".
    ASSERT_TRUE(runEventsUntil([&] { return received(otherUnit, "c 34"); }));
    EXPECT_TRUE(form->connection->asleep());
    EXPECT_FALSE(received(*sim, "c 3"));
    EXPECT_EQ(other.connection->state(), Conn::Connecting);

    ASSERT_TRUE(runEventsUntil([&] { return received(*sim, "c 3"); })) << debugText();
    const qint64 pauseTo = clock.elapsed();
    EXPECT_GE(pauseTo - pauseFrom, 1500); // the pause is not cut short
    qint64 longestGap = 0;
    for (std::size_t i = 1; i < beats.size(); ++i) {
        if (beats[i] > pauseFrom && beats[i - 1] < pauseTo)
            longestGap = std::max(longestGap, beats[i] - beats[i - 1]);
    }
    EXPECT_LT(longestGap, 1000);
    // After the pause the first connection goes on as before.
    EXPECT_TRUE(runEventsUntil([&] { return received(*sim, "c 34"); })) << debugText();
    other.connection->closeConnection();
}

// Start released during the pause: the release waits for the pause, whose
// "c 3" goes out first, as a click made during a blocking wait was handled
// after it; then the attempt ends.
TEST_F(E2ETest, StartReleasedDuringAPauseTakesEffectAfterIt) {
    startPuzzledUnitAt9600();
    form->ui.SpeedButtonStart->click();
    // The port is open and the pause before "c 9" runs: the attempt is
    // under way for whoever looks.
    EXPECT_TRUE(form->connection->asleep());
    EXPECT_EQ(form->connection->state(), Conn::Connecting);
    ASSERT_TRUE(runEventsUntil([&] { return pausedAfterConnectAnswer(); })) << debugText();
    const std::size_t logBefore = debugText().size();

    form->ui.SpeedButtonStart->click(); // released
    EXPECT_EQ(form->connection->state(), Conn::Connecting);
    EXPECT_TRUE(form->connection->exchange() != nullptr);
    runEventsFor(300);
    EXPECT_EQ(debugText().size(), logBefore); // asleep: nothing sent, nothing logged

    ASSERT_TRUE(runEventsUntil([&] { return form->connection->state() == Conn::Idle; })) << debugText();
    const std::string log = debugText().substr(logBefore);
    const std::size_t sentAgain = log.find(std::string(conn::cmd::ConnectAgain));
    ASSERT_NE(sentAgain, std::string::npos) << log;
    EXPECT_NE(log.find("PORT closed", sentAgain), std::string::npos) << log;
    EXPECT_TRUE(form->connection->exchange() == nullptr);
    EXPECT_FALSE(form->ui.SpeedButtonStart->isChecked());
    EXPECT_EQ(form->ui.EditStatusBar->text(), text(TextKey::labelStatus13));
}

// Closing the window while connected: the unit's answer to the disconnect
// request ends the wait (long before its 5 s), and although Start is still
// down nothing connects again.
TEST_F(E2ETest, ClosingWaitsForTheDisconnectAnswerOnly) {
    startSim();
    makeForm(QString::fromStdString(sim->portPath()));
    form->ui.SpeedButtonStart->click();
    ASSERT_TRUE(runEventsUntil([&] {
        return form->connection->state() == Conn::Ready && form->connection->readAllStep() == 0;
    })) << debugText();
    const int wakeUps = linesStartingWith("C 3");

    QElapsedTimer clock;
    clock.start();
    form->connection->windowClosing();
    EXPECT_LT(clock.elapsed(), 4000);
    EXPECT_TRUE(received(*sim, "c 4"));
    EXPECT_EQ(form->connection->state(), Conn::Idle);
    EXPECT_TRUE(form->ui.SpeedButtonStart->isChecked());
    runEventsFor(1500); // a new attempt would have woken the unit by now
    EXPECT_TRUE(form->connection->exchange() == nullptr);
    EXPECT_EQ(linesStartingWith("C 3"), wakeUps);
}
