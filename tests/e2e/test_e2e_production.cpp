// The production run in the window, against the simulated unit: each unit
// read, programmed from the template, saved and recorded; the same unit is not
// programmed twice unless the technician asks.
#include "SimFixture.h"
#include "app/ProductionDialog.h"
#include "config/ConfigFiles.h"
#include "connection/Connection.h"
#include "model/UnitModel.h"
#include "session/UnitSession.h"
#include "devsim/quillon_sim.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSet>
#include <QTableWidget>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class Production : public SimFixture<::testing::Test> {
protected:
    // The window with its port (by default the simulator's) and the dialog.
    void openWindow(bool fullView, const QString& port = QString()) {
        QStringList args{QStringLiteral("EN")};
        if (fullView)
            args << QStringLiteral("ADVANCED");
        form = std::make_unique<TFormMain>(args);
        form->portChosen = true;
        form->ui.ComboBoxComPort->setEnabled(true);
        const QString windowPort = port.isEmpty() ? QString::fromStdString(sim->portPath()) : port;
        form->ui.ComboBoxComPort->setEditText(windowPort);
        form->ui.SpeedButtonStart->setEnabled(true);
        form->ProductionClick();
        dialog = form->productionDialog;
        ASSERT_NE(dialog, nullptr);
        // Only the simulators are programmed, whatever adapters the machine has.
        for (int i = 0; i < dialog->portList()->count(); ++i) {
            QListWidgetItem* item = dialog->portList()->item(i);
            if (item->text() != windowPort)
                item->setCheckState(Qt::Unchecked);
        }
        ASSERT_EQ(dialog->tickedPorts(), QStringList{windowPort});
    }
    // Records and turned-away units of the run the dialog has started.
    void followStation() {
        ASSERT_NE(dialog->station(), nullptr);
        QObject::connect(dialog->station(), &TProductionStation::unitRecorded,
                         [this](int, const TProductionRun::Record& r) {
                             records.push_back(r);
                             if (afterRecord)
                                 afterRecord(r);
                         });
        QObject::connect(dialog->station(), &TProductionStation::waitingForUnit,
                         [this](int, bool same, const QString&) { turnedAway += same ? 1 : 0; });
    }
    // A template that sets the PIN.
    QString templateWithPin(const char* pin) {
        const QString path = dir.filePath(QStringLiteral("site.xml"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<wurzelQUILLON>\n\t<pin value=\"") + pin +
                "\"/>\n</wurzelQUILLON>\n");
        return path;
    }
    void startRun(const QString& templ) {
        dialog->templateEdit()->setText(templ);
        dialog->outputEdit()->setText(out());
        dialog->startButton()->click();
        // (Once the main window has let go of its unit, when it had one.)
        auto started = [this] { return dialog->station() != nullptr && dialog->station()->running(); };
        ASSERT_TRUE(runEventsUntil([&] { return started() || !dialog->running(); }));
        ASSERT_TRUE(started()) << dialog->resultLabel()->text().toStdString();
        followStation();
    }
    QString out() const { return dir.filePath(QStringLiteral("done")); }
    std::string received() const {
        std::string all;
        for (const std::string& l : sim->receivedLines())
            all += l + "\n";
        return all;
    }

    TProductionDialog* dialog = nullptr;
    std::vector<TProductionRun::Record> records;
    // What the technician does once a unit is recorded (swaps it, say).
    std::function<void(const TProductionRun::Record&)> afterRecord;
    int turnedAway = 0;
};

} // namespace

// One unit, both views: programmed, saved as a Save after its write would
// save, one CSV row, shown green; left on the adapter it is turned away, and
// "program this unit again" programs it once more.
TEST_F(Production, ProgramsAUnitOnceUnlessAskedAgain) {
    for (const bool full : {false, true}) {
        SCOPED_TRACE(full ? "full view" : "Lumo view");
        sim = std::make_unique<devsim::QuillonSim>(devsim::SimOptions{});
        ASSERT_TRUE(sim->start()) << sim->lastError();
        records.clear();
        turnedAway = 0;
        QDir(out()).removeRecursively();
        openWindow(full);
        if (HasFatalFailure())
            return;
        if (full) {
            // The choices of the run before are remembered.
            EXPECT_EQ(dialog->templateEdit()->text(), dir.filePath(QStringLiteral("site.xml")));
            EXPECT_EQ(dialog->outputEdit()->text(), out());
        }
        startRun(templateWithPin("4321"));
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(runEventsUntil([&] { return records.size() == 1 && turnedAway > 0; })) << received();
        EXPECT_EQ(records[0].result, TUnitRound::Result::Verified) << records[0].detail.toStdString();
        EXPECT_NE(received().find("c 66 0 4321 ffff\n"), std::string::npos) << received();
        const QString serial = records[0].identity.serial;
        const QString unitFile = out() + QLatin1Char('/') + serial + QStringLiteral(".xml");
        EXPECT_TRUE(fileBytes(unitFile).contains("<pin value=\"4321\"/>"));
        EXPECT_TRUE(dialog->countsLabel()->text().contains(QLatin1Char('1')));
        ASSERT_EQ(dialog->table()->rowCount(), 1);
        EXPECT_EQ(dialog->table()->item(0, 1)->text(), serial);

        // Turned away: nothing more is written while it stays on the adapter.
        const std::size_t seen = sim->receivedLines().size();
        ASSERT_TRUE(runEventsUntil([&] { return sim->receivedLines().size() > seen + 3 && dialog->againButton()->isEnabled(); }));
        const std::vector<std::string> later = sim->receivedLines();
        for (std::size_t i = seen; i < later.size(); ++i)
            EXPECT_FALSE(later[i].starts_with("c 66 ")) << later[i];
        dialog->againButton()->click();
        ASSERT_TRUE(runEventsUntil([&] { return records.size() == 2; })) << received();
        EXPECT_EQ(records[1].identity.serial, serial);

        dialog->stopButton()->click();
        ASSERT_TRUE(runEventsUntil([&] { return !dialog->running(); }));
        const QList<QByteArray> rows = fileBytes(out() + QStringLiteral("/production.csv")).split('\n');
        ASSERT_EQ(rows.size(), 4); // header, two units, the last line end
        EXPECT_TRUE(rows[1].contains("," + serial.toLatin1() + ",")) << rows[1].toStdString();
        EXPECT_TRUE(rows[1].contains(",verified,")) << rows[1].toStdString();
        form->connection->closeConnection();
        form.reset();
        sim->stop();
    }
}

// A template that cannot be loaded never starts the run.
TEST_F(Production, ABadTemplateStartsNothing) {
    sim = std::make_unique<devsim::QuillonSim>(devsim::SimOptions{});
    ASSERT_TRUE(sim->start()) << sim->lastError();
    openWindow(false);
    if (HasFatalFailure())
        return;
    const QString bad = dir.filePath(QStringLiteral("bad.xml"));
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<wurzelQUILLON><pin value=\"1\"/></wurzelQUILLON><second/>");
    f.close();
    dialog->templateEdit()->setText(bad);
    dialog->outputEdit()->setText(out());
    dialog->startButton()->click();
    EXPECT_FALSE(dialog->running());
    EXPECT_TRUE(dialog->startButton()->isEnabled());
    EXPECT_TRUE(dialog->resultLabel()->text().contains(QStringLiteral("bad.xml")))
        << dialog->resultLabel()->text().toStdString();
    runEventsFor(300);
    EXPECT_TRUE(sim->receivedLines().empty());
}

namespace {

// Ten units with their own serial numbers; unit `lost` (if any) loses its
// cable at its first write.
std::vector<devsim::SimOptions> tenUnits(int lost = -1) {
    std::vector<devsim::SimOptions> units;
    for (int i = 0; i < 10; ++i) {
        devsim::SimOptions o;
        o.psn = 0x12345 + static_cast<std::uint32_t>(i);
        if (i == lost)
            o.unplugAt = devsim::QueryRepeat{"c 66", 1};
        units.push_back(o);
    }
    return units;
}

} // namespace

class ProductionInView : public Production, public ::testing::WithParamInterface<bool> {};

// Ten different units in one run, in each view: ten files, each with its own
// serial number and the template's PIN, ten CSV rows. (One test per view: a
// run takes some 50 s at the program's own pace, more on a busy machine.)
TEST_P(ProductionInView, TenUnitsInOneRun) {
    sim = std::make_unique<devsim::QuillonSim>(devsim::SimOptions{}, tenUnits());
    ASSERT_TRUE(sim->start()) << sim->lastError();
    openWindow(GetParam());
    if (HasFatalFailure())
        return;
    // The technician swaps the unit once its result is shown.
    afterRecord = [this](const TProductionRun::Record&) { sim->next(); };
    startRun(templateWithPin("1357"));
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(runEventsUntil([&] { return records.size() == 10; }, 240000)) << records.size();
    dialog->stopButton()->click();
    ASSERT_TRUE(runEventsUntil([&] { return !dialog->running(); }));

    QSet<QString> serials;
    for (const auto& r : records) {
        EXPECT_EQ(r.result, TUnitRound::Result::Verified) << r.detail.toStdString();
        serials.insert(r.identity.serial);
        const QByteArray saved = fileBytes(out() + QLatin1Char('/') + r.identity.serial + QStringLiteral(".xml"));
        EXPECT_TRUE(saved.contains("<pin value=\"1357\"/>")) << r.identity.serial.toStdString();
        EXPECT_TRUE(saved.contains("<serialnumber value=\"" + r.identity.serial.toLatin1() + "\"/>"));
    }
    EXPECT_EQ(serials.size(), 10);
    for (std::size_t k = 0; k < sim->unitCount(); ++k)
        EXPECT_EQ(sim->unitValues(k).registers.at(0x0).first, 0x1357) << k;
    const QList<QByteArray> rows = fileBytes(out() + QStringLiteral("/production.csv")).split('\n');
    EXPECT_EQ(rows.size(), 12); // header, ten units, the last line end
}

INSTANTIATE_TEST_SUITE_P(Views, ProductionInView, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "FullView" : "LumoView");
                         });

// A unit pulled out in the middle of its write is recorded as lost, never as
// done; the next unit is programmed.
TEST_F(Production, AUnitPulledOutMidWriteIsRecordedLost) {
    sim = std::make_unique<devsim::QuillonSim>(devsim::SimOptions{}, tenUnits(0));
    ASSERT_TRUE(sim->start()) << sim->lastError();
    openWindow(false);
    if (HasFatalFailure())
        return;
    afterRecord = [this](const TProductionRun::Record&) { sim->next(); };
    startRun(templateWithPin("1357"));
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(runEventsUntil([&] { return records.size() == 2; }, 120000)) << records.size();
    dialog->stopButton()->click();
    ASSERT_TRUE(runEventsUntil([&] { return !dialog->running(); }));
    EXPECT_EQ(records[0].result, TUnitRound::Result::UnitLost);
    EXPECT_EQ(records[1].result, TUnitRound::Result::Verified) << records[1].detail.toStdString();
    EXPECT_NE(records[0].identity.serial, records[1].identity.serial);
    EXPECT_EQ(dialog->station()->counts().lost, 1);
    EXPECT_EQ(dialog->station()->counts().done, 1);
    const QByteArray csv = fileBytes(out() + QStringLiteral("/production.csv"));
    EXPECT_TRUE(csv.contains(",unit lost,")) << csv.toStdString();
}

namespace {

devsim::SimOptions unitWithPsn(std::uint32_t psn) {
    devsim::SimOptions o;
    o.psn = psn;
    return o;
}

QString cellText(const QTableWidget* table, int row, int column) {
    const QTableWidgetItem* item = table->item(row, column);
    return item != nullptr ? item->text() : QString();
}

} // namespace

// Two adapters ticked side by side, and a third added while the run is on:
// each port's row shows its unit and ends green, the list and the CSV hold
// each unit with its port. Meanwhile the main window shows the unit of the
// selected row, read-only. Closing the window ends the run instead; then the
// window shows what it showed before (its own template, not written
// anywhere) and is usable again.
TEST_F(Production, SeveralAdaptersSideBySide) {
    for (const std::uint32_t psn : {0x31000u, 0x32000u, 0x33000u}) {
        sims.push_back(
            std::make_unique<devsim::QuillonSim>(devsim::SimOptions{}, std::vector{unitWithPsn(psn)}));
        ASSERT_TRUE(sims.back()->start()) << sims.back()->lastError();
    }
    auto portOf = [this](int adapter) {
        return QString::fromStdString(sims[static_cast<std::size_t>(adapter)]->portPath());
    };
    openWindow(false, portOf(0));
    if (HasFatalFailure())
        return;
    const QString own = dir.filePath(QStringLiteral("own.xml"));
    {
        QFile f(own);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<wurzelQUILLON>\n\t<pin value=\"9876\"/>\n"
                "</wurzelQUILLON>\n");
    }
    ASSERT_TRUE(form->session->files().loadFrom(own, true));
    QLineEdit* serialField = form->lumoView ? form->ui.EditSerialNumberLumo : form->ui.EditSerialNumber;
    const QString serialBefore = serialField->text();
    const std::vector<std::string> marksBefore = form->unitModel().markedGroups();
    ASSERT_EQ(form->ui.EditPin->text(), QStringLiteral("9876"));
    ASSERT_TRUE(form->ui.ButtonPin_W->isEnabled());
    ASSERT_TRUE(form->ui.EditPin->isEnabled());

    // The window's port is offered ticked; the second adapter is added by hand.
    dialog->portEdit()->setText(portOf(1));
    dialog->addPortButton()->click();
    EXPECT_EQ(dialog->tickedPorts(), (QStringList{portOf(0), portOf(1)}));
    startRun(templateWithPin("1357"));
    if (HasFatalFailure())
        return;
    QTableWidget* ports = dialog->portTable();
    ASSERT_EQ(ports->rowCount(), 2);
    EXPECT_FALSE(form->ui.EditPin->isEnabled());
    EXPECT_FALSE(form->ui.SpeedButtonStart->isEnabled());
    EXPECT_FALSE(form->ui.ButtonAll_W->isEnabled());
    EXPECT_FALSE(form->ui.KonfigLaden->isEnabled());

    ASSERT_TRUE(runEventsUntil([&] { return records.size() == 2; }, 120000)) << records.size();
    // An adapter plugged in while the others work.
    dialog->portEdit()->setText(portOf(2));
    dialog->addPortButton()->click();
    ASSERT_EQ(ports->rowCount(), 3) << dialog->resultLabel()->text().toStdString();
    ASSERT_TRUE(runEventsUntil([&] { return records.size() == 3; }, 120000)) << records.size();

    std::map<QString, QString> serialOn; // port -> the unit programmed there
    for (const auto& r : records) {
        EXPECT_EQ(r.result, TUnitRound::Result::Verified) << r.detail.toStdString();
        serialOn[r.port] = r.identity.serial;
    }
    ASSERT_EQ(serialOn.size(), 3u);
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(cellText(ports, row, TProductionDialog::PortColPort), portOf(row));
        EXPECT_EQ(cellText(ports, row, TProductionDialog::PortColUnit), serialOn[portOf(row)]);
        const QTableWidgetItem* result = ports->item(row, TProductionDialog::PortColResult);
        EXPECT_EQ(result->text(), QStringLiteral("verified"));
        const QColor shown = result->background().color();
        EXPECT_GT(shown.green(), shown.red() + 60) << shown.name().toStdString();
        EXPECT_EQ(cellText(ports, row, TProductionDialog::PortColDone), QStringLiteral("1"));
    }
    QTableWidget* units = dialog->table();
    ASSERT_EQ(units->rowCount(), 3);
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(serialOn[cellText(units, row, TProductionDialog::ColPort)],
                  cellText(units, row, TProductionDialog::ColSerial));
    const QList<QByteArray> csv = fileBytes(out() + QStringLiteral("/production.csv")).split('\n');
    ASSERT_EQ(csv.size(), 5); // header, three units, the last line end
    for (const auto& [port, serial] : serialOn) {
        const auto row = std::find_if(csv.begin(), csv.end(), [&](const QByteArray& line) {
            return line.contains("," + serial.toLatin1() + ",");
        });
        ASSERT_NE(row, csv.end()) << serial.toStdString();
        EXPECT_TRUE(row->contains(",verified,")) << row->toStdString();
        EXPECT_TRUE(row->endsWith(port.toLatin1())) << row->toStdString();
    }

    // The window shows the unit of the row selected, as programmed.
    for (const int row : {1, 2, 0}) {
        SCOPED_TRACE(row);
        ports->selectRow(row);
        EXPECT_EQ(serialField->text().trimmed(), serialOn[portOf(row)]);
        EXPECT_EQ(form->ui.EditPin->text(), QStringLiteral("1357"));
    }
    EXPECT_FALSE(form->ui.EditPin->isEnabled());

    // Closing the window ends the run after its units, and the window stays.
    EXPECT_FALSE(form->close());
    ASSERT_TRUE(runEventsUntil([&] { return !dialog->running(); }));
    EXPECT_EQ(form->ui.EditPin->text(), QStringLiteral("9876"));
    EXPECT_EQ(serialField->text(), serialBefore);
    EXPECT_EQ(form->unitModel().markedGroups(), marksBefore);
    EXPECT_TRUE(form->ui.ButtonPin_W->isEnabled());
    EXPECT_TRUE(form->ui.EditPin->isEnabled());
    EXPECT_TRUE(form->ui.SpeedButtonStart->isEnabled());
    EXPECT_TRUE(form->ui.KonfigLaden->isEnabled());
}

// Started while the main window is connected to a unit, the run first ends
// that connection (the window must hold no port meanwhile) and programs the
// unit on that port. With changes typed into the window and not written, it
// does not start: ending the connection would lose them. The window's
// connections leave the dialog's choices alone.
TEST_F(Production, TheWindowLetsGoOfItsUnitUnlessChangesWouldBeLost) {
    sim = std::make_unique<devsim::QuillonSim>(devsim::SimOptions{});
    ASSERT_TRUE(sim->start()) << sim->lastError();
    openWindow(false);
    if (HasFatalFailure())
        return;
    const QString templ = templateWithPin("1357");
    dialog->templateEdit()->setText(templ);
    dialog->outputEdit()->setText(out());
    auto connectWindow = [this] {
        form->ui.SpeedButtonStart->click();
        return runEventsUntil([&] {
            const CConnection& c = *form->connection;
            return c.state() == Conn::Ready && c.outstanding().function == 0 && c.readAllStep() == 0 &&
                   !c.groupReading();
        });
    };
    ASSERT_TRUE(connectWindow()) << received();
    EXPECT_EQ(dialog->templateEdit()->text(), templ);
    EXPECT_EQ(dialog->outputEdit()->text(), out());
    EXPECT_TRUE(dialog->verifyBox()->isChecked());
    EXPECT_FALSE(dialog->stopButton()->isEnabled());

    startRun(templ);
    if (HasFatalFailure())
        return;
    EXPECT_FALSE(form->ui.SpeedButtonStart->isChecked());
    EXPECT_EQ(form->connection->exchange(), nullptr);
    ASSERT_TRUE(runEventsUntil([&] { return records.size() == 1; }, 60000)) << received();
    EXPECT_EQ(records[0].result, TUnitRound::Result::Verified) << records[0].detail.toStdString();
    EXPECT_EQ(sim->values().registers.at(0x0).first, 0x1357);
    dialog->stopButton()->click();
    ASSERT_TRUE(runEventsUntil([&] { return !dialog->running(); }));

    ASSERT_TRUE(connectWindow()) << received();
    form->ui.EditPin->setText(QStringLiteral("4444"));
    ASSERT_TRUE(form->unitModel().marked("ButtonPin_W"));
    dialog->startButton()->click();
    EXPECT_FALSE(dialog->running());
    EXPECT_TRUE(form->ui.SpeedButtonStart->isChecked());
    EXPECT_EQ(form->connection->state(), Conn::Ready);
    EXPECT_TRUE(dialog->resultLabel()->text().contains(QStringLiteral("not yet written")))
        << dialog->resultLabel()->text().toStdString();
}
