// Read-all and write-all of a whole unit against quillon-sim, with the real
// 100 ms timer, in both views.
#include "SimFixture.h"

#include "devsim/quillon_sim.h"

#include <QApplication>
#include <QDir>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// The commands of a read-all after the connect answer, in the order of the
// read-all table, for a unit that has every group.
const Lines kReadAll = {
    "c 34",    // serial number
    "c 254",   // feature package
    "c 1b",    // firmware
    "c 67 34", // AC
    "c 32",    // PARK
    "c 128",   // SARI
    "c 6a",    // alarm number
    "c 67 0",  // PIN
    "c 67 33", // audio volumes
    "c 67 2b", // range alarm
    "c 67 3a", // options word
    "c 67 35", // off-hook mode
    "c 67 27", // shock and man-down ...
    "c 67 29", // ... pre-alarm and horizontal position
    "c 7a 0",  // busy numbers 1 to 4 ...
    "c 7a 1",  //
    "c 7a 2",  //
    "c 7a 3",  //
    "c 67 38", // ... confirmation and busy timer
    "c 67 2a", // alarm protocol ...
    "c 67 2c", // ... DTMF settings
    "c 67 43", // speech phrase
    "c 67 28", // dial pause
    "c 67 39", // ring type and group ring
    "c 123 1", // battery
};

Lines without(Lines lines, std::initializer_list<const char*> drop) {
    for (const char* d : drop)
        lines.erase(std::remove(lines.begin(), lines.end(), std::string(d)), lines.end());
    return lines;
}

class E2EUnit : public SimFixture<> {
protected:

    devsim::QuillonSim& startSim(devsim::SimOptions options = {}) {
        sims.push_back(std::make_unique<devsim::QuillonSim>(options));
        EXPECT_TRUE(sims.back()->start()) << sims.back()->lastError();
        return *sims.back();
    }
    devsim::QuillonSim& sim() { return *sims.back(); }

    void makeForm(bool full) {
        form = std::make_unique<TFormMain>(full ? QStringList{QStringLiteral("ADVANCED")} : QStringList{});
        form->portChosen = true;
        form->ui.ComboBoxComPort->setEnabled(true);
        form->ui.SpeedButtonStart->setEnabled(true);
        // The technician confirms every factory reset (no modal dialog in tests).
        form->confirmReset = [](const TResetQuestion&) { return true; };
    }
    void usePort(const devsim::QuillonSim& s) {
        form->ui.ComboBoxComPort->setEditText(QString::fromStdString(s.portPath()));
    }

    bool idleReady() const {
        return form->connection->state() == Conn::Ready && form->connection->outstanding().function == 0 &&
               form->connection->readAllStep() == 0 && form->connection->writeAllStepsLeft() == 0 &&
               !form->connection->groupReading() && !form->connection->groupWriting();
    }
    // Presses Start and waits until read-all has ended (nothing outstanding).
    void connectAndReadAll() {
        form->ui.SpeedButtonStart->click();
        ASSERT_TRUE(runEventsUntil([&] { return form->connection->readAllStep() > 0; }))
            << debugText();
        ASSERT_TRUE(runEventsUntil([&] { return idleReady(); })) << debugText();
    }
    void disconnect() {
        form->ui.SpeedButtonStart->click();
        ASSERT_TRUE(runEventsUntil([&] { return form->connection->state() == Conn::Idle; }))
            << debugText();
    }
    // The unit's received lines from the first one equal to `from` on
    // (from the index `skip` on).
    Lines linesFrom(const std::string& from, std::size_t skip = 0) {
        const Lines all = sim().receivedLines();
        const auto it =
            std::find(all.begin() + static_cast<long>(std::min(skip, all.size())), all.end(), from);
        return Lines(it, all.end());
    }
    void expectReadyAndLime() {
        EXPECT_EQ(form->ui.EditStatusBar->text(), form->text(TextKey::labelStatus14));
        EXPECT_EQ(form->statusColour(), StatusColour::Lime);
    }
    std::string debugText() const { return form->ui.RichEditDebug->toPlainText().toStdString(); }

};

// Both views.
class ReadAllE2E : public E2EUnit, public ::testing::WithParamInterface<bool> {
protected:
    bool fullView() const { return GetParam(); }
};
INSTANTIATE_TEST_SUITE_P(Views, ReadAllE2E, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Full" : "Lumo"; });

// The full view only.
class FullViewE2E : public E2EUnit {};

} // namespace

TEST_P(ReadAllE2E, StartReadsEveryGroupInTheTableOrder) {
    startSim();
    makeForm(fullView());
    usePort(sim());
    connectAndReadAll();

    EXPECT_EQ(linesFrom("c 34"), kReadAll);
    expectReadyAndLime();
    // The service functions of the run are shown in the view's controls.
    auto& ui = form->ui;
    if (fullView()) {
        EXPECT_EQ(ui.EditFirmware->text(), QStringLiteral("F6.04.17"));
        EXPECT_EQ(ui.EditPhrase->text(), QStringLiteral("2"));
        EXPECT_EQ(ui.EditBattery->text(), QStringLiteral("1004 87")); // 4100 mV
        EXPECT_EQ(ui.LabelBatteryLevel->text(), form->text(TextKey::labelStatus22));
        EXPECT_FALSE(ui.ButtonPhrase_W->isEnabled());
    } else {
        EXPECT_EQ(ui.EditFirmwareLumo->text(), QStringLiteral("F6.04.17"));
        EXPECT_EQ(ui.EditPhraseLumo->text(), form->text(TextKey::labelSprache2));
        EXPECT_EQ(ui.EditBatteryLumo->text(), QStringLiteral("1004 87"));
    }
    EXPECT_TRUE(ui.RichEditManualAnswer->toPlainText().contains(QStringLiteral(" [fnr:19,wnr:0]")));
}

// A unit without speech phrases, shock sensor and ring settings: each
// refusal goes on with the next group, and read-all reaches the battery.
TEST_P(ReadAllE2E, RefusedGroupsAreSteppedOver) {
    devsim::SimOptions options;
    options.lacksSpeechPhrase = true;
    options.lacksShockSensor = true;
    options.lacksRing = true;
    startSim(options);
    makeForm(fullView());
    usePort(sim());
    connectAndReadAll();

    // The shock refusal goes straight on to the busy numbers, the phrase
    // refusal to the dial pause, the ring refusal to the battery.
    EXPECT_EQ(linesFrom("c 34"), without(kReadAll, {"c 67 29"}));
    expectReadyAndLime();
    auto& ui = form->ui;
    EXPECT_FALSE((fullView() ? ui.EditPhrase : ui.EditPhraseLumo)->isEnabled());
    EXPECT_FALSE(ui.CheckBoxQuickAlarm->isEnabled());
}

// Full view only: write-all is offered there.
// Write-all writes exactly the groups whose values were edited, then the busy
// numbers when their button is enabled.
TEST_F(FullViewE2E, WriteAllWritesOnlyWhatWasEdited) {
    startSim();
    makeForm(true);
    usePort(sim());
    connectAndReadAll();
    auto& ui = form->ui;

    // Runs write-all; the lines the unit received, with the busy-numbers
    // write (four records, then confirmation and timer) checked and cut off
    // when its button was enabled.
    auto writeAll = [&]() -> Lines {
        const std::size_t before = sim().receivedLines().size();
        const bool busyEnabled = ui.ButtonBusyNo_W->isEnabled();
        ui.ButtonAll_W->click();
        EXPECT_TRUE(runEventsUntil([&] { return idleReady(); })) << debugText();
        Lines written = sim().receivedLines();
        written.erase(written.begin(), written.begin() + static_cast<long>(before));
        if (busyEnabled) {
            EXPECT_GE(written.size(), 5u) << ::testing::PrintToString(written);
            if (written.size() < 5)
                return written;
            const Lines busy(written.end() - 5, written.end());
            for (int k = 0; k < 4; ++k)
                EXPECT_TRUE(busy[static_cast<std::size_t>(k)].starts_with("c 79 " + std::to_string(k)))
                    << busy[static_cast<std::size_t>(k)];
            EXPECT_TRUE(busy[4].starts_with("c 66 38 ")) << busy[4];
            written.erase(written.end() - 5, written.end());
        }
        return written;
    };

    // Nothing edited: at most the busy numbers.
    EXPECT_EQ(writeAll(), Lines{});

    ui.EditPin->setText(QStringLiteral("1234"));
    ASSERT_TRUE(ui.ButtonPin_W->isEnabled());
    EXPECT_EQ(writeAll(), Lines{"c 66 0 1234 ffff"});
    EXPECT_EQ(sim().values().registers.at(0x00), (devsim::RegisterWords{0x1234, 0xffff}));
    expectReadyAndLime();

    ui.EditPhrase->setText(QStringLiteral("5"));
    ASSERT_TRUE(ui.ButtonPhrase_W->isEnabled());
    EXPECT_EQ(writeAll(), Lines{"c 66 43 0004 0000"});
    EXPECT_EQ(sim().values().registers.at(0x43), (devsim::RegisterWords{0x0004, 0x0000}));
    EXPECT_EQ(ui.EditPhrase->text(), QStringLiteral("5"));
    EXPECT_FALSE(ui.ButtonPhrase_W->isEnabled());
}

TEST_P(ReadAllE2E, FactoryResetIdentifiesTheUnitAgain) {
    devsim::SimOptions options;
    options.values.registers[0x00] = {0x4711, 0xffff}; // a PIN that the reset takes back
    options.silentAfterReset = 1;                      // the unit restarts: the reset time-out asks again
    startSim(options);
    makeForm(fullView());
    usePort(sim());
    connectAndReadAll();
    const std::size_t before = sim().receivedLines().size();
    auto& ui = form->ui;
    QLineEdit* serial = fullView() ? ui.EditSerialNumber : ui.EditSerialNumberLumo;
    const QString shown = serial->text();
    ASSERT_FALSE(shown.isEmpty());

    (fullView() ? ui.ButtonTagFactoryResParam : ui.ButtonTAGFactoryCompleteResLumo)->click();
    EXPECT_TRUE(serial->text().isEmpty()); // the view was set up first
    ASSERT_TRUE(runEventsUntil([&] { return serial->text() == shown && idleReady(); })) << debugText();

    const Lines after = linesFrom(fullView() ? "c 126 d 1 0" : "c 126 d 2 0", before);
    ASSERT_GE(after.size(), 2u);
    EXPECT_EQ(after[1], "c 34");
    EXPECT_EQ(sim().values().registers.at(0x00), (devsim::RegisterWords{0x0000, 0xffff}));
}

// Full view: the temperature (read by its button only) shows whether the
// view was set up again.
TEST_F(FullViewE2E, AnotherUnitNextGetsTheViewSetUpAfresh) {
    devsim::SimOptions first;
    first.lacksSpeechPhrase = true;
    startSim(first);
    makeForm(true);
    usePort(sim());
    connectAndReadAll();
    auto& ui = form->ui;
    const QString firstTitle = form->windowTitle();
    EXPECT_FALSE(ui.EditPhrase->isEnabled());
    ui.ButtonTemperature_R->click();
    ASSERT_TRUE(runEventsUntil([&] { return !ui.EditTemperature->text().isEmpty() && idleReady(); }));
    EXPECT_EQ(ui.EditTemperature->text(), QStringLiteral(" 24"));
    disconnect();

    devsim::SimOptions second;
    second.psn = 0x54321;
    startSim(second);
    usePort(sim());
    connectAndReadAll();

    EXPECT_EQ(linesFrom("c 34"), kReadAll);
    EXPECT_NE(form->windowTitle(), firstTitle);
    EXPECT_TRUE(form->windowTitle().endsWith(QString::number(0x54321)));
    EXPECT_TRUE(ui.EditTemperature->text().isEmpty());
    // The phrase controls that the first unit's refusal disabled work again.
    EXPECT_TRUE(ui.EditPhrase->isEnabled());
    EXPECT_EQ(ui.EditPhrase->text(), QStringLiteral("2"));
    expectReadyAndLime();
}

// A unit that holds options the window's rules make exclude each other
// (personal alarm and confirmation): read-all shows both as the unit holds
// them and enables no write, so write-all after another edit leaves the
// options word alone.
TEST_F(FullViewE2E, ReadingNeverChangesWhatTheUnitHolds) {
    devsim::SimOptions options;
    options.values.registers[0x3a] = {0x0292, 0x0000}; // personal alarm (bit 9) among others
    options.values.registers[0x38] = {0x0001, 0x0004}; // confirmation on, timer 45
    startSim(options);
    makeForm(true);
    usePort(sim());
    connectAndReadAll();
    auto& ui = form->ui;
    EXPECT_TRUE(ui.CheckBoxPersonalAlarmQL->isChecked());
    EXPECT_TRUE(ui.CheckBoxConfirmation->isChecked());
    EXPECT_FALSE(ui.ButtonOptionsBronda_W->isEnabled());

    const std::size_t before = sim().receivedLines().size();
    ui.EditPin->setText(QStringLiteral("1234"));
    ui.ButtonAll_W->click();
    ASSERT_TRUE(runEventsUntil([&] { return idleReady(); })) << debugText();
    Lines written = sim().receivedLines();
    written.erase(written.begin(), written.begin() + static_cast<long>(before));
    EXPECT_EQ(written, Lines{"c 66 0 1234 ffff"});
    EXPECT_EQ(sim().values().registers.at(0x3a), (devsim::RegisterWords{0x0292, 0x0000}));

    // The technician's own click still applies the rule.
    ui.CheckBoxConfirmation->setChecked(false);
    ui.CheckBoxConfirmation->setChecked(true);
    EXPECT_FALSE(ui.CheckBoxPersonalAlarmQL->isChecked());
}
