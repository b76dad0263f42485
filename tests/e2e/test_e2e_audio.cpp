// The audio, ring and DTMF protocol groups against the simulated unit: the
// real window objects, read-all and write-all with the real 100 ms timer.
#include "SimFixture.h"

#include "connection/ChainProgress.h"
#include "connection/FunctionIds.h"
#include "connection/ReadAll.h"
#include "devsim/quillon_sim.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QScrollBar>

#include <algorithm>

namespace {

class AudioE2ETest : public SimFixture<> {
protected:

    // The simulated unit, the full view (or the Lumo view), Start pressed until
    // the unit is identified.
    void connectTo(const devsim::SimOptions& options, bool lumoView = false) {
        sim = std::make_unique<devsim::QuillonSim>(options);
        ASSERT_TRUE(sim->start()) << sim->lastError();
        form =
            std::make_unique<TFormMain>(lumoView ? QStringList{} : QStringList{QStringLiteral("ADVANCED")});
        ASSERT_EQ(form->lumoView, lumoView);
        form->portChosen = true;
        form->ui.ComboBoxComPort->setEnabled(true);
        form->ui.ComboBoxComPort->setEditText(QString::fromStdString(sim->portPath()));
        form->ui.SpeedButtonStart->setEnabled(true);
        form->ui.SpeedButtonStart->click();
        waitIdle();
    }
    // Nothing outstanding and no chain running.
    void waitIdle() {
        ASSERT_TRUE(runEventsUntil(
            [&] {
                return form->connection->state() == Conn::Ready &&
                       form->connection->outstanding().function == 0 &&
                       form->connection->readAllStep() == 0 && form->connection->writeAllStepsLeft() == 0 &&
                       !form->connection->groupReading() && !form->connection->groupWriting();
            }))
            << debugText();
    }
    // Read-all from the audio group on, as read-all reaches it after the PIN:
    // the chain then runs from the read-all table to its end (read-all steps
    // over any group the window does not have).
    void readAllFromAudio() {
        form->connection->progress().start(CChainProgress::Chain::ReadAll, conn::readAllStepCount());
        form->connection->setReadAllStep(8);
        form->ui.ButtonLsVol_R->setEnabled(true);
        form->ui.ButtonLsVol_R->click();
        EXPECT_EQ(form->connection->outstanding().function, conn::FnVolumes);
        waitIdle();
    }
    void writeAll() {
        form->connection->writeAllClick();
        waitIdle();
    }
    std::string debugText() const { return form->ui.RichEditDebug->toPlainText().toStdString(); }
    bool received(const std::string& line) const {
        const auto lines = sim->receivedLines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    devsim::RegisterWords reg(int r) const { return sim->values().registers.at(r); }

};

TEST_F(AudioE2ETest, ReadEditWriteAndReadBack) {
    devsim::SimOptions options;
    options.values.registers[0x33] = {0x1a03, 0x0251};
    options.values.registers[0x39] = {0x0001, 0x0002};
    options.values.registers[0x2a] = {0x0001, 0x0036};
    options.values.registers[0x2c] = {0x0a06, 0x0004};
    connectTo(options);
    auto& ui = form->ui;
    readAllFromAudio();

    EXPECT_TRUE(ui.CheckBoxMic->isChecked());
    EXPECT_EQ(ui.EditMic->text(), QStringLiteral("20"));
    EXPECT_EQ(ui.EditLsVol->text(), QStringLiteral("4"));
    EXPECT_EQ(ui.EditBeep->text(), QStringLiteral("2"));
    EXPECT_EQ(ui.EditNiveau->text(), QStringLiteral("5"));
    EXPECT_EQ(ui.EditSigVol->text(), QStringLiteral("2"));
    EXPECT_TRUE(ui.CheckBoxGroupRing->isChecked());
    EXPECT_EQ(ui.ComboBoxRingType->currentIndex(), 2);
    EXPECT_TRUE(ui.CheckBoxTVProtokoll->isChecked());
    EXPECT_EQ(ui.EditTV_BS_Anzahl->text(), QStringLiteral("3"));
    EXPECT_EQ(ui.EditTV_BS_Laenge->text(), QStringLiteral("6"));
    EXPECT_EQ(ui.EditTV_DTMF_On->text(), QStringLiteral("100"));
    EXPECT_EQ(ui.EditTV_DTMF_Off->text(), QStringLiteral(" 60"));
    EXPECT_EQ(ui.EditTV_DTMF_Vol->text(), QStringLiteral("4"));
    for (QWidget* w : {ui.ButtonLsVol_W, ui.ButtonGroupRing_W, ui.ButtonTV_W})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();

    // The technician's edits.
    ui.ScrollBarLSVol->setValue(6);
    ui.CheckBoxMic->setChecked(false);
    ui.ComboBoxRingType->setCurrentIndex(3);
    emit ui.ComboBoxRingType->activated(3);
    ui.CheckBoxGroupRing->setChecked(false);
    ui.ScrollBarTV_BS_Anzahl->setValue(5);
    ui.ScrollBarTV_DTMF_On->setValue(200);
    writeAll();

    EXPECT_TRUE(received("c 66 33 0a06 0251"));
    EXPECT_TRUE(received("c 66 39 0000 0003"));
    EXPECT_TRUE(received("c 66 2a 1 56"));
    EXPECT_TRUE(received("c 66 2c 1406 4"));
    EXPECT_EQ(reg(0x33), (devsim::RegisterWords{0x0a06, 0x0251}));
    EXPECT_EQ(reg(0x39), (devsim::RegisterWords{0x0000, 0x0003}));
    EXPECT_EQ(reg(0x2a), (devsim::RegisterWords{0x0001, 0x0056}));
    EXPECT_EQ(reg(0x2c), (devsim::RegisterWords{0x1406, 0x0004}));

    // Read back over other values on the window.
    ui.ScrollBarLSVol->setValue(0);
    ui.ComboBoxRingType->setCurrentIndex(0);
    ui.ScrollBarTV_DTMF_On->setValue(60);
    ui.ScrollBarTV_BS_Anzahl->setValue(1);
    readAllFromAudio();
    EXPECT_EQ(ui.EditLsVol->text(), QStringLiteral("7"));
    EXPECT_FALSE(ui.CheckBoxMic->isChecked());
    EXPECT_EQ(ui.ComboBoxRingType->currentIndex(), 3);
    EXPECT_FALSE(ui.CheckBoxGroupRing->isChecked());
    EXPECT_EQ(ui.EditTV_BS_Anzahl->text(), QStringLiteral("5"));
    EXPECT_EQ(ui.EditTV_DTMF_On->text(), QStringLiteral("200"));
}

// In the Lumo view: the groups use the same controls and buttons there.
TEST_F(AudioE2ETest, UnitWithoutRingSettingsDisablesTheRingGroupAndReadAllGoesOn) {
    devsim::SimOptions options;
    options.lacksRing = true;
    connectTo(options, true);
    auto& ui = form->ui;
    readAllFromAudio();

    EXPECT_TRUE(received("c 67 39"));
    for (QWidget* w :
         {static_cast<QWidget*>(ui.GroupBoxRing), static_cast<QWidget*>(ui.CheckBoxGroupRing),
          static_cast<QWidget*>(ui.ButtonGroupRing_R), static_cast<QWidget*>(ui.ButtonGroupRing_W)})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    // Read-all ran to its end: nothing stopped it at the ring refusal.
    const QString end = form->findChild<QLabel*>(QStringLiteral("LabelChainProgress"))->text();
    EXPECT_FALSE(end.contains(QStringLiteral("stopped"))) << end.toStdString();
    EXPECT_EQ(ui.EditLsVol->text(), QStringLiteral("4"));

    // Write-all passes the ring group by and writes the others.
    ui.ScrollBarLSVol->setValue(1);
    writeAll();
    EXPECT_TRUE(received("c 66 33 1a01 0251"));
    const auto lines = sim->receivedLines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.starts_with("c 66 39"); }),
              0);
}

} // namespace
