// Write-all's two checks against the simulated unit, with the real 100 ms
// timer: the changes shown before anything is sent (after a template load,
// in both views), Cancel, the box that turns the question off, and the
// verify that reads the written groups back.
#include "SimFixture.h"

#include "config/WriteCheck.h"
#include "config/ConfigFiles.h"
#include "connection/ChainProgress.h"
#include "connection/FunctionIds.h"
#include "devsim/quillon_sim.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QTableWidget>
#include <QTimer>

#include <algorithm>
#include <fstream>
#include <optional>

namespace {

class VerifyE2E : public SimFixture<> {
protected:
    void startSim(const devsim::SimOptions& options = {}) {
        if (sim)
            sim->stop();
        sim = std::make_unique<devsim::QuillonSim>(options);
        ASSERT_TRUE(sim->start()) << sim->lastError();
    }
    // A window in the given view with the two checks set as given, whose
    // question is answered by `answer` (and recorded in `asked`).
    void makeForm(bool fullView, bool showChanges, bool verify) {
        {
            TProgramSettings settings;
            settings.setShowChangesBeforeWriting(showChanges);
            settings.setVerifyAfterWriting(verify);
        }
        form =
            std::make_unique<TFormMain>(fullView ? QStringList{QStringLiteral("ADVANCED")} : QStringList{});
        form->portChosen = true;
        form->askChanges = [this](const TChangesQuestion& q) {
            asked.push_back(q);
            return answer;
        };
    }
    CConfigFiles& files() { return *form->findChild<CConfigFiles*>(); }
    std::string debugText() const { return form->ui.RichEditDebug->toPlainText().toStdString(); }
    bool idle() const {
        const CConnection& c = *form->connection;
        return c.state() == Conn::Ready && c.outstanding().function == 0 && c.readAllStep() == 0 &&
               c.writeAllStepsLeft() == 0 && !c.readingBack();
    }
    void connect() {
        form->ui.ComboBoxComPort->setEnabled(true);
        form->ui.ComboBoxComPort->setEditText(QString::fromStdString(sim->portPath()));
        form->ui.SpeedButtonStart->setEnabled(true);
        form->ui.SpeedButtonStart->click();
        ASSERT_TRUE(runEventsUntil([&] { return sim->waitForLine("c 123 1", 0) && idle(); }))
            << debugText();
    }
    void loadTemplate(const std::string& elements) {
        const QString path = dir.filePath(QStringLiteral("template.xml"));
        std::ofstream(path.toStdString(), std::ios::binary) << "<wurzelQUILLON>" << elements << "</wurzelQUILLON>\n";
        files().loadFrom(path, true);
    }
    // Write all, until the unit is idle again; returns the lines it received.
    std::vector<std::string> writeAll() {
        const std::size_t before = sim->receivedLines().size();
        form->ui.ButtonAll_W->click();
        EXPECT_TRUE(runEventsUntil([&] { return idle(); })) << debugText();
        EXPECT_TRUE(runTicks(form->TimerTick, 3)); // anything sent late would show now
        EXPECT_TRUE(idle());
        const auto all = sim->receivedLines();
        return {all.begin() + static_cast<std::ptrdiff_t>(before), all.end()};
    }
    QString group(int id) const { return form->connection->progress().groupName(id); }
    QString text(const char* key, const char* english) const { return form->programText(key, english); }

    TChangesAnswer answer{true, true};
    std::vector<TChangesQuestion> asked;
};

std::optional<TWriteChange> rowOf(const TChangesQuestion& q, const QString& group, const QString& after) {
    for (const TWriteChange& c : q.changes)
        if (c.group == group && c.after == after)
            return c;
    return std::nullopt;
}

} // namespace

// One template on a freshly read unit, in each view: a changed value is
// listed with the value read and the value to be written, a value the
// template gives unchanged is not, a group that read-all does not read says
// "not read"; only groups whose write is due are asked about.
TEST_F(VerifyE2E, TheQuestionListsWhatWillChangeOnTheUnit) {
    for (const bool fullView : {false, true}) {
        SCOPED_TRACE(fullView ? "full view" : "Lumo view");
        startSim();
        makeForm(fullView, true, false);
        connect();
        const QString lsvol = form->ui.EditLsVol->text();
        const QString sigvol = form->ui.EditSigVol->text();
        const QString pin = form->ui.EditPin->text();
        const QString newLsvol = lsvol == QLatin1String("3") ? QStringLiteral("4") : QStringLiteral("3");
        const QString newPin = pin == QLatin1String("1234") ? QStringLiteral("4321") : QStringLiteral("1234");
        loadTemplate("<lsvol value=\"" + newLsvol.toStdString() + "\"/><sigvol value=\"" + sigvol.toStdString() +
                     "\"/><pin value=\"" + newPin.toStdString() + "\"/><pcnummer value=\"5566\"/>");
        answer = {false, true};
        const auto sent = writeAll();
        ASSERT_EQ(asked.size(), 1u);
        const TChangesQuestion& q = asked.back();

        struct Row {
            const char* what;
            int group;
            QString after;
            bool listed;
            bool read;
            QString before;
        };
        const Row rows[] = {
            {"changed volume", conn::FnVolumes, newLsvol, true, true, lsvol},
            {"volume the template gives unchanged", conn::FnVolumes, sigvol, false, false, {}},
            {"changed PIN", conn::FnPin, newPin, true, true, pin},
            {"PC number, which read-all does not read", conn::FnPcNumber, QStringLiteral("5566"), true, false, {}},
        };
        for (const Row& r : rows) {
            SCOPED_TRACE(r.what);
            const auto row = rowOf(q, group(r.group), r.after);
            ASSERT_EQ(row.has_value(), r.listed);
            if (!row)
                continue;
            EXPECT_EQ(row->read, r.read);
            EXPECT_EQ(row->before, r.before);
            EXPECT_FALSE(row->field.isEmpty());
        }
        // The off-hook and sensor groups, which a template marks for writing
        // with the values the unit already holds, are asked about but list
        // nothing; groups not due are not named.
        EXPECT_TRUE(q.groups.contains(group(conn::FnOffHook)));
        EXPECT_FALSE(q.groups.contains(group(conn::FnAc)));
        for (const TWriteChange& c : q.changes)
            EXPECT_NE(c.group, group(conn::FnOffHook)) << c.field.toStdString();
        EXPECT_EQ(q.changes.size(), 3);
        // Cancel: nothing was sent, and the status bar says so.
        EXPECT_TRUE(sent.empty()) << sent.front();
        EXPECT_EQ(form->ui.EditStatusBar->text(), text("txtWriteAllCancelled", "Write all cancelled: nothing was sent."));
        asked.clear();
        form->connection->closeConnection();
        form.reset();
    }
}

// Writing the values just read changes nothing: the question says so and
// still lets the technician write. The box off skips the question from then
// on, also after a restart of the program.
TEST_F(VerifyE2E, NothingToChangeIsSaidAndTheBoxTurnsTheQuestionOff) {
    startSim();
    makeForm(true, true, false);
    connect();
    form->markWrite(form->ui.ButtonPin_W, true); // due, with the value the unit holds
    answer = {true, false};
    const auto sent = writeAll();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].changes.isEmpty());
    EXPECT_EQ(asked[0].groups, QStringList{group(conn::FnPin)});
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(sent[0].starts_with("c 66 0 ")) << sent[0];
    EXPECT_FALSE(TProgramSettings().showChangesBeforeWriting());

    form->markWrite(form->ui.ButtonPin_W, true);
    EXPECT_EQ(writeAll().size(), 1u);
    EXPECT_EQ(asked.size(), 1u); // not asked again
    form->connection->closeConnection();
    form.reset();
    asked.clear();
    makeForm(true, TProgramSettings().showChangesBeforeWriting(), false);
    startSim();
    connect();
    form->markWrite(form->ui.ButtonPin_W, true);
    EXPECT_EQ(writeAll().size(), 1u);
    EXPECT_TRUE(asked.empty());
}

// Verify: the groups the unit confirmed are read back with their own read
// commands. A unit that keeps what it was given ends green naming the
// groups; one that stores another PIN ends red naming the field and both
// values, with the line in the debug log; a write-all that left a group
// unwritten stays red after its read-back.
TEST_F(VerifyE2E, VerifyReadsTheWrittenGroupsBackAndNamesADifference) {
    struct Case {
        const char* name;
        std::vector<int> alters, refuses;   // registers the unit alters or refuses on write
        std::vector<std::string> readBack;  // the reads after the writes
        StatusColour colour;
    };
    const Case cases[] = {
        {"unit keeps what it is given", {}, {}, {"c 67 0", "c 67 33"}, StatusColour::Lime},
        {"unit stores another PIN", {0x00}, {}, {"c 67 0", "c 67 33"}, StatusColour::Red},
        {"unit refuses the audio write", {}, {0x33}, {"c 67 0"}, StatusColour::Red},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        devsim::SimOptions unit;
        unit.altersWriteRegisters = c.alters;
        unit.refusesWriteRegisters = c.refuses;
        startSim(unit);
        makeForm(false, false, true);
        EXPECT_TRUE(form->ui.CheckBoxVerifyWrite->isChecked());
        connect();
        // Typed: their change rules mark the two groups for writing.
        form->ui.EditPin->setText(QStringLiteral("1234"));
        form->ui.EditLsVol->setText(form->ui.EditLsVol->text() == QLatin1String("3") ? QStringLiteral("4")
                                                                                     : QStringLiteral("3"));
        const auto sent = writeAll();
        // The two writes, then the reads of the confirmed groups, nothing else.
        ASSERT_EQ(sent.size(), 2 + c.readBack.size());
        EXPECT_EQ(std::vector<std::string>(sent.begin() + 2, sent.end()), c.readBack);
        const QString status = form->ui.EditStatusBar->text();
        const std::string verified = text("txtVerifiedAll", "Written and verified: %1").arg(group(conn::FnPin)).toStdString();
        EXPECT_EQ(form->statusColour(), c.colour) << status.toStdString();
        if (c.alters.empty() && c.refuses.empty()) {
            EXPECT_TRUE(status.startsWith(text("txtVerifiedAll", "Written and verified: %1").section('%', 0, 0)))
                << status.toStdString();
            EXPECT_TRUE(status.contains(group(conn::FnPin)) && status.contains(group(conn::FnVolumes)))
                << status.toStdString();
        } else if (!c.alters.empty()) {
            EXPECT_TRUE(status.contains(form->fieldCaption(form->ui.EditPin))) << status.toStdString();
            EXPECT_TRUE(status.contains("1234") && status.contains("1235")) << status.toStdString();
            EXPECT_EQ(form->ui.EditPin->text(), QStringLiteral("1235")); // what the unit holds
            EXPECT_NE(debugText().find("verify: pin"), std::string::npos) << debugText();
            EXPECT_EQ(debugText().find("verify: lsvol"), std::string::npos);
        } else {
            // The unwritten group is still named; the PIN was verified.
            EXPECT_TRUE(status.contains(group(conn::FnVolumes))) << status.toStdString();
            EXPECT_NE(debugText().find(verified), std::string::npos) << debugText();
        }
        form->connection->closeConnection();
        form.reset();
    }
}

// With both checks off, write-all sends exactly what it sent before they
// existed (the connection without any question or verify hooked in).
TEST_F(VerifyE2E, BothChecksOffSendTheSameLinesAsWriteAllWithoutThem) {
    const std::string elements =
        "<pin value=\"2468\"/><lsvol value=\"2\"/><rangeal value=\"40\"/><cb_shocks1 value=\"true\"/>"
        "<ring_type value=\"1\"/><busynoone value=\"777\"/>";
    std::vector<std::vector<std::string>> runs;
    for (const bool hooked : {false, true}) {
        startSim();
        makeForm(true, false, false);
        if (!hooked)
            form->connection->beforeWriteAll = nullptr;
        connect();
        loadTemplate(elements);
        runs.push_back(writeAll());
        form->connection->closeConnection();
        form.reset();
    }
    EXPECT_GE(runs[0].size(), 4u);
    EXPECT_EQ(runs[1], runs[0]);
}

// The comparison of a written and a read value: blanks around it and letter
// case do not count, anything else does.
TEST(WriteCheckValues, SameValueIgnoresOnlyPaddingAndCase) {
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    const Case cases[] = {{" 80", "80", true}, {"00ff", "00FF", true}, {"", "", true},
                          {"1234", "1235", false}, {"12", "012", false}, {"", "0", false}};
    for (const Case& c : cases)
        EXPECT_EQ(CWriteCheck::sameValue(c.a, c.b), c.same) << c.a << " / " << c.b;
}

// Every group a template carries, saved from one unit and written to
// another: what the second unit answers is what was written, shown the way
// its decoders show it (right-aligned, upper case), so the verify ends green.
TEST_F(VerifyE2E, AWholeTemplateFromAnotherUnitVerifiesGreen) {
    devsim::SimOptions a;
    auto& r = a.values.registers;
    r[0x00] = {0x4321, 0xffff}; // PIN 4321
    r[0x29] = {0x0a5a, 0x0008}; // pre-alarm, horizontal time, shock mode
    r[0x2a] = {0x0001, 0x0036}; // DTMF protocol on, 3 base stations, PARK length 6
    r[0x2b] = {0x0064, 0x0010}; // range alarm 100, RSSI 16
    r[0x2c] = {0x0c08, 0x0005}; // DTMF pulse 120 ms, pause 80 ms, volume 5
    r[0x33] = {0x0c05, 0x0361}; // audio
    r[0x35] = {0x0002, 0x001e}; // off-hook mode 2, on-hook time 30
    r[0x39] = {0x0001, 0x0003}; // ring type 3
    r[0x43] = {0x0004, 0x0000}; // speech phrase 5
    a.values.alarmRecord = devsim::dialRecord('c', "112");
    a.values.busyRecords = {devsim::dialRecord('0', "111"), devsim::dialRecord('1', "222"),
                            devsim::dialRecord('2', ""), devsim::dialRecord('3', "444")};
    startSim(a);
    makeForm(true, false, true);
    connect();
    const QString path = dir.filePath(QStringLiteral("unitA.xml"));
    ASSERT_TRUE(files().saveTo(path));
    form->connection->closeConnection();
    form.reset();

    startSim();
    makeForm(true, false, true);
    connect();
    files().loadFrom(path, true);
    writeAll();
    EXPECT_EQ(form->statusColour(), StatusColour::Lime) << form->ui.EditStatusBar->text().toStdString() << "\n"
                                                        << debugText();
    EXPECT_TRUE(form->ui.EditStatusBar->text().startsWith(
        text("txtVerifiedAll", "Written and verified: %1").section('%', 0, 0)));
    EXPECT_EQ(debugText().find("\", read \""), std::string::npos) << debugText();
}

// A configuration saved from another unit: the question says so first,
// with both serial numbers; the unit's own configuration brings no warning.
TEST_F(VerifyE2E, TheQuestionWarnsOfAnotherUnitsConfiguration) {
    devsim::SimOptions a;
    a.psn = 0x54321;
    startSim(a);
    makeForm(true, true, false);
    connect();
    const QString serialA = form->ui.EditSerialNumber->text().trimmed();
    const QString path = dir.filePath(QStringLiteral("unitA.xml"));
    ASSERT_TRUE(files().saveTo(path));
    answer = {false, true};
    files().loadFrom(path, false);
    form->ui.EditPin->setText(QStringLiteral("2468"));
    writeAll();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked.back().warning.isEmpty()) << asked.back().warning.toStdString();
    form->connection->closeConnection();
    form.reset();
    asked.clear();

    startSim();
    makeForm(true, true, false);
    connect();
    const QString serialB = form->ui.EditSerialNumber->text().trimmed();
    ASSERT_NE(serialA, serialB);
    files().loadFrom(path, false);
    form->ui.EditPin->setText(QStringLiteral("2468"));
    writeAll();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked.back().warning.contains(serialA)) << asked.back().warning.toStdString();
    EXPECT_TRUE(asked.back().warning.contains(serialB)) << asked.back().warning.toStdString();
}

// The window's own question: a modal dialog with the rows as given ("not
// read" in place of a value never read), whose box and buttons make the
// answer.
TEST_F(VerifyE2E, TheDialogShowsTheRowsAndAnswersWithItsButtons) {
    form = std::make_unique<TFormMain>();
    TChangesQuestion q;
    q.groups = {QStringLiteral("PIN"), QStringLiteral("PC number")};
    q.changes = {{QStringLiteral("PIN"), QStringLiteral("PIN"), true, QStringLiteral("0000"), QStringLiteral("1234")},
                 {QStringLiteral("PC"), QStringLiteral("PC number"), false, {}, QStringLiteral("5566")}};
    for (const bool write : {false, true}) {
        QStringList cells;
        QTimer::singleShot(200, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            auto* table = dialog->findChild<QTableWidget*>(QStringLiteral("ChangesTable"));
            ASSERT_NE(table, nullptr);
            for (int r = 0; r < table->rowCount(); ++r)
                for (int c = 0; c < table->columnCount(); ++c)
                    cells << table->item(r, c)->text();
            dialog->findChild<QCheckBox*>(QStringLiteral("CheckBoxShowChanges"))->setChecked(write);
            write ? dialog->accept() : dialog->reject();
        });
        const TChangesAnswer answer = form->askChanges(q);
        EXPECT_EQ(answer.write, write);
        EXPECT_EQ(answer.showNextTime, write);
        EXPECT_EQ(cells, (QStringList{"PIN", "PIN", "0000", "1234", "PC", "PC number",
                                      form->programText("txtChangesNotRead", "not read"), "5566"}));
    }
}
