// Nothing a unit holds is lost by accident: every read-all leaves a backup of
// what was read, a factory reset goes out only once the technician confirmed
// it (naming the unit, what it erases and its last backup), and closing the
// window with changes not written asks first.
#include "SimFixture.h"

#include "config/ConfigFiles.h"
#include "config/UnitBackups.h"
#include "connection/ChainProgress.h"
#include "connection/FunctionIds.h"
#include "devsim/quillon_sim.h"
#include "transport/platform/Sleeper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QUrl>

#include <string>
#include <vector>

namespace {

class BackupFixture : public SimFixture<::testing::Test> {
public:
    bool idle() const {
        const auto& c = *form->connection;
        return c.state() == Conn::Ready && c.readAllStep() == 0 && c.writeAllStepsLeft() == 0 &&
               !c.groupReading() && !c.groupWriting();
    }
    bool idleAfter(const char* prefix) {
        return runEventsUntil([&] { return sim->waitForLine(prefix, 0) && idle(); });
    }
    std::string received() const {
        std::string all;
        for (const std::string& l : sim->receivedLines())
            all += l + "\n";
        return all;
    }
    bool receivedStartingWith(const std::string& prefix) const { return countStartingWith(prefix) > 0; }
    int countStartingWith(const std::string& prefix) const {
        int n = 0;
        for (const std::string& l : sim->receivedLines())
            n += l.starts_with(prefix) ? 1 : 0;
        return n;
    }
    std::string debugText() const { return form->ui.RichEditDebug->toPlainText().toStdString(); }

    // The window (full view with ADVANCED) connected to the simulated unit,
    // read-all finished. Blocking waits are instant (closing waits 6 s).
    void connectAndReadAll(const devsim::SimOptions& options, bool fullView) {
        sim = std::make_unique<devsim::QuillonSim>(options);
        ASSERT_TRUE(sim->start()) << sim->lastError();
        form = std::make_unique<TFormMain>(fullView ? QStringList{QStringLiteral("ADVANCED")} : QStringList{});
        form->sleeper = &sleeper;
        form->confirmReset = [this](const TResetQuestion& q) {
            resetQuestions.push_back(q);
            return resetAnswer;
        };
        form->askUnwritten = [this](const TUnwrittenQuestion& q) {
            unwrittenQuestions.push_back(q);
            return unwrittenAnswer;
        };
        auto& f = *form;
        f.portChosen = true;
        f.ui.ComboBoxComPort->setEnabled(true);
        f.ui.ComboBoxComPort->setEditText(QString::fromStdString(sim->portPath()));
        f.ui.SpeedButtonStart->setEnabled(true);
        f.ui.SpeedButtonStart->click();
        ASSERT_TRUE(idleAfter("c 123 1")) << received() << debugText();
    }

    QString unitFolder() const { return CUnitBackups::unitFolder(form->deviceSerialNumber); }
    QStringList backups() const {
        return QDir(unitFolder()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }
    static QByteArray bytesOf(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    }
    QLabel* backupLabel() const { return form->findChild<QLabel*>(QStringLiteral("LabelBackup")); }
    bool labelIsRed() const {
        QLabel* l = backupLabel();
        return l->autoFillBackground() && l->palette().color(QPalette::Window) == form->colourOf(StatusColour::Red);
    }
    // A window that closed has given up its port.
    bool closed() const { return form->connection->exchange() == nullptr; }

    platform::InstantSleeper sleeper;
    std::vector<TResetQuestion> resetQuestions;
    bool resetAnswer = false;
    std::vector<TUnwrittenQuestion> unwrittenQuestions;
    TUnwrittenChoice unwrittenAnswer = TUnwrittenChoice::Cancel;
};

// ---------------------------------------------------------------- backups

class BackupAfterReadAll : public BackupFixture, public ::testing::WithParamInterface<bool> {};

// Read-all leaves exactly one backup holding what a save would write, says so
// beside the status bar (the green end of read-all stays) and names the file
// in the debug log. Backups made within the same second never replace one
// another.
TEST_P(BackupAfterReadAll, HoldsWhatASaveWouldWrite) {
    connectAndReadAll(devsim::SimOptions{}, GetParam());
    if (HasFatalFailure())
        return;
    const QStringList made = backups();
    ASSERT_EQ(made.size(), 1) << made.join(' ').toStdString();
    std::string stamp;
    int number = 0;
    EXPECT_TRUE(config::parseBackupFileName(made[0].toStdString(), stamp, number)) << made[0].toStdString();
    EXPECT_EQ(number, 1);
    const QString path = unitFolder() + QLatin1Char('/') + made[0];
    const std::string expected = form->findChild<CConfigFiles*>()->documentBytes();
    EXPECT_EQ(bytesOf(path).toStdString(), expected);
    EXPECT_NE(expected.find("<wurzelQUILLON>"), std::string::npos);

    EXPECT_EQ(backupLabel()->text(), form->programText("txtBackupSaved", "Backup saved"));
    EXPECT_TRUE(backupLabel()->isVisibleTo(form.get()));
    EXPECT_FALSE(labelIsRed());
    EXPECT_EQ(form->statusColour(), StatusColour::Lime) << form->ui.EditStatusBar->text().toStdString();
    EXPECT_NE(debugText().find(path.toStdString()), std::string::npos) << debugText();

    // Two more at once: three files, the first one untouched.
    const QString second = form->backups->saveBackup();
    const QString third = form->backups->saveBackup();
    EXPECT_EQ(backups().size(), 3) << backups().join(' ').toStdString();
    EXPECT_NE(second, third);
    EXPECT_NE(second, path);
    EXPECT_EQ(bytesOf(path).toStdString(), expected);
    EXPECT_EQ(bytesOf(third).toStdString(), expected);
    EXPECT_EQ(CUnitBackups::lastBackup(form->deviceSerialNumber), third);
}

INSTANTIATE_TEST_SUITE_P(Views, BackupAfterReadAll, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "FullView" : "LumoView");
                         });

// The backups folder cannot be made (a file stands where it should be): the
// label says so in red, the debug log names the reason, and read-all is done
// as ever (green, nothing outstanding).
TEST_F(BackupFixture, FailedBackupIsRedAndReadAllStillEnds) {
    const QString root = backupFolderPath();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(root).absolutePath()));
    QFile blocker(root);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    connectAndReadAll(devsim::SimOptions{}, false);
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(labelIsRed());
    const QString failed = form->programText("txtBackupFailed", "Backup failed: %1").arg(QString());
    EXPECT_TRUE(backupLabel()->text().startsWith(failed)) << backupLabel()->text().toStdString();
    EXPECT_FALSE(form->backups->lastSucceeded());
    EXPECT_NE(debugText().find("backup failed"), std::string::npos) << debugText();
    EXPECT_TRUE(idle());
    EXPECT_EQ(form->statusColour(), StatusColour::Lime) << form->ui.EditStatusBar->text().toStdString();
    EXPECT_TRUE(QFileInfo(root).isFile());
}

// The newest backup is found by its name: time stamp, then number (_10 after
// _9); files of other names are not backups.
TEST(BackupNames, NewestByTimeThenNumber) {
    struct Row {
        const char* name;
        bool isBackup;
        int number;
    };
    const Row rows[] = {
        {"2026-12-16_23-30-05.xml", true, 1},   {"2026-12-16_23-30-05_2.xml", true, 2},
        {"2026-12-16_23-30-05_10.xml", true, 10}, {"2026-12-16_23-30-05_1.xml", false, 0},
        {"2026-12-16_23-30-05_02.xml", false, 0}, {"2026-12-16_23-30-05.txt", false, 0},
        {"config_0012345.xml", false, 0},       {"2026-12-16 23-30-05.xml", false, 0},
        {"2026-12-16_23-30-05_x.xml", false, 0},
    };
    for (const Row& r : rows) {
        std::string stamp;
        int number = 0;
        EXPECT_EQ(config::parseBackupFileName(r.name, stamp, number), r.isBackup) << r.name;
        if (r.isBackup) {
            EXPECT_EQ(number, r.number) << r.name;
        }
    }
    EXPECT_EQ(config::backupFileName(0, 1).size(), std::string("1970-01-01_00-00-00.xml").size());
    EXPECT_TRUE(config::backupFileName(0, 3).ends_with("_3.xml"));

    const QString folder = CUnitBackups::unitFolder(42);
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_EQ(CUnitBackups::lastBackup(42), QString());
    for (const char* name : {"2026-12-16_23-30-05_9.xml", "2026-12-16_23-30-05_10.xml", "2026-12-16_23-30-04.xml",
                             "2025-01-01_00-00-00.xml", "zz-notes.xml"}) {
        QFile file(folder + QLatin1Char('/') + QLatin1String(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(QFileInfo(CUnitBackups::lastBackup(42)).fileName(), QStringLiteral("2026-12-16_23-30-05_10.xml"));
    EXPECT_TRUE(CUnitBackups::unitFolder(42).endsWith(QStringLiteral("/tarvo-programmer/backups/0000042")));
}

// File > Open backups folder hands the folder to the desktop; without a file
// manager the folder is named in red.
TEST_F(BackupFixture, OpenBackupsFolderNamesItWithoutAFileManager) {
    ensureTestApplication();
    form = std::make_unique<TFormMain>();
    std::vector<QUrl> opened;
    bool fileManager = true;
    form->openHelp = [&](const QUrl& url) {
        opened.push_back(url);
        return fileManager;
    };
    form->OpenBackupsFolderAction->trigger();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].toLocalFile(), backupFolderPath());
    EXPECT_TRUE(QFileInfo(backupFolderPath()).isDir());
    EXPECT_NE(form->statusColour(), StatusColour::Red);

    fileManager = false;
    form->OpenBackupsFolderAction->trigger();
    EXPECT_EQ(form->statusColour(), StatusColour::Red);
    EXPECT_TRUE(form->ui.EditStatusBar->text().contains(backupFolderPath())) << form->ui.EditStatusBar->text().toStdString();
}

// ---------------------------------------------------------------- resets

// Lumo view: the complete factory reset asks, naming the unit and the backup
// read-all just made. Cancel sends nothing and leaves the window as it was;
// confirmed, the reset goes out.
TEST_F(BackupFixture, CompleteResetIsSentOnlyWhenConfirmed) {
    connectAndReadAll(devsim::SimOptions{}, false);
    if (HasFatalFailure())
        return;
    auto& ui = form->ui;
    const QString serialShown = ui.EditSerialNumberLumo->text();
    ASSERT_FALSE(serialShown.isEmpty());
    const QString backup = CUnitBackups::lastBackup(form->deviceSerialNumber);
    ASSERT_FALSE(backup.isEmpty());

    resetAnswer = false;
    ui.ButtonTAGFactoryCompleteResLumo->click();
    ASSERT_EQ(resetQuestions.size(), 1u);
    const TResetQuestion& q = resetQuestions[0];
    EXPECT_EQ(q.kind, 2);
    EXPECT_EQ(q.lastBackup, backup);
    EXPECT_TRUE(q.text.contains(QString::asprintf("%07d", form->deviceSerialNumber))) << q.text.toStdString();
    EXPECT_TRUE(q.text.contains(q.erases)) << q.text.toStdString();
    EXPECT_TRUE(q.text.contains(backup)) << q.text.toStdString();
    EXPECT_EQ(ui.EditSerialNumberLumo->text(), serialShown); // the view was not set up afresh
    EXPECT_TRUE(idle()); // nothing was submitted

    resetAnswer = true;
    ui.ButtonTAGFactoryCompleteResLumo->click();
    EXPECT_EQ(resetQuestions.size(), 2u);
    EXPECT_TRUE(idleAfter("c 126 d 2 0")) << received() << debugText();
    // A reset the cancelled question had sent would have reached the unit first.
    EXPECT_EQ(countStartingWith("c 126"), 1) << received();
}

// Full view: each kind of reset says what it erases, and a unit without a
// backup is said to have none. Only the confirmed reset is sent.
TEST_F(BackupFixture, EachResetKindSaysWhatItErases) {
    connectAndReadAll(devsim::SimOptions{}, true);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(QDir(unitFolder()).removeRecursively());
    auto& ui = form->ui;
    // The first two buttons are disabled by the window definition; their
    // handlers are what the buttons run.
    resetAnswer = false;
    emit ui.ButtonTagFactoryRes->clicked();
    emit ui.ButtonTagFactoryResParam->clicked();
    ui.ButtonTAGFactoryCompleteRes->click();
    ASSERT_EQ(resetQuestions.size(), 3u);
    const QString none = form->programText("txtResetNoBackup", "There is no backup of this unit.");
    for (int kind = 0; kind < 3; ++kind) {
        const TResetQuestion& q = resetQuestions[static_cast<std::size_t>(kind)];
        EXPECT_EQ(q.kind, kind);
        EXPECT_TRUE(q.lastBackup.isEmpty());
        EXPECT_TRUE(q.text.contains(none)) << q.text.toStdString();
        EXPECT_FALSE(q.erases.isEmpty());
        for (int other = 0; other < kind; ++other)
            EXPECT_NE(q.erases, resetQuestions[static_cast<std::size_t>(other)].erases);
    }
    EXPECT_TRUE(idle()); // nothing was submitted

    resetAnswer = true;
    emit ui.ButtonTagFactoryResParam->clicked();
    EXPECT_TRUE(idleAfter("c 126 d 1 0")) << received() << debugText();
    // Resets the cancelled questions had sent would have reached the unit first.
    EXPECT_EQ(countStartingWith("c 126"), 1) << received();
}

// ---------------------------------------------------------------- closing

// A PIN typed and not written: closing asks and names the group. Cancel keeps
// the window open and connected; Discard closes without writing.
TEST_F(BackupFixture, CloseWithUnwrittenEditsAsksFirst) {
    connectAndReadAll(devsim::SimOptions{}, true);
    if (HasFatalFailure())
        return;
    auto& ui = form->ui;
    ui.EditPin->setText(QStringLiteral("4321"));
    ASSERT_TRUE(ui.ButtonPin_W->isEnabled());

    unwrittenAnswer = TUnwrittenChoice::Cancel;
    EXPECT_FALSE(form->close());
    ASSERT_EQ(unwrittenQuestions.size(), 1u);
    EXPECT_EQ(unwrittenQuestions[0].groups, QStringList{form->connection->progress().groupName(conn::FnPin)});
    EXPECT_FALSE(closed());
    EXPECT_TRUE(ui.SpeedButtonStart->isChecked());
    EXPECT_TRUE(idle());
    EXPECT_TRUE(ui.ButtonPin_W->isEnabled());

    unwrittenAnswer = TUnwrittenChoice::Discard;
    EXPECT_TRUE(form->close());
    EXPECT_EQ(unwrittenQuestions.size(), 2u);
    EXPECT_TRUE(closed());
    EXPECT_FALSE(receivedStartingWith("c 66 0 ")) << received();
}

// Without changes nothing is asked.
TEST_F(BackupFixture, CloseWithoutChangesDoesNotAsk) {
    connectAndReadAll(devsim::SimOptions{}, false);
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(form->close());
    EXPECT_TRUE(unwrittenQuestions.empty());
    EXPECT_TRUE(closed());
}

// Write all: the window closes once the unit confirmed every group.
TEST_F(BackupFixture, WriteAllOnCloseClosesWhenWritten) {
    connectAndReadAll(devsim::SimOptions{}, true);
    if (HasFatalFailure())
        return;
    form->ui.EditPin->setText(QStringLiteral("4321"));
    unwrittenAnswer = TUnwrittenChoice::WriteAll;
    EXPECT_FALSE(form->close()); // write-all first
    EXPECT_TRUE(runEventsUntil([&] { return closed(); })) << received() << debugText();
    EXPECT_TRUE(receivedStartingWith("c 66 0 4321")) << received();
    EXPECT_EQ(unwrittenQuestions.size(), 1u);
}

// Write all that the unit does not confirm (the off-hook write is refused):
// the window stays open and connected, red, naming the group; closing again
// asks again.
TEST_F(BackupFixture, WriteAllOnCloseThatFailsKeepsTheWindow) {
    devsim::SimOptions o;
    o.refusesWriteRegisters = {0x35};
    connectAndReadAll(o, true);
    if (HasFatalFailure())
        return;
    auto& ui = form->ui;
    QRadioButton* other = ui.RadioButtonOffHook_0->isChecked() ? ui.RadioButtonOffHook_1 : ui.RadioButtonOffHook_0;
    other->click();
    ASSERT_TRUE(ui.ButtonOffHook_W->isEnabled());

    unwrittenAnswer = TUnwrittenChoice::WriteAll;
    EXPECT_FALSE(form->close());
    ASSERT_TRUE(runEventsUntil([&] { return form->connection->progress().running() == CChainProgress::Chain::None && idle(); }))
        << received() << debugText();
    // A close put off to the event loop would have come before these ticks.
    EXPECT_TRUE(runTicks(form->TimerTick, 3));
    EXPECT_FALSE(closed());
    EXPECT_TRUE(ui.SpeedButtonStart->isChecked());
    EXPECT_EQ(form->statusColour(), StatusColour::Red);
    EXPECT_TRUE(ui.ButtonOffHook_W->isEnabled());

    unwrittenAnswer = TUnwrittenChoice::Cancel;
    EXPECT_FALSE(form->close());
    EXPECT_EQ(unwrittenQuestions.size(), 2u);
    EXPECT_FALSE(closed());
}

} // namespace
