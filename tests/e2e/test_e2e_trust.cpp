// A green status means that everything asked for reached the unit. Against
// the simulated unit: reading never changes what a unit holds (whatever its
// options and sensors), a write counts only once the unit confirmed it, every
// group that was not written is named in red, and a connection that ended
// leaves no write button enabled.
#include "SimFixture.h"

#include "config/ConfigFiles.h"
#include "config/UnitBackups.h"
#include "connection/ChainProgress.h"
#include "connection/FunctionIds.h"
#include "devsim/quillon_sim.h"

#include <QAbstractButton>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The commands that change something on the unit.
bool isWrite(const std::string& line) {
    for (const char* prefix : {"c 66 ", "c 69 ", "c 6e ", "c 79 ", "c 101 ", "c 127 ", "c 253 ", "c 126 "})
        if (line.starts_with(prefix))
            return true;
    return false;
}

template <class Base>
class TrustFixture : public SimFixture<Base> {
public:
    bool idle() const {
        const auto& c = *this->form->connection;
        return c.state() == Conn::Ready && c.readAllStep() == 0 && c.writeAllStepsLeft() == 0 &&
               !c.groupReading() && !c.groupWriting();
    }
    bool waitIdle() {
        return runEventsUntil([&] { return idle(); });
    }
    // Runs the window until the unit received a line starting with prefix
    // and the program is idle again.
    bool idleAfter(const char* prefix) {
        return runEventsUntil([&] { return this->sim->waitForLine(prefix, 0) && idle(); });
    }
    std::string received() const {
        std::string all;
        for (const std::string& l : this->sim->receivedLines())
            all += l + "\n";
        return all;
    }
    std::vector<std::string> writes() const {
        std::vector<std::string> out;
        for (const std::string& l : this->sim->receivedLines())
            if (isWrite(l))
                out.push_back(l);
        return out;
    }
    std::string debugText() const { return this->form->ui.RichEditDebug->toPlainText().toStdString(); }
    QString status() const { return this->form->ui.EditStatusBar->text(); }
    QString chainLabel() { return this->form->template findChild<QLabel*>(QStringLiteral("LabelChainProgress"))->text(); }
    QString group(int id) { return this->form->connection->progress().groupName(id); }

    // Starts the unit (or the first of units) and the window (full view
    // with ADVANCED) and presses Start: the connect answer runs read-all to
    // its end.
    void connectAndReadAll(const devsim::SimOptions& options, bool fullView,
                           std::vector<devsim::SimOptions> units = {}) {
        this->sim = std::make_unique<devsim::QuillonSim>(options, std::move(units));
        ASSERT_TRUE(this->sim->start()) << this->sim->lastError();
        this->form = std::make_unique<TFormMain>(fullView ? QStringList{QStringLiteral("ADVANCED")} : QStringList{});
        auto& f = *this->form;
        f.portChosen = true;
        f.ui.ComboBoxComPort->setEnabled(true);
        f.ui.ComboBoxComPort->setEditText(QString::fromStdString(this->sim->portPath()));
        f.ui.SpeedButtonStart->setEnabled(true);
        f.ui.SpeedButtonStart->click();
        ASSERT_TRUE(runEventsUntil([&] { return this->sim->waitForLine("c 123 1", 0) && idle(); }))
            << received() << debugText();
    }
    // Every enabled write button of the registered groups, by name.
    std::vector<std::string> enabledWriteButtons() {
        std::vector<std::string> out;
        for (QPushButton* b : this->form->template findChildren<QPushButton*>())
            if (b->objectName().endsWith(QStringLiteral("_W")) && b->isEnabled() &&
                b->objectName() != QStringLiteral("ButtonAll_W"))
                out.push_back(b->objectName().toStdString());
        return out;
    }
};

// ---------------------------------------------------------------- reading

struct ReadCase {
    std::uint16_t options; // the unit's options word (register 3a)
    int sensorMode;        // the unit's sensor mode word (register 29, second word)
    bool fullView;
};

void PrintTo(const ReadCase& c, std::ostream* os) {
    char text[64];
    std::snprintf(text, sizeof text, "options %04x sensors %d %s", c.options, c.sensorMode,
                  c.fullView ? "full" : "lumo");
    *os << text;
}

class ReadingChangesNothing : public TrustFixture<::testing::TestWithParam<ReadCase>> {};

// Read-all, then write-all: nothing is sent, no write button is enabled, and
// a save holds the unit's own options word. Hospital mode with a sensor and
// every option bit at once are combinations the window's rules would not
// make from clicks; shown from the unit they stay as they are.
TEST_P(ReadingChangesNothing, ReadAllThenWriteAllSendsNothing) {
    const ReadCase c = GetParam();
    devsim::SimOptions o;
    o.values.registers[0x3a] = {c.options, 0};
    o.values.registers[0x29] = {0x1e3c, static_cast<std::uint16_t>(c.sensorMode)};
    connectAndReadAll(o, c.fullView);
    if (HasFatalFailure())
        return;
    EXPECT_EQ(enabledWriteButtons(), std::vector<std::string>{});

    form->connection->writeAllClick();
    ASSERT_TRUE(waitIdle()) << received() << debugText();
    EXPECT_EQ(writes(), std::vector<std::string>{}) << received();

    const QString path = dir.filePath(QStringLiteral("unit.xml"));
    ASSERT_TRUE(form->findChild<CConfigFiles*>()->saveTo(path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    char word[16];
    std::snprintf(word, sizeof word, "%04X", c.options);
    EXPECT_TRUE(file.readAll().contains(QByteArray("<optionsBronda value=\"") + word + "\"/>")) << word;
    EXPECT_EQ(sim->values().registers.at(0x3a).first, c.options);
}

std::vector<ReadCase> readCases() {
    std::vector<ReadCase> out;
    // Hospital mode alone (with bit 4), every bit that has a box.
    for (std::uint16_t word : {std::uint16_t{0x0014}, std::uint16_t{0xD796}})
        for (int mode : {8, 1, 2, 4}) // shock 1, shock 2, horizontal, accelerometer
            for (bool full : {false, true})
                out.push_back({word, mode, full});
    return out;
}

INSTANTIATE_TEST_SUITE_P(Units, ReadingChangesNothing, ::testing::ValuesIn(readCases()),
                         [](const ::testing::TestParamInfo<ReadCase>& info) {
                             char name[64];
                             std::snprintf(name, sizeof name, "Options%04xSensors%d%s", info.param.options,
                                           info.param.sensorMode, info.param.fullView ? "Full" : "Lumo");
                             return std::string(name);
                         });

// ---------------------------------------------------------------- writing

class WritesThatCount : public TrustFixture<::testing::Test> {
protected:
    // The unit refuses writes of the off-hook register and reads it as usual.
    devsim::SimOptions refusingOffHook() {
        devsim::SimOptions o;
        o.refusesWriteRegisters = {0x35};
        return o;
    }
    void chooseOtherOffHookMode() {
        auto& ui = form->ui;
        QRadioButton* other = ui.RadioButtonOffHook_0->isChecked() ? ui.RadioButtonOffHook_1 : ui.RadioButtonOffHook_0;
        other->click();
        ASSERT_TRUE(ui.ButtonOffHook_W->isEnabled());
    }
};

// The off-hook write is refused: write-all stops there, names the groups that
// were confirmed and those that were not, and ends in red; the refused group
// and the one after it keep their write buttons.
TEST_F(WritesThatCount, WriteAllNamesTheGroupTheUnitRefused) {
    connectAndReadAll(refusingOffHook(), true);
    if (HasFatalFailure())
        return;
    auto& ui = form->ui;
    ui.EditPin->setText(QStringLiteral("4321"));
    chooseOtherOffHookMode();
    ui.CheckBoxGroupRing->click();
    ASSERT_TRUE(ui.ButtonGroupRing_W->isEnabled());

    form->connection->writeAllClick();
    ASSERT_TRUE(waitIdle()) << received() << debugText();
    const QString label = chainLabel();
    EXPECT_TRUE(label.contains(group(conn::FnPin))) << label.toStdString();
    const QString notWritten = label.mid(label.indexOf(form->programText("txtChainNotWritten", "Not written:")));
    ASSERT_GT(notWritten.size(), 0) << label.toStdString();
    EXPECT_TRUE(notWritten.contains(group(conn::FnOffHook))) << label.toStdString();
    EXPECT_TRUE(notWritten.contains(group(conn::FnRingType))) << label.toStdString();
    EXPECT_FALSE(notWritten.contains(group(conn::FnPin))) << label.toStdString();
    EXPECT_EQ(form->statusColour(), StatusColour::Red);
    EXPECT_TRUE(ui.ButtonOffHook_W->isEnabled());
    EXPECT_TRUE(ui.ButtonGroupRing_W->isEnabled());
    EXPECT_FALSE(ui.ButtonPin_W->isEnabled());
}

// A single write the unit refuses does not end green.
TEST_F(WritesThatCount, SingleWriteTheUnitRefusesEndsRed) {
    connectAndReadAll(refusingOffHook(), true);
    if (HasFatalFailure())
        return;
    chooseOtherOffHookMode();
    form->ui.ButtonOffHook_W->click();
    ASSERT_TRUE(idleAfter("c 66 35")) << debugText();
    EXPECT_EQ(form->statusColour(), StatusColour::Red);
    EXPECT_TRUE(status().contains(group(conn::FnOffHook))) << status().toStdString();
    EXPECT_TRUE(form->ui.ButtonOffHook_W->isEnabled());

    // A confirmed one does.
    form->ui.EditPin->setText(QStringLiteral("4321"));
    form->ui.ButtonPin_W->click();
    ASSERT_TRUE(idleAfter("c 66 0 4321")) << debugText();
    EXPECT_EQ(form->statusColour(), StatusColour::Lime);
}

// A single read the unit refuses does not end green either: a register the
// unit lacks (a refusal that would stop read-all) and the speech phrase (a
// refusal read-all passes by) end red with the unit's error. The same read
// answered ends green again.
TEST_F(WritesThatCount, SingleReadTheUnitRefusesEndsRed) {
    devsim::SimOptions lacking;
    lacking.lacksRegisters = {0x2b};
    lacking.lacksSpeechPhrase = true;
    connectAndReadAll({}, true, {devsim::SimOptions{}, lacking});
    if (HasFatalFailure())
        return;
    sim->next(); // the connected line now reaches a unit that lacks both
    auto& ui = form->ui;
    const struct {
        QLineEdit* edit;
        const char* typed;
        QAbstractButton* read;
        const char* command;
    } reads[] = {
        {ui.EditRangeAl, "100", ui.ButtonRangeAl_R, "c 67 2b"},
        {ui.EditPhrase, "3", ui.ButtonPhrase_R, "c 67 43"},
    };
    for (const auto& r : reads) {
        SCOPED_TRACE(r.command);
        r.edit->setText(QString::fromLatin1(r.typed)); // its change rule enables the read button
        ASSERT_TRUE(r.read->isEnabled());
        r.read->click();
        ASSERT_TRUE(idleAfter(r.command)) << debugText();
        EXPECT_EQ(form->statusColour(), StatusColour::Red);
        EXPECT_EQ(status(), form->text(TextKey::labelStatus10));
    }

    ASSERT_TRUE(sim->present(0));
    ui.EditRangeAl->setText(QStringLiteral("100"));
    ui.ButtonRangeAl_R->click();
    ASSERT_TRUE(idleAfter("c 67 2b")) << debugText();
    EXPECT_EQ(form->statusColour(), StatusColour::Lime);
}

// A value that does not fit its field is refused, and write-all that skipped
// it ends red, naming the field, while the other groups are written.
TEST_F(WritesThatCount, ValueRefusedDuringWriteAllIsNamedAtTheEnd) {
    connectAndReadAll({}, true);
    if (HasFatalFailure())
        return;
    const QString path = dir.filePath(QStringLiteral("pin.xml"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<wurzelQUILLON><pin value=\"12a4\"/></wurzelQUILLON>\n");
    file.close();
    form->findChild<CConfigFiles*>()->loadFrom(path, true);
    ASSERT_TRUE(form->ui.ButtonPin_W->isEnabled());

    form->connection->writeAllClick();
    ASSERT_TRUE(waitIdle()) << received() << debugText();
    EXPECT_EQ(form->statusColour(), StatusColour::Red);
    EXPECT_TRUE(status().contains(QStringLiteral("12a4"))) << status().toStdString();
    EXPECT_TRUE(status().contains(form->fieldCaption(form->ui.EditPin))) << status().toStdString();
    EXPECT_TRUE(chainLabel().contains(group(conn::FnPin))) << chainLabel().toStdString();
    for (const std::string& w : writes())
        EXPECT_FALSE(w.starts_with("c 66 0 ")) << w;
    // The groups a template always marks are written.
    EXPECT_TRUE(sim->waitForLine("c 66 35", 0)) << received();
}

// An empty RSSI threshold is refused, never written as 0.
TEST_F(WritesThatCount, EmptyRssiIsRefused) {
    connectAndReadAll({}, true);
    if (HasFatalFailure())
        return;
    auto& ui = form->ui;
    ui.CheckBoxRangeOff->setChecked(false);
    ui.EditRangeRssi->clear();
    ui.EditRangeAl->setText(QStringLiteral("255"));
    ASSERT_TRUE(ui.ButtonRangeAl_W->isEnabled());
    ui.ButtonRangeAl_W->click();
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(writes(), std::vector<std::string>{}) << received();
    EXPECT_EQ(form->statusColour(), StatusColour::Red);
}

// A click refused while a command is outstanding never replaces it: "= ?"
// repeats the outstanding command, not the clicked one.
TEST_F(WritesThatCount, RefusedClickIsNeverSentLater) {
    devsim::SimOptions o;
    o.queryRepeats = {{"c 6c 8", 1}}; // the temperature: not read by read-all
    connectAndReadAll(o, true);
    if (HasFatalFailure())
        return;
    const std::size_t before = sim->receivedLines().size();
    form->ui.EditManualCommand->setText(QStringLiteral("c 6c 8"));
    form->connection->manualCommandClick();
    ASSERT_EQ(form->connection->state(), Conn::Busy);
    form->ui.ButtonPin_R->setEnabled(true);
    form->ui.ButtonPin_R->click(); // refused: Busy
    ASSERT_TRUE(waitIdle()) << debugText();
    const std::vector<std::string> lines = sim->receivedLines();
    const std::vector<std::string> after(lines.begin() + static_cast<std::ptrdiff_t>(before), lines.end());
    EXPECT_EQ(after, (std::vector<std::string>{"c 6c 8", "c 6c 8"}));
}

// Write-all without a unit says why nothing happens.
TEST_F(WritesThatCount, WriteAllWhileIdleSaysWhy) {
    form = std::make_unique<TFormMain>(QStringList{QStringLiteral("ADVANCED")});
    form->ui.ButtonAll_W->setEnabled(true);
    form->connection->writeAllClick();
    EXPECT_EQ(form->statusColour(), StatusColour::Red);
    EXPECT_EQ(status(), form->programText("txtWriteAllNotConnected",
                                          "Write all: no unit is connected. Press Start first."));
}

// Start released while the busy numbers are read: the connection ends, and
// no write button stays enabled while Idle.
TEST_F(WritesThatCount, NoWriteButtonEnabledAfterStartReleasedDuringBusyReads) {
    for (bool full : {false, true}) {
        SCOPED_TRACE(full ? "full view" : "Lumo view");
        devsim::SimOptions o;
        o.answerDelayMs = 150;
        sim = std::make_unique<devsim::QuillonSim>(o);
        ASSERT_TRUE(sim->start()) << sim->lastError();
        form = std::make_unique<TFormMain>(full ? QStringList{QStringLiteral("ADVANCED")} : QStringList{});
        form->portChosen = true;
        form->ui.ComboBoxComPort->setEnabled(true);
        form->ui.ComboBoxComPort->setEditText(QString::fromStdString(sim->portPath()));
        form->ui.SpeedButtonStart->setEnabled(true);
        form->ui.SpeedButtonStart->click();
        ASSERT_TRUE(runEventsUntil(
            [&] { return form->connection->outstanding().function == conn::FnBusyNumbers; }))
            << received();
        // Let one busy number arrive (the second is asked for), then release Start.
        ASSERT_TRUE(runEventsUntil([&] { return sim->waitForLine("c 7a 1", 0); })) << received();
        form->ui.SpeedButtonStart->click();
        ASSERT_TRUE(runEventsUntil([&] { return form->connection->state() == Conn::Idle; }))
            << debugText();
        runEventsFor(400);
        EXPECT_EQ(enabledWriteButtons(), std::vector<std::string>{});
        form->connection->closeConnection();
        form.reset();
        sim->stop();
    }
}

// A read-all command the unit never takes ("= ?" after every repeat) is
// given up: read-all ends there as incomplete, in red, without a backup, and
// a later single read does not turn it into a complete one.
TEST_F(WritesThatCount, ReadAllGivenUpIsNeverTakenAsComplete) {
    devsim::SimOptions o;
    o.queryRepeats = {{"c 67 0", 100}}; // the PIN
    sim = std::make_unique<devsim::QuillonSim>(o);
    ASSERT_TRUE(sim->start()) << sim->lastError();
    form = std::make_unique<TFormMain>(QStringList{QStringLiteral("ADVANCED")});
    auto& f = *form;
    std::vector<bool> ends;
    QObject::connect(f.connection, &CConnection::readAllEnded, [&](bool complete) { ends.push_back(complete); });
    f.portChosen = true;
    f.ui.ComboBoxComPort->setEnabled(true);
    f.ui.ComboBoxComPort->setEditText(QString::fromStdString(sim->portPath()));
    f.ui.SpeedButtonStart->setEnabled(true);
    f.ui.SpeedButtonStart->click();
    ASSERT_TRUE(runEventsUntil([&] { return !ends.empty() && idle(); }, 60000)) << received() << debugText();
    EXPECT_EQ(ends, std::vector<bool>{false});
    EXPECT_EQ(f.statusColour(), StatusColour::Red) << status().toStdString();
    EXPECT_TRUE(f.findChild<CUnitBackups*>()->lastPath().isEmpty());

    const std::size_t before = sim->receivedLines().size();
    f.ui.ButtonLsVol_R->click();
    ASSERT_TRUE(runEventsUntil([&] { return sim->receivedLines().size() > before && idle(); }, 60000))
        << debugText();
    EXPECT_EQ(ends, std::vector<bool>{false});
    EXPECT_TRUE(f.findChild<CUnitBackups*>()->lastPath().isEmpty());
}

} // namespace
