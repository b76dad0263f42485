// The unit history in the window, on a history of its own (an SQLite file in
// a temporary data folder) and the simulated unit: the window's read and
// write are listed, two entries are compared side by side, and Restore
// writes an entry's file back onto its own unit, never onto another.
#include "SimFixture.h"

#include "app/HistoryDialog.h"
#include "app/ProductionDialog.h"
#include "config/ConfigDocument.h"
#include "config/WriteCheck.h"
#include "connection/Connection.h"
#include "devsim/quillon_sim.h"
#include "history/UnitHistory.h"
#include "model/UnitModel.h"
#include "session/UnitSession.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include <memory>
#include <optional>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

QString cell(const QTableWidget* table, int row, int column) {
    const QTableWidgetItem* item = table->item(row, column);
    return item != nullptr ? item->text() : QString();
}

// The rows of a table: "field | group | value ..." per row.
QStringList rowsOf(const QTableWidget* table) {
    QStringList rows;
    for (int r = 0; r < table->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < table->columnCount(); ++c)
            cells << cell(table, r, c);
        rows << cells.join(QStringLiteral(" | "));
    }
    return rows;
}

std::string shown(const QStringList& rows) {
    return rows.join(QLatin1Char('\n')).toStdString();
}

// A port on 127.0.0.1 that takes connections (the system does, into its
// queue) and never answers on them: a server that does not reply.
class SilentPort {
public:
    SilentPort() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fd_, 8) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        port_ = ntohs(address.sin_port);
    }
    ~SilentPort() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    SilentPort(const SilentPort&) = delete;
    SilentPort& operator=(const SilentPort&) = delete;
    int port() const { return port_; } // 0: none could be opened

private:
    int fd_ = -1;
    int port_ = 0;
};

class HistoryE2E : public SimFixture<> {
protected:
    // The history's store in the data folder the test main gives each test
    // (an empty XDG_DATA_HOME of its own), installed before the window is
    // made, as the program does.
    void SetUp() override {
        SimFixture::SetUp();
        if (HasFatalFailure())
            return;
        history = std::make_unique<history::CUnitHistory>(history::CUnitHistory::Settings{});
        ASSERT_TRUE(history->open()) << history->problem().toStdString();
        history::CUnitHistory::install(history.get());
    }
    void TearDown() override {
        SimFixture::TearDown();
        history::CUnitHistory::install(nullptr);
        history.reset();
    }

    void startSim() {
        sim = std::make_unique<devsim::QuillonSim>(devsim::SimOptions{});
        ASSERT_TRUE(sim->start()) << sim->lastError();
    }
    // The window (Lumo view, English), its changes question (when turned
    // on) answered Write and kept in `asked`.
    void makeForm(bool showChangesAndVerify = false) {
        {
            TProgramSettings settings;
            settings.setShowChangesBeforeWriting(showChangesAndVerify);
            settings.setVerifyAfterWriting(showChangesAndVerify);
        }
        form = std::make_unique<TFormMain>(QStringList{QStringLiteral("EN")});
        form->portChosen = true;
        form->askChanges = [this](const TChangesQuestion& q) {
            asked.push_back(q);
            return TChangesAnswer{true, true};
        };
    }
    bool idle() const {
        const CConnection& c = *form->connection;
        return c.state() == Conn::Ready && c.outstanding().function == 0 && c.readAllStep() == 0 &&
               c.writeAllStepsLeft() == 0 && !c.readingBack();
    }
    // Start on the simulator's port: connected and read (read-all).
    void connectWindow() {
        form->ui.ComboBoxComPort->setEnabled(true);
        form->ui.ComboBoxComPort->setEditText(QString::fromStdString(sim->portPath()));
        form->ui.SpeedButtonStart->setEnabled(true);
        form->ui.SpeedButtonStart->click();
        ASSERT_TRUE(runEventsUntil([&] { return sim->waitForLine("c 123 1", 0) && idle(); })) << debugText();
    }
    // The PIN typed into the window and written with write-all.
    void writePin(const QString& pin) {
        form->ui.EditPin->setText(pin);
        form->ui.ButtonAll_W->click();
        ASSERT_TRUE(runEventsUntil([&] { return idle() && !form->unitModel().marked("ButtonPin_W"); }))
            << debugText();
    }
    std::size_t entriesOf(const QString& serial) {
        const auto entries = history->lookup(serial);
        return entries ? static_cast<std::size_t>(entries->size()) : 0;
    }
    THistoryDialog* openDialog() {
        form->HistoryClick();
        return form->historyDialog;
    }
    // Selects the rows of the dialog's list (the others not).
    static void select(THistoryDialog* dialog, const std::vector<int>& rows) {
        QTableWidget* table = dialog->table();
        table->clearSelection();
        for (const int row : rows)
            table->selectionModel()->select(table->model()->index(row, 0),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    std::string debugText() const { return form->ui.RichEditDebug->toPlainText().toStdString(); }
    std::size_t row(const char* element) const { return *model::rowOf(element); }
    QString caption(const char* element) const { return form->session->writeCheck().caption(row(element)); }
    QString group(const char* element) const { return form->session->writeCheck().groupOf(row(element)); }

    std::unique_ptr<history::CUnitHistory> history;
    std::vector<TChangesQuestion> asked;
};

} // namespace

// The window's read-all is listed for the unit connected, newest first with
// the write that follows it (the list follows the history as it records);
// one entry shows its file's values or its changes, two are compared field
// by field, the older entry's value on the left.
TEST_F(HistoryE2E, TheWindowsReadAndWriteAreListedAndCompared) {
    startSim();
    makeForm();
    connectWindow();
    if (HasFatalFailure())
        return;
    const QString serial = form->session->identity().serial;
    ASSERT_TRUE(history::isSerialText(serial)) << serial.toStdString();
    ASSERT_TRUE(runEventsUntil([&] { return entriesOf(serial) == 1; }));

    THistoryDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->serialEdit()->text(), serial);
    QTableWidget* list = dialog->table();
    ASSERT_EQ(list->rowCount(), 1) << dialog->messageLabel()->text().toStdString();
    EXPECT_EQ(cell(list, 0, THistoryDialog::ColAction), QStringLiteral("read"));
    EXPECT_EQ(cell(list, 0, THistoryDialog::ColResult), QStringLiteral("complete"));
    EXPECT_EQ(cell(list, 0, THistoryDialog::ColFirmware), form->session->identity().firmware);

    const QString pin = form->ui.EditPin->text();
    const QString lsvol = form->ui.EditLsVol->text();
    const QString newPin = pin == QLatin1String("2468") ? QStringLiteral("1357") : QStringLiteral("2468");
    select(dialog, {0});
    const QStringList values = rowsOf(dialog->detailTable());
    EXPECT_TRUE(values.contains(caption("pin") + " | " + group("pin") + " | " + pin)) << shown(values);
    EXPECT_TRUE(values.contains(caption("lsvol") + " | " + group("lsvol") + " | " + lsvol)) << shown(values);
    EXPECT_TRUE(dialog->restoreButton()->isEnabled());

    writePin(newPin);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(runEventsUntil([&] { return list->rowCount() == 2; }));
    EXPECT_EQ(cell(list, 0, THistoryDialog::ColAction), QStringLiteral("write"));
    EXPECT_EQ(cell(list, 1, THistoryDialog::ColAction), QStringLiteral("read"));

    // The write alone: what it changed.
    select(dialog, {0});
    EXPECT_EQ(rowsOf(dialog->detailTable()),
              QStringList{caption("pin") + " | " + group("pin") + " | " + pin + " | " + newPin});

    // Both: only the PIN differs, the read's value first.
    select(dialog, {1, 0});
    EXPECT_EQ(rowsOf(dialog->detailTable()),
              QStringList{caption("pin") + " | " + group("pin") + " | " + pin + " | " + newPin});
    EXPECT_FALSE(dialog->restoreButton()->isEnabled());
}

// Restore on the unit the entry is of: its file is loaded into the window,
// the changes are asked about as before any write-all, and the unit holds
// the entry's values again.
TEST_F(HistoryE2E, RestoreWritesTheEntrysFileBackOntoItsUnit) {
    startSim();
    makeForm(true);
    connectWindow();
    if (HasFatalFailure())
        return;
    const QString serial = form->session->identity().serial;
    ASSERT_TRUE(runEventsUntil([&] { return entriesOf(serial) == 1; }));
    const QString pin = form->ui.EditPin->text();
    const auto pinRegister = [this] { return sim->values().registers.at(0x0).first; };
    const auto pinBefore = pinRegister();
    writePin(pin == QLatin1String("2468") ? QStringLiteral("1357") : QStringLiteral("2468"));
    if (HasFatalFailure())
        return;
    ASSERT_NE(pinRegister(), pinBefore);

    THistoryDialog* dialog = openDialog();
    ASSERT_TRUE(runEventsUntil([&] { return dialog->table()->rowCount() == 2; }));
    select(dialog, {1}); // the read
    ASSERT_TRUE(dialog->restoreButton()->isEnabled());
    asked.clear();
    dialog->restoreButton()->click();
    ASSERT_EQ(asked.size(), 1u) << dialog->messageLabel()->text().toStdString();
    const auto& changes = asked[0].changes;
    ASSERT_EQ(changes.size(), 1) << debugText();
    EXPECT_EQ(changes[0].after, pin);
    EXPECT_TRUE(asked[0].warning.isEmpty()) << asked[0].warning.toStdString();
    ASSERT_TRUE(runEventsUntil([&] { return idle() && pinRegister() == pinBefore; })) << debugText();
    EXPECT_EQ(form->ui.EditPin->text(), pin);
    // The restore's write, read back, is listed on top.
    ASSERT_TRUE(runEventsUntil([&] { return dialog->table()->rowCount() == 3; }));
    EXPECT_EQ(cell(dialog->table(), 0, THistoryDialog::ColAction), QStringLiteral("write"));
    EXPECT_EQ(cell(dialog->table(), 0, THistoryDialog::ColResult), QStringLiteral("verified"));
}

// Restore loads nothing while no unit is connected, nor onto another unit
// than the entry's; the dialog says why. The dialog follows the window to
// the unit connected.
TEST_F(HistoryE2E, RestoreRefusesAMissingOrOtherUnit) {
    startSim();
    makeForm(true);
    const QString other = QStringLiteral("009900000001");
    history::Entry entry;
    entry.serial = other;
    entry.action = QString::fromLatin1(history::kRead);
    entry.result = QStringLiteral("complete");
    entry.file = QStringLiteral("/elsewhere/config_009900000001.xml");
    entry.content = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<wurzelQUILLON>\n\t<serialnumber value=\"" +
                    other.toLatin1() + "\"/>\n\t<pin value=\"9999\"/>\n</wurzelQUILLON>\n";
    entry.hasContent = true;
    ASSERT_TRUE(history->record(entry)) << history->problem().toStdString();

    THistoryDialog* dialog = openDialog();
    EXPECT_TRUE(dialog->serialEdit()->text().isEmpty());
    const auto restoreOther = [&] {
        EXPECT_TRUE(dialog->showSerial(other));
        EXPECT_EQ(dialog->table()->rowCount(), 1);
        select(dialog, {0});
        EXPECT_TRUE(dialog->restoreButton()->isEnabled());
        dialog->restoreButton()->click();
        return dialog->messageLabel()->text();
    };
    const QString pinBefore = form->ui.EditPin->text();
    const QString unconnected = restoreOther();
    EXPECT_TRUE(unconnected.contains(QStringLiteral("connect unit ") + other)) << unconnected.toStdString();
    EXPECT_EQ(form->ui.EditPin->text(), pinBefore);

    connectWindow();
    if (HasFatalFailure())
        return;
    const QString unit = form->session->identity().serial;
    ASSERT_NE(unit, other);
    EXPECT_EQ(dialog->serialEdit()->text(), unit);
    const QString pinOfUnit = form->ui.EditPin->text();
    const std::size_t sent = sim->receivedLines().size();
    const QString refused = restoreOther();
    EXPECT_TRUE(refused.contains(other) && refused.contains(unit)) << refused.toStdString();
    EXPECT_EQ(form->ui.EditPin->text(), pinOfUnit);
    EXPECT_TRUE(asked.empty());
    runEventsFor(300);
    EXPECT_EQ(sim->receivedLines().size(), sent);

    // An entry of another station whose file name is no plain name ("..",
    // a name that would leave the temporary folder) is loaded under a name
    // of the program's own.
    ASSERT_TRUE(runEventsUntil([&] { return entriesOf(unit) == 1; }));
    const auto read = history->lookup(unit);
    ASSERT_TRUE(read && read->size() == 1);
    history::Entry odd = *history->full(read->front().uid);
    odd.uid.clear();
    odd.time = {};
    odd.station = QStringLiteral("elsewhere");
    odd.file = QStringLiteral("/tmp/..");
    const QByteArray pinElement = "<pin value=\"" + pinOfUnit.toLatin1() + "\"/>";
    ASSERT_TRUE(odd.content.contains(pinElement));
    odd.content.replace(pinElement, pinOfUnit == QLatin1String("7777") ? "<pin value=\"6666\"/>"
                                                                       : "<pin value=\"7777\"/>");
    ASSERT_TRUE(history->record(odd));
    ASSERT_TRUE(dialog->showSerial(unit));
    ASSERT_TRUE(runEventsUntil([&] { return dialog->table()->rowCount() == 2; }));
    select(dialog, {0});
    // The changes question comes right after the load: the status bar then
    // names the file loaded. Cancel: nothing is written.
    QString loaded;
    form->askChanges = [&](const TChangesQuestion&) {
        loaded = form->statusText();
        return TChangesAnswer{false, true};
    };
    dialog->restoreButton()->click();
    EXPECT_TRUE(loaded.contains(QStringLiteral("config_") + unit + QStringLiteral(".xml"))) << loaded.toStdString();
    ASSERT_TRUE(runEventsUntil([&] { return idle(); }));
}

// Two entries compared: a field both know with other values is listed, a
// field a write without a file changed is listed against "not recorded", a
// field only one file holds is not; the older entry is on the left.
TEST_F(HistoryE2E, TwoEntriesShowTheFieldsThatDiffer) {
    makeForm();
    const QString serial = QStringLiteral("004400000002");
    const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-1);
    const auto file = [](const char* values) {
        return QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<wurzelQUILLON>\n") + values +
               "</wurzelQUILLON>\n";
    };
    const auto record = [&](int minute, const char* action, const QByteArray& content,
                            const QList<history::Change>& changes) {
        history::Entry e;
        e.serial = serial;
        e.time = start.addSecs(60 * minute);
        e.action = QString::fromLatin1(action);
        e.result = QStringLiteral("complete");
        e.content = content;
        e.hasContent = !content.isEmpty();
        if (e.hasContent)
            e.file = QStringLiteral("config_%1.xml").arg(minute);
        e.changes = changes;
        ASSERT_TRUE(history->record(e)) << history->problem().toStdString();
    };
    const QString pin = caption("pin") + " | " + group("pin");
    const QString lsvol = caption("lsvol") + " | " + group("lsvol");
    const QString sigvol = caption("sigvol") + " | " + group("sigvol");
    // Two fields of one caption (the PARK's length and check sum share
    // their label), told apart by their rows.
    ASSERT_EQ(caption("editparklen"), caption("editparkcs"));
    const QString parkcs = caption("editparkcs") + " | " + group("editparkcs");
    // A: a read; B: a write without a file; C: a read after it.
    record(0, history::kRead,
           file("<pin value=\"1111\"/><lsvol value=\"3\"/><editparklen value=\"31\"/><editparkcs value=\"6\"/>"),
           {});
    record(1, history::kWrite, {},
           {{group("pin"), caption("pin"), QStringLiteral("1111"), QStringLiteral("2222")},
            {group("sigvol"), caption("sigvol"), QString(), QStringLiteral("4")}});
    record(2, history::kRead,
           file("<pin value=\"2222\"/><lsvol value=\"5\"/><sigvol value=\"4\"/><editparklen value=\"31\"/>"
                "<editparkcs value=\"7\"/>"),
           {});
    if (HasFatalFailure())
        return;
    THistoryDialog* dialog = openDialog();
    ASSERT_TRUE(dialog->showSerial(serial));
    ASSERT_EQ(dialog->table()->rowCount(), 3); // C, B, A

    struct Pair {
        const char* what;
        std::vector<int> rows;
        QStringList listed; // nothing: no field differs
    };
    const Pair pairs[] = {
        {"read, then a write without a file", {2, 1},
         {pin + " | 1111 | 2222", sigvol + " | not recorded | 4"}},
        {"a write without a file, then a read that holds what it wrote", {0, 1}, {}},
        {"two reads", {0, 2}, {pin + " | 1111 | 2222", lsvol + " | 3 | 5", parkcs + " | 6 | 7"}},
    };
    for (const Pair& p : pairs) {
        SCOPED_TRACE(p.what);
        select(dialog, p.rows);
        EXPECT_EQ(rowsOf(dialog->detailTable()), p.listed);
        EXPECT_EQ(dialog->detailTable()->isVisibleTo(dialog), !p.listed.isEmpty());
        EXPECT_FALSE(dialog->detailLabel()->text().isEmpty());
    }

    // The older entry's values are on the left also in the table's header.
    select(dialog, {0, 2});
    EXPECT_TRUE(dialog->detailTable()->horizontalHeaderItem(2)->text().startsWith(history::shownTime(start)));
}

// The action and result words stored are shown in the window's language; a
// word the program does not know is shown as stored.
TEST_F(HistoryE2E, ActionsAndResultsInTheWindowsLanguage) {
    {
        QFile file(dir.filePath(QStringLiteral("languages.xml")));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QByteArray xml = file.readAll();
        file.close();
        xml.replace("</language>", "<txtHistActionProduction>Serie</txtHistActionProduction>"
                                   "<txtHistResultDuplicateSerial>doppelt</txtHistResultDuplicateSerial>"
                                   "<txtHistActionReset>Werksreset</txtHistActionReset>"
                                   "<txtHistResultNoAnswer>keine Antwort</txtHistResultNoAnswer></language>");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(xml);
    }
    form = std::make_unique<TFormMain>(QStringList{QStringLiteral("DE")});
    const QString serial = QStringLiteral("004400000004");
    const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-1);
    const struct {
        const char* action;
        const char* result;
        const char* shownAction;
        const char* shownResult;
    } rows[] = {
        {history::kProduction, "duplicate serial", "Serie", "doppelt"},
        {history::kReset, "no answer", "Werksreset", "keine Antwort"},
        {"calibration", "half done", "calibration", "half done"},
    };
    for (int i = 0; i < 3; ++i) {
        history::Entry e;
        e.serial = serial;
        e.time = start.addSecs(-i); // the table's order
        e.action = QLatin1String(rows[i].action);
        e.result = QLatin1String(rows[i].result);
        ASSERT_TRUE(history->record(e));
    }
    THistoryDialog* dialog = openDialog();
    ASSERT_TRUE(dialog->showSerial(serial));
    ASSERT_EQ(dialog->table()->rowCount(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(rows[i].action);
        EXPECT_EQ(cell(dialog->table(), i, THistoryDialog::ColAction), QLatin1String(rows[i].shownAction));
        EXPECT_EQ(cell(dialog->table(), i, THistoryDialog::ColResult), QLatin1String(rows[i].shownResult));
    }
}

// The File menu offers the history after the production run, and only while
// one is kept; without one the dialog says so.
TEST_F(HistoryE2E, TheMenuCommandIsOffWithoutAHistory) {
    makeForm();
    const QList<QAction*> items = form->ui.Datei->actions();
    const qsizetype production = items.indexOf(form->ProductionAction);
    ASSERT_GE(production, 0);
    EXPECT_EQ(items.value(production + 1), form->HistoryAction);
    emit form->ui.Datei->aboutToShow();
    EXPECT_TRUE(form->HistoryAction->isEnabled());

    history::CUnitHistory::install(nullptr);
    emit form->ui.Datei->aboutToShow();
    EXPECT_FALSE(form->HistoryAction->isEnabled());
    form.reset();
    makeForm();
    THistoryDialog* dialog = openDialog();
    EXPECT_EQ(dialog->statusLabel()->text(), QStringLiteral("No history is kept."));
    EXPECT_FALSE(dialog->showButton()->isEnabled());
    EXPECT_FALSE(dialog->showSerial(QStringLiteral("004400000002")));
    EXPECT_EQ(dialog->table()->rowCount(), 0);

    // A history that could not be opened says why: in red once the window
    // is shown, and as the menu command's tip.
    form.reset();
    history::CUnitHistory::setUnavailable(QStringLiteral("the history was made by a newer program"));
    makeForm();
    form->show();
    EXPECT_TRUE(form->statusText().contains(QLatin1String("newer program"))) << form->statusText().toStdString();
    emit form->ui.Datei->aboutToShow();
    EXPECT_FALSE(form->HistoryAction->isEnabled());
    EXPECT_TRUE(form->HistoryAction->toolTip().contains(QLatin1String("newer program")));
    history::CUnitHistory::setUnavailable({});
}

// The status line gives the history's state as the shared server's state
// changes (a server that takes the connection and never answers: tried, then
// not reachable), and the entries kept meanwhile as they are recorded (of any
// unit).
TEST_F(HistoryE2E, TheStatusLineFollowsTheSharedServer) {
    makeForm();
    const SilentPort silent;
    ASSERT_NE(silent.port(), 0);
    history::CUnitHistory::install(nullptr);
    history.reset();
    history::CUnitHistory::Settings settings;
    settings.sharedUri = QStringLiteral("postgresql://tarvo@127.0.0.1:%1/history").arg(silent.port());
    settings.timeoutSeconds = 3;
    history = std::make_unique<history::CUnitHistory>(settings);
    ASSERT_TRUE(history->open()) << history->problem().toStdString();
    history::CUnitHistory::install(history.get());
    THistoryDialog* dialog = openDialog();
    const auto status = [dialog] { return dialog->statusLabel()->text().toStdString(); };
    EXPECT_NE(status().find("connecting"), std::string::npos) << status();
    EXPECT_TRUE(runEventsUntil([&] { return status().find("not reachable: 0 entries") != std::string::npos; }))
        << status();

    history::Entry entry;
    entry.serial = QStringLiteral("004400000003"); // not the serial shown
    entry.action = QString::fromLatin1(history::kReset);
    entry.result = QStringLiteral("done");
    ASSERT_TRUE(history->record(entry));
    EXPECT_TRUE(runEventsUntil([&] { return status().find("not reachable: 1 entries") != std::string::npos; }))
        << status();

    // A production run started now cannot ask the other stations: its
    // window says so beside the counts.
    form->ProductionClick();
    ASSERT_NE(form->productionDialog, nullptr);
    const QLabel* state = form->productionDialog->historyStateLabel();
    EXPECT_FALSE(state->isHidden());
    EXPECT_TRUE(state->text().contains(QLatin1String("not reachable"))) << state->text().toStdString();
    EXPECT_TRUE(state->text().contains(QLatin1String("not checked"))) << state->text().toStdString();
    form->productionDialog->close();
}
