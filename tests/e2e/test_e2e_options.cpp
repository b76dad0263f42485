// The options word, the range alarm and the sensor group against the
// simulated unit: read-all shows the unit's values, edits are written and
// read back, and a unit without shock sensor is skipped.
#include "SimFixture.h"

#include "connection/ChainProgress.h"
#include "connection/FunctionIds.h"
#include "connection/ReadAll.h"
#include "devsim/quillon_sim.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>

namespace {

class E2EOptions : public SimFixture<> {
protected:

    // Starts the simulator and the program in the full view, presses Start
    // until the unit is identified, then runs read-all from the range alarm
    // on, as read-all reaches it after the audio register: the chain goes on
    // from the read-all table to its end, stepping over any group the window
    // does not have.
    void connect(devsim::SimOptions options) {
        sim = std::make_unique<devsim::QuillonSim>(options);
        ASSERT_TRUE(sim->start()) << sim->lastError();
        form = std::make_unique<TFormMain>(QStringList{QStringLiteral("ADVANCED")});
        form->portChosen = true;
        form->ui.ComboBoxComPort->setEnabled(true);
        form->ui.ComboBoxComPort->setEditText(QString::fromStdString(sim->portPath()));
        form->ui.SpeedButtonStart->setEnabled(true);
        if (readerAfterSensors)
            form->connection->registerReader(conn::FnBusyNumbers, readerAfterSensors);
        form->ui.SpeedButtonStart->click();
        ASSERT_TRUE(idleAfter("c 34")) << debugText();
        readAllFromRange();
    }
    void readAllFromRange() {
        form->connection->progress().start(CChainProgress::Chain::ReadAll, conn::readAllStepCount());
        form->connection->setReadAllStep(9);
        form->ui.ButtonRangeAl_R->setEnabled(true);
        form->ui.ButtonRangeAl_R->click();
        ASSERT_EQ(form->connection->outstanding().function, conn::FnRangeAlarm);
        ASSERT_TRUE(idleAfter("c 67 27")) << receivedText() << debugText();
    }
    std::string receivedText() const {
        std::string all;
        for (const std::string& l : sim->receivedLines())
            all += l + "\n";
        return all;
    }
    // Waits until a line starting with `command` was received and the program
    // is Ready again with no chain running.
    bool idleAfter(const std::string& command) {
        return runEventsUntil(
            [&] {
                return sim->waitForLine(command, 0) && form->connection->state() == Conn::Ready &&
                       form->connection->outstanding().function == 0 &&
                       form->connection->readAllStep() == 0 && form->connection->writeAllStepsLeft() == 0;
            });
    }
    std::string debugText() const { return form->ui.RichEditDebug->toPlainText().toStdString(); }
    Ui::TFormMain& ui() { return form->ui; }
    int linesStartingWith(const std::string& prefix) const {
        int n = 0;
        for (const std::string& l : sim->receivedLines())
            n += l.starts_with(prefix) ? 1 : 0;
        return n;
    }
    devsim::RegisterWords reg(int r) const { return sim->values().registers.at(r); }

    std::function<void()> readerAfterSensors;
};

} // namespace

TEST_F(E2EOptions, ReadEditWriteAndReadBack) {
    devsim::SimOptions options;
    options.values.registers[0x3a] = {0x0610, 0};      // personal and quick alarm
    options.values.registers[0x27] = {0x0000, 0x005a}; // 180 s
    options.values.registers[0x29] = {0x1f3c,
                                      0x0006}; // pre-alarm 30, horizontal 20, horizontal + accelerometer
    options.values.registers[0x2b] = {0x0078, 0x0020};
    connect(options);

    // Both as the unit holds them: the rule that makes them exclude each
    // other acts on the technician's clicks, not on a unit's answer.
    EXPECT_TRUE(ui().CheckBoxQuickAlarm->isChecked());
    EXPECT_TRUE(ui().CheckBoxPersonalAlarmQL->isChecked());
    EXPECT_EQ(ui().EditRangeAl->text(), QStringLiteral("120"));
    EXPECT_EQ(ui().EditRangeRssi->text(), QStringLiteral("32"));
    EXPECT_FALSE(ui().CheckBoxRangeOff->isChecked());
    EXPECT_EQ(ui().EditShocksSecBronda->text(), QStringLiteral("180"));
    EXPECT_EQ(ui().EditPreAlarm->text(), QStringLiteral("30"));
    EXPECT_TRUE(ui().CheckBoxHorizontal->isChecked());
    EXPECT_TRUE(ui().CheckBoxAccelerometer->isChecked());
    EXPECT_FALSE(ui().CheckBoxShocks2->isChecked());
    for (QPushButton* b : {ui().ButtonOptionsBronda_W, ui().ButtonRangeAl_W, ui().ButtonShocksBronda_W})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();

    // Edit all three groups, then write-all.
    ui().CheckBoxSilentAlarmTarvoSoS->setChecked(true);
    ui().EditRangeAl->setText(QStringLiteral("300")); // held at 255
    ui().EditRangeRssi->setText(QStringLiteral("40"));
    ui().CheckBoxShocks1->setChecked(true);
    ui().EditPreAlarm->setText(QStringLiteral("6"));
    form->connection->writeAllClick();
    ASSERT_TRUE(idleAfter("c 66 29")) << receivedText() << debugText();

    EXPECT_EQ(reg(0x3a), (devsim::RegisterWords{0x4610, 0})); // only the edited bit changed
    EXPECT_EQ(reg(0x2b), (devsim::RegisterWords{0x00ff, 0x0028}));
    EXPECT_EQ(reg(0x27), (devsim::RegisterWords{0x0001, 0x005a}));
    EXPECT_EQ(reg(0x29), (devsim::RegisterWords{0x063c, 0x0008}));
    EXPECT_TRUE(sim->waitForLine("c 66 29  63c 8", 0)); // the blank-padded pre-alarm byte

    // Read back into a cleared window.
    ui().CheckBoxShocks1->setChecked(false);
    ui().CheckBoxSilentAlarmTarvoSoS->setChecked(false);
    ui().EditRangeAl->setText(QStringLiteral("7"));
    readAllFromRange();
    EXPECT_TRUE(ui().CheckBoxSilentAlarmTarvoSoS->isChecked());
    EXPECT_EQ(ui().EditRangeAl->text(), QStringLiteral("255"));
    EXPECT_EQ(ui().EditRangeRssi->text(), QStringLiteral("40"));
    EXPECT_TRUE(ui().CheckBoxShocks1->isChecked());
    EXPECT_EQ(ui().EditPreAlarm->text(), QStringLiteral("6"));
}

TEST_F(E2EOptions, UnitWithoutShockSensorIsSkipped) {
    devsim::SimOptions options;
    options.lacksShockSensor = true;
    // Read-all goes on after the refusal with the busy numbers: a stand-in
    // reader records that it ran.
    bool busyRead = false;
    readerAfterSensors = [&] { busyRead = true; };
    connect(options);
    EXPECT_TRUE(busyRead);
    EXPECT_FALSE(sim->waitForLine("c 67 29", 0));
    EXPECT_FALSE(ui().ButtonShocksBronda_R->isEnabled());
    EXPECT_FALSE(ui().ButtonShocksBronda_W->isEnabled());
    EXPECT_FALSE(form->connection->groupReading());

    // Write-all writes the edited groups and never the sensor group.
    ui().EditRangeAl->setText(QStringLiteral("100"));
    form->connection->writeAllClick();
    ASSERT_TRUE(idleAfter("c 66 2b")) << receivedText() << debugText();
    EXPECT_EQ(reg(0x2b).first, 0x0064);
    EXPECT_EQ(linesStartingWith("c 66 27"), 0);

    // A range value that is no number is refused in the middle of write-all,
    // which goes on with the options word.
    ui().EditRangeAl->setText(QStringLiteral("1x"));
    ui().CheckBoxIndToneOffBronda->setChecked(true);
    form->connection->writeAllClick();
    ASSERT_TRUE(idleAfter("c 66 3a")) << receivedText() << debugText();
    EXPECT_EQ(reg(0x3a).first, 0x0110);
    EXPECT_EQ(linesStartingWith("c 66 2b"), 1);
    EXPECT_EQ(reg(0x2b).first, 0x0064);
    EXPECT_NE(debugText().find("\"1x\""), std::string::npos);
}
