// The program's connection against the simulated unit, with the real 100 ms
// timer and real blocking waits.
#include "SimFixture.h"

#include "connection/FunctionIds.h"
#include "devsim/quillon_sim.h"
#include "transport/Exchange.h"

#include <QApplication>
#include <QDir>

#include <algorithm>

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
