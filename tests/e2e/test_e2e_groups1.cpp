// Subscription data and call numbers against the simulated unit, with the
// real 100 ms timer: read the groups, edit, write, read back.
#include "SimFixture.h"

#include "devsim/device_model.h"
#include "devsim/quillon_sim.h"
#include "params/CallNumbersGroup.h"
#include "params/Subscription.h"
#include "params/SubscriptionGroup.h"

#include <QApplication>
#include <QDir>
#include <QRadioButton>
#include <QScrollBar>

#include <algorithm>

namespace {

using Handler = std::function<void()>;

// Fixture that drives the subscription and call-number groups of one window against one simulated
// unit; `subscription` and `callNumbers` are null until `connect` has found them among the form's
// children.
class GroupsOneE2E : public SimFixture<> {
protected:

    // Starts the unit and the window, presses Start and waits until the
    // connection is Ready with no chain running.
    void connect(const devsim::SimOptions& options, const QStringList& args) {
        sim = std::make_unique<devsim::QuillonSim>(options);
        ASSERT_TRUE(sim->start()) << sim->lastError();
        form = std::make_unique<TFormMain>(args);
        form->portChosen = true;
        form->ui.ComboBoxComPort->setEnabled(true);
        form->ui.ComboBoxComPort->setEditText(QString::fromStdString(sim->portPath()));
        form->ui.SpeedButtonStart->setEnabled(true);
        form->ui.SpeedButtonStart->click();
        // Start opens the port and runs the connect chain and then read-all, so waiting for `idle`
        // rather than for `Conn::Ready` alone makes sure the groups already hold the unit's values
        // when the test begins.
        ASSERT_TRUE(waitIdle()) << debugText();
        // `findChild` looks the groups up in the form's object tree; the ASSERT below stops the
        // test if either group is missing, before anything can use a null pointer.
        subscription = form->findChild<CSubscriptionGroup*>();
        callNumbers = form->findChild<CCallNumbersGroup*>();
        ASSERT_TRUE(subscription && callNumbers);
    }
    bool idle() const {
        // Each of the six conditions covers a different stage: a chain between two commands can
        // have no outstanding function while a read-all step, write-all steps or a group read or
        // write are still pending, so all six must hold at once.
        return form->connection->state() == Conn::Ready && form->connection->outstanding().function == 0 &&
               form->connection->readAllStep() == 0 && form->connection->writeAllStepsLeft() == 0 &&
               !form->connection->groupReading() && !form->connection->groupWriting();
    }
    bool waitIdle() {
        // Returns what `runEventsUntil` returns, so a chain that never finishes becomes a failed
        // assertion at the caller together with the debug log.
        return runEventsUntil([&] { return idle(); });
    }
    // Runs a handler and waits for its answer (and the rest of its chain).
    void run(const std::function<void()>& handler) {
        // Requiring idle first keeps the handler's commands from mixing with an earlier chain, so
        // each `run` sees only the answers to its own commands.
        ASSERT_TRUE(idle()) << debugText();
        handler();
        ASSERT_TRUE(waitIdle()) << debugText();
    }
    std::string debugText() const { return form->ui.RichEditDebug->toPlainText().toStdString(); }
    // Returns the matching lines themselves, in the order the unit received them, so tests can
    // check both how many there were and what they said.
    std::vector<std::string> linesStartingWith(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const std::string& l : sim->receivedLines())
            if (l.starts_with(prefix))
                out.push_back(l);
        return out;
    }

    CSubscriptionGroup* subscription = nullptr;
    CCallNumbersGroup* callNumbers = nullptr;
};

// A unit with a value in every group the tests read: AC, SARI turned on, alarm and PC records,
// four busy records (the third empty) and the registers that hold the PIN, off-hook, busy timer
// and dial-pause settings.
devsim::SimOptions unitWithNumbers() {
    devsim::SimOptions o;
    o.values.ac = devsim::acRecord("12345");
    o.values.sariOn = true;
    // SARI 0x1234 is shown as 0x1234 << 2 in octal: 4660 << 2 is 18640, which is 44320 in octal,
    // padded to "00000044320".
    o.values.sari = 0x1234;
    o.values.alarmRecord = devsim::dialRecord('c', "0123*45");
    o.values.pcRecord = devsim::dialRecord(0, "110");
    o.values.busyRecords = {devsim::dialRecord('0', "111"), devsim::dialRecord('1', "222#"),
                            devsim::dialRecord('2', ""), devsim::dialRecord('3', "444")};
    o.values.registers[0x00] = {0x4321, 0xffff};
    o.values.registers[0x35] = {0x0001, 0x001e};
    o.values.registers[0x38] = {0x0001, 0x0004};
    // The second word is kept across writes: unchecking dial pause later changes only the first
    // word, giving {0x0000, 0xbeef}.
    o.values.registers[0x28] = {0x0001, 0xbeef};
    return o;
}

} // namespace

TEST_F(GroupsOneE2E, FullViewReadEditWriteAndReadBack) {
    // "ADVANCED" opens the full view; without it the window uses the Lumo view, as the Lumo test
    // checks.
    connect(unitWithNumbers(), {QStringLiteral("ADVANCED")});
    auto& ui = form->ui;
    auto* s = subscription;
    auto* c = callNumbers;

    // Read every group of the two (read-all may have done it already).
    for (const Handler& handler : std::vector<Handler>{
             [&] { s->acRead(); }, [&] { s->parkRead(); }, [&] { s->sariRead(); },
             [&] { c->alarmNrRead(); }, [&] { c->pinRead(); }, [&] { c->pcNrRead(); },
             [&] { c->busyNoRead(); }, [&] { c->offHookRead(); }, [&] { c->dialPauseRead(); }})
        run(handler);
    EXPECT_EQ(ui.EditAc->text(), QStringLiteral("12345"));
    EXPECT_EQ(ui.EditParkHex->text(), QStringLiteral("00001234"));
    EXPECT_EQ(ui.EditPark->text(), QStringLiteral("00000044320"));
    EXPECT_EQ(ui.EditParkCS->text(), QStringLiteral("6"));
    EXPECT_EQ(ui.ShowSARI->text(), QStringLiteral("00000044320"));
    EXPECT_FALSE(ui.CheckBoxSariOff->isChecked());
    EXPECT_EQ(ui.EditAlarmNr->text(), QStringLiteral("0123*45"));
    EXPECT_TRUE(ui.CheckBoxAlarmNr->isChecked());
    EXPECT_EQ(ui.EditPin->text(), QStringLiteral("4321"));
    EXPECT_EQ(ui.EditPCNummer->text(), QStringLiteral("110"));
    EXPECT_EQ(ui.EditBusyNoOne->text(), QStringLiteral("111"));
    EXPECT_EQ(ui.EditBusyNoTwo->text(), QStringLiteral("222#"));
    EXPECT_EQ(ui.EditBusyNoThree->text(), QString());
    EXPECT_EQ(ui.EditBusyNoFour->text(), QStringLiteral("444"));
    EXPECT_EQ(ui.EditBusyTimer->text(), QStringLiteral("45"));
    EXPECT_TRUE(ui.CheckBoxConfirmation->isChecked());
    EXPECT_TRUE(ui.RadioButtonOffHook_1->isChecked());
    EXPECT_EQ(ui.EditOnHook->text(), QStringLiteral("30"));
    EXPECT_TRUE(ui.CheckBoxDialPause->isChecked());
    // The dial-pause word is kept in the group as read, because a dial-pause write has to send it
    // back unchanged.
    EXPECT_EQ(c->dialPauseWord, 0xbeef);

    // Edit and write each group.
    ui.EditAc->setText(QStringLiteral("4711"));
    // The unit stores the AC padded with f to eight characters: "4711" becomes "ffff4711".
    run([&] { s->acWrite(); });
    // SARI 0x2345 is shown as 0x2345 << 2 in octal: 106424.
    const std::string sari = "3100000106424" + params::sariEntry("3100000106424?")->check;
    ui.EditSari->setText(QString::fromStdString(sari));
    // ShowSARI follows the typed entry at once, before anything has been written.
    EXPECT_EQ(ui.ShowSARI->text(), QStringLiteral("00000106424"));
    run([&] { s->sariWrite(); });
    ui.EditAlarmNr->setText(QStringLiteral("#99*"));
    // Unchecking the alarm number makes the record's flag 'd' instead of the 'c' read from the
    // unit.
    ui.CheckBoxAlarmNr->setChecked(false);
    run([&] { c->alarmNrWrite(); });
    ui.EditPin->setText(QStringLiteral("0815"));
    run([&] { c->pinWrite(); });
    ui.EditPCNummer->setText(QStringLiteral("1#2*"));
    run([&] { c->pcNrWrite(); });
    ui.EditBusyNoThree->setText(QStringLiteral("333"));
    // The timer is not cleared before the read-back below, yet it is checked there too; the busy
    // records 0, 1 and 3 keep what was read.
    ui.EditBusyTimer->setText(QStringLiteral("1280"));
    run([&] { c->busyNoWrite(); });
    ui.RadioButtonOffHook_2->click();
    ui.EditOnHook->setText(QStringLiteral("300")); // held to 255 while typing
    run([&] { c->offHookWrite(); });
    ui.CheckBoxDialPause->setChecked(false);
    run([&] { c->dialPauseWrite(); });

    const devsim::DeviceValues v = sim->values();
    EXPECT_EQ(v.ac, "ffff4711");
    EXPECT_TRUE(v.sariOn);
    // The SARI is sent as the value itself (0x2345), not as the octal number shown.
    EXPECT_EQ(v.sari, 0x2345u);
    EXPECT_EQ(v.alarmRecord, devsim::dialRecord('d', "#99*"));
    EXPECT_EQ(v.registers.at(0x00), (devsim::RegisterWords{0x0815, 0xffff}));
    EXPECT_EQ(v.pcRecord, devsim::dialRecord(0, "1#2*"));
    EXPECT_EQ(v.busyRecords[2], devsim::dialRecord('2', "333"));
    EXPECT_EQ(v.busyRecords[3], devsim::dialRecord('3', "444"));
    EXPECT_EQ(v.registers.at(0x38), (devsim::RegisterWords{0x0001, 0x00fb}));
    // The second off-hook choice and the 255 the field was held to come back as {0x0002, 0x00ff}.
    EXPECT_EQ(v.registers.at(0x35), (devsim::RegisterWords{0x0002, 0x00ff}));
    EXPECT_EQ(v.registers.at(0x28), (devsim::RegisterWords{0x0000, 0xbeef}));

    // Read back into emptied fields.
    for (QLineEdit* e : {ui.EditAc, ui.EditPin, ui.EditPCNummer, ui.EditBusyNoThree, ui.EditOnHook})
        e->clear();
    // The fields were emptied first, so each value shown afterwards can only have come from the
    // unit.
    for (const Handler& handler : std::vector<Handler>{
             [&] { s->acRead(); }, [&] { c->pinRead(); }, [&] { c->pcNrRead(); },
             [&] { c->busyNoRead(); }, [&] { c->offHookRead(); }})
        run(handler);
    EXPECT_EQ(ui.EditAc->text(), QStringLiteral("4711"));
    EXPECT_EQ(ui.EditPin->text(), QStringLiteral("0815"));
    EXPECT_EQ(ui.EditPCNummer->text(), QStringLiteral("1#2*"));
    EXPECT_EQ(ui.EditBusyNoThree->text(), QStringLiteral("333"));
    EXPECT_EQ(ui.EditBusyTimer->text(), QStringLiteral("1280"));
    EXPECT_TRUE(ui.RadioButtonOffHook_2->isChecked());
    // The 300 typed earlier was held to 255, and that is what the unit stored.
    EXPECT_EQ(ui.EditOnHook->text(), QStringLiteral("255"));
}

// Without arguments the window opens in the Lumo view, where the busy write also writes the alarm
// number and sends no busy timer.
TEST_F(GroupsOneE2E, LumoBusyNumberWriteEndsWithTheAlarmNumber) {
    connect(unitWithNumbers(), {});
    ASSERT_TRUE(form->lumoView);
    auto& ui = form->ui;
    run([&] { callNumbers->busyNoRead(); });
    EXPECT_EQ(ui.EditBusyNoTwoLumo->text(), QStringLiteral("222#"));
    ui.EditAlarmNrLumo->setText(QStringLiteral("112"));
    ui.CheckBoxAlarmNrLumo->setChecked(true);
    ui.EditBusyNoOneLumo->setText(QStringLiteral("5*5"));
    // Counting the lines first lets the test compare only what this write sent, and the exact
    // count below proves that no other command came in between.
    const std::size_t before = sim->receivedLines().size();
    run([&] { callNumbers->busyNoWrite(); });
    const auto lines = sim->receivedLines();
    ASSERT_EQ(lines.size(), before + 5);
    // Each record starts with its index, followed by its digits padded with f; here "5*5" goes out
    // as "05c5".
    EXPECT_EQ(lines[before], "c 79 05c5 ffff ffff ffff ffff ffff ffff ffff");
    EXPECT_EQ(lines[before + 1], "c 79 1222 dfff ffff ffff ffff ffff ffff ffff");
    EXPECT_EQ(lines[before + 2], "c 79 2fff ffff ffff ffff ffff ffff ffff ffff");
    EXPECT_EQ(lines[before + 3], "c 79 3444 ffff ffff ffff ffff ffff ffff ffff");
    // The alarm record comes last and starts with the 'c' flag of the checked box.
    EXPECT_EQ(lines[before + 4], "c 69 c112 ffff ffff ffff ffff ffff ffff ffff");
    EXPECT_TRUE(linesStartingWith("c 66 38").empty()); // no busy timer in the Lumo view
    EXPECT_EQ(sim->values().alarmRecord, devsim::dialRecord('c', "112"));
    EXPECT_EQ(sim->values().busyRecords[0], devsim::dialRecord('0', "5*5"));
}

TEST_F(GroupsOneE2E, WriteAllWritesOnlyGroupsWithValuesAndEndsWithTheBusyNumbers) {
    connect(unitWithNumbers(), {QStringLiteral("ADVANCED")});
    auto& ui = form->ui;
    auto* s = subscription;
    auto* c = callNumbers;
    auto writesSince = [&](std::size_t before) {
        std::vector<std::string> writes;
        const auto lines = sim->receivedLines();
        for (std::size_t i = before; i < lines.size(); ++i)
            if (!lines[i].starts_with("c 123")) // the battery read that may close the chain
                writes.push_back(lines[i]);
        return writes;
    };

    // A window without values (as after a new unit): one busy number typed is
    // not the group; its timer was never read, so the busy write is refused.
    form->ViewSetup();
    // After ViewSetup only the AC and one busy number hold values; the other busy fields and the
    // timer are empty.
    ui.EditAc->setText(QStringLiteral("99"));
    ui.EditBusyNoOne->setText(QStringLiteral("5"));
    std::size_t before = sim->receivedLines().size();
    form->connection->writeAllClick();
    ASSERT_TRUE(waitIdle()) << debugText();
    // Only the AC reaches the unit; the refused busy group sends nothing, so record 1 still holds
    // its old "222#".
    EXPECT_EQ(writesSince(before), std::vector<std::string>{"c 66 34 ffff ff99"});
    EXPECT_EQ(sim->values().busyRecords[1], devsim::dialRecord('1', "222#"));
    // The refusal is logged as the timer's caption followed by its empty value in quotes.
    const std::string refusal = form->fieldCaption(ui.EditBusyTimer).toStdString() + ": \"\"";
    EXPECT_NE(debugText().find(refusal), std::string::npos) << refusal;

    for (const Handler& handler : std::vector<Handler>{
             [&] { s->acRead(); }, [&] { s->sariRead(); }, [&] { c->alarmNrRead(); },
             [&] { c->pinRead(); }, [&] { c->pcNrRead(); }, [&] { c->busyNoRead(); },
             [&] { c->offHookRead(); }, [&] { c->dialPauseRead(); }})
        run(handler);
    // Right after a read nothing has been changed, so every group's write button stays off.
    for (QPushButton* b : {ui.ButtonAc_W, ui.ButtonSari_W, ui.ButtonAlarmNr_W, ui.ButtonPin_W,
                           ui.ButtonPCNr_W, ui.ButtonBusyNo_W, ui.ButtonOffHook_W, ui.ButtonDialPause_W})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();

    ui.EditAc->setText(QStringLiteral("98"));
    ui.EditPin->setText(QStringLiteral("1111"));
    ui.CheckBoxDialPause->setChecked(false);
    ui.EditPCNummer->setText(QStringLiteral("07"));
    ui.EditBusyNoOne->setText(QStringLiteral("5"));
    before = sim->receivedLines().size();
    form->connection->writeAllClick();
    ASSERT_TRUE(waitIdle()) << debugText();
    // Groups not edited since the read (SARI, alarm number, off-hook) send nothing; the busy group
    // sends all four records even though only record 0 changed, and then the timer as it was read.
    const std::vector<std::string> expected = {
        "c 66 34 ffff ff98",
        "c 66 0 1111 ffff",
        "c 66 28 0000 beef",
        "c 6e 07ff ffff ffff ffff ffff ffff ffff ffff",
        "c 79 05ff ffff ffff ffff ffff ffff ffff ffff",
        "c 79 1222 dfff ffff ffff ffff ffff ffff ffff",
        "c 79 2fff ffff ffff ffff ffff ffff ffff ffff",
        "c 79 3444 ffff ffff ffff ffff ffff ffff ffff",
        "c 66 38 0001 04",
    };
    EXPECT_EQ(writesSince(before), expected);
    const devsim::DeviceValues v = sim->values();
    EXPECT_EQ(v.ac, "ffffff98");
    EXPECT_EQ(v.pcRecord, devsim::dialRecord(0, "07"));
    EXPECT_EQ(v.busyRecords[0], devsim::dialRecord('0', "5"));
    // The timer register keeps the value that was read, because the timer field was not edited.
    EXPECT_EQ(v.registers.at(0x38), (devsim::RegisterWords{0x0001, 0x0004}));
}

TEST_F(GroupsOneE2E, BusyChainThatFailsInTheMiddleStopsAndKeepsWhatWasDone) {
    devsim::SimOptions options = unitWithNumbers();
    // The unit never takes busy number 2 (read) or record 2 (written below
    // with the third number "33"): the program gives the command up after
    // its repeats.
    options.queryRepeats = {{"c 7a 2", 100}, {"c 79 233f", 100}};
    connect(options, {QStringLiteral("ADVANCED")});
    auto& ui = form->ui;
    ui.EditBusyNoThree->setText(QStringLiteral("33"));
    ui.EditBusyNoFour->setText(QStringLiteral("44"));
    // The read stops at record 2: fields three and four keep their typed text, and neither record
    // 3 nor the timer is asked for.
    callNumbers->busyNoRead();
    ASSERT_TRUE(waitIdle()) << debugText();
    EXPECT_EQ(ui.EditBusyNoOne->text(), QStringLiteral("111"));
    EXPECT_EQ(ui.EditBusyNoTwo->text(), QStringLiteral("222#"));
    EXPECT_EQ(ui.EditBusyNoThree->text(), QStringLiteral("33"));
    EXPECT_EQ(ui.EditBusyNoFour->text(), QStringLiteral("44"));
    EXPECT_TRUE(linesStartingWith("c 7a 3").empty());
    EXPECT_TRUE(linesStartingWith("c 67 38").empty());

    ui.EditBusyTimer->setText(QStringLiteral("100"));
    ui.EditBusyNoOne->setText(QStringLiteral("9"));
    ui.EditBusyNoTwo->setText(QStringLiteral("8"));
    // Records 0 and 1 are written, record 2 is sent again until it is given up, and then the chain
    // ends without writing record 3 or the timer.
    callNumbers->busyNoWrite();
    ASSERT_TRUE(waitIdle()) << debugText();
    EXPECT_EQ(linesStartingWith("c 79 ").size(), 2u + 4u); // records 0 and 1, record 2 four times
    EXPECT_TRUE(linesStartingWith("c 66 38").empty());
    devsim::DeviceValues v = sim->values();
    EXPECT_EQ(v.busyRecords[0], devsim::dialRecord('0', "9"));
    EXPECT_EQ(v.busyRecords[1], devsim::dialRecord('1', "8"));
    // What the chain reached stays on the unit; what it never reached keeps its old value.
    EXPECT_EQ(v.busyRecords[3], devsim::dialRecord('3', "444"));
    EXPECT_EQ(v.registers.at(0x38), (devsim::RegisterWords{0x0001, 0x0004}));

    // No flag is left over: the next busy read is a read, not a write.
    const std::size_t writes = linesStartingWith("c 79 ").size();
    callNumbers->busyNoRead();
    ASSERT_TRUE(waitIdle()) << debugText();
    // No new "c 79" line was sent, so the read really was a read; field one still shows the "9"
    // the unit took.
    EXPECT_EQ(linesStartingWith("c 79 ").size(), writes);
    EXPECT_EQ(ui.EditBusyNoOne->text(), QStringLiteral("9"));
}
