// The station's history on a real SQLite file: entries kept and found, the
// schema's versions, the backups taken in, what a restore picks; and the
// entries a session against the simulated unit leaves (read-all, write-all,
// one group's write, a factory reset).
#include "app/ProductionRun.h"
#include "config/ConfigFiles.h"
#include "config/UnitBackups.h"
#include "config/WriteCheck.h"
#include "model/UnitFields.h"
#include "model/UnitModel.h"
#include "connection/Connection.h"
#include "connection/FunctionIds.h"
#include "devsim/quillon_sim.h"
#include "history/HistoryStore.h"
#include "history/UnitHistory.h"
#include "EventLoop.h"
#include "params/IdentificationGroup.h"
#include "session/HeadlessFront.h"
#include "session/UnitSession.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using history::CUnitHistory;
using history::Entry;

QCoreApplication& application() {
    return historyTestApplication();
}

Entry entry(const char* serial, const char* action, const char* result, const QDateTime& at, QByteArray content = {}) {
    Entry e;
    e.serial = QLatin1String(serial);
    e.action = QLatin1String(action);
    e.result = QLatin1String(result);
    e.time = at;
    e.firmware = QStringLiteral("F6.04.17");
    e.package = QStringLiteral("f0ff");
    e.content = std::move(content);
    return e;
}

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class History : public ::testing::Test {
protected:
    void SetUp() override {
        application();
        ASSERT_TRUE(dir.isValid());
    }
    std::unique_ptr<CUnitHistory> open(const QString& backups = {}) {
        CUnitHistory::Settings s;
        s.localPath = path();
        s.station = QStringLiteral("bench-1");
        s.user = QStringLiteral("tech");
        s.backupFolder = backups;
        auto h = std::make_unique<CUnitHistory>(s);
        EXPECT_TRUE(h->open()) << h->problem().toStdString();
        return h;
    }
    QString path() const { return dir.filePath(QStringLiteral("history.sqlite")); }
    QTemporaryDir dir;
    const QDateTime t0 = QDateTime(QDate(2026, 12, 1), QTime(9, 0, 0), QTimeZone::utc());
};

TEST_F(History, EntriesComeBackNewestFirstWithTheirFileAndChangesAndAreStoredOnce) {
    auto h = open();
    Entry read = entry("002910074565", history::kRead, "complete", t0, "<wurzelQUILLON/>");
    Entry write = entry("002910074565", history::kWrite, "verified", t0.addSecs(60));
    write.verified = true;
    write.groups = QStringLiteral("PIN, Alarm number");
    write.changes = {{QStringLiteral("PIN"), QStringLiteral("PIN"), QStringLiteral("0000"), QStringLiteral("4321")},
                     {QStringLiteral("Alarm"), QStringLiteral("Alarm number"), QString(), QStringLiteral("112")}};
    ASSERT_TRUE(h->record(read));
    ASSERT_TRUE(h->record(write));
    ASSERT_TRUE(h->record(entry("002910000001", history::kRead, "complete", t0.addSecs(30))));

    const auto list = h->lookup(QStringLiteral("002910074565"));
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 2);
    EXPECT_EQ((*list)[0].action, QLatin1String("write"));
    EXPECT_EQ((*list)[1].action, QLatin1String("read"));
    EXPECT_EQ((*list)[0].station, QLatin1String("bench-1"));
    EXPECT_EQ((*list)[0].user, QLatin1String("tech"));
    EXPECT_EQ((*list)[1].time, t0);
    EXPECT_TRUE((*list)[1].hasContent);
    EXPECT_FALSE((*list)[0].hasContent);

    const auto full = h->full((*list)[0].uid);
    ASSERT_TRUE(full);
    EXPECT_TRUE(full->verified);
    EXPECT_EQ(full->groups, QLatin1String("PIN, Alarm number"));
    ASSERT_EQ(full->changes.size(), 2);
    EXPECT_EQ(full->changes[0].before, QLatin1String("0000"));
    EXPECT_EQ(full->changes[0].after, QLatin1String("4321"));
    EXPECT_EQ(full->changes[1].field, QLatin1String("Alarm number"));
    EXPECT_EQ(h->full((*list)[1].uid)->content, QByteArray("<wurzelQUILLON/>"));

    // The same entry again (a sending repeated): stored once, its changes once.
    history::CHistoryStore store;
    ASSERT_TRUE(store.openLocal(path()));
    bool added = true;
    ASSERT_TRUE(store.add(*full, false, &added));
    EXPECT_FALSE(added);
    EXPECT_EQ(store.entries(QStringLiteral("002910074565"))->size(), 2);
    EXPECT_EQ(store.entry(full->uid)->changes.size(), 2);
}

TEST_F(History, AnOlderStoreIsMigratedAndANewerOneIsRefusedUntouched) {
    {
        // A store as the first version made it, with one entry.
        history::CHistoryStore v1;
        ASSERT_TRUE(v1.openLocal(path(), 1)) << v1.error().toStdString();
        EXPECT_EQ(v1.schemaVersion(), 1);
        Entry old = entry("002910074565", history::kRead, "complete", t0, "old");
        old.uid = QStringLiteral("old-1");
        ASSERT_TRUE(v1.add(old, false)) << v1.error().toStdString();
    }
    {
        auto h = open();
        const auto list = h->lookup(QStringLiteral("002910074565"));
        ASSERT_TRUE(list);
        ASSERT_EQ(list->size(), 1);
        EXPECT_EQ(h->full((*list)[0].uid)->content, QByteArray("old"));
        history::CHistoryStore store;
        ASSERT_TRUE(store.openLocal(path()));
        EXPECT_EQ(store.schemaVersion(), history::kSchemaVersion);
        EXPECT_EQ(store.unsentCount(), 1); // the entry waits for a shared server
    }
    {
        // A newer program's store: refused with the reason, not a byte changed.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("newer"));
        db.setDatabaseName(path());
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("PRAGMA journal_mode=DELETE")));
        ASSERT_TRUE(q.exec(QStringLiteral("UPDATE history_meta SET value='%1' WHERE key='schema'")
                               .arg(history::kSchemaVersion + 1)));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("newer"));
    const QByteArray before = QCryptographicHash::hash(fileBytes(path()), QCryptographicHash::Sha256);
    CUnitHistory::Settings s;
    s.localPath = path();
    CUnitHistory h(s);
    EXPECT_FALSE(h.open());
    EXPECT_TRUE(h.problem().contains(QLatin1String("newer program"))) << h.problem().toStdString();
    EXPECT_FALSE(h.record(entry("002910074565", history::kRead, "complete", t0)));
    EXPECT_EQ(QCryptographicHash::hash(fileBytes(path()), QCryptographicHash::Sha256), before);
}

TEST_F(History, ExistingBackupsAreTakenInOnceWhenTheStoreIsNew) {
    const QString backups = dir.filePath(QStringLiteral("backups"));
    ASSERT_TRUE(QDir().mkpath(backups + QStringLiteral("/0074565")));
    const QByteArray unit = "<?xml version=\"1.0\"?>\n<wurzelQUILLON>\n\t<serialnumber value=\"002910074565\"/>\n"
                            "\t<firmware value=\"F6.04.17\"/>\n\t<feature_package value=\"f0ff\"/>\n</wurzelQUILLON>\n";
    for (const char* name : {"2026-11-30_08-15-00.xml", "2026-12-01_10-00-00.xml", "2026-12-01_10-00-00_2.xml",
                             "notes.txt", "copy of 2026-12-01_10-00-00.xml"}) {
        QFile f(backups + QStringLiteral("/0074565/") + QLatin1String(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(unit);
    }
    {
        auto h = open(backups);
        const auto list = h->lookup(QStringLiteral("002910074565"));
        ASSERT_TRUE(list);
        ASSERT_EQ(list->size(), 3); // the backups, not the other files
        EXPECT_TRUE((*list)[0].file.endsWith(QLatin1String("2026-12-01_10-00-00_2.xml")));
        EXPECT_TRUE((*list)[2].file.endsWith(QLatin1String("2026-11-30_08-15-00.xml")));
        EXPECT_EQ((*list)[2].time, QDateTime(QDate(2026, 11, 30), QTime(8, 15, 0)).toUTC());
        EXPECT_EQ((*list)[0].result, QLatin1String("imported"));
        EXPECT_EQ((*list)[0].firmware, QLatin1String("F6.04.17"));
        EXPECT_EQ(h->full((*list)[0].uid)->content, unit);
    }
    // Opened again: nothing taken in twice.
    auto h = open(backups);
    EXPECT_EQ(h->lookup(QStringLiteral("002910074565"))->size(), 3);
}

TEST_F(History, RestorePicksTheReadAtATimeOrTheOneBeforeTheLatestWrite) {
    auto h = open();
    const char* serial = "002910074565";
    ASSERT_TRUE(h->record(entry(serial, history::kRead, "complete", t0, "first")));
    ASSERT_TRUE(h->record(entry(serial, history::kWrite, "verified", t0.addSecs(10))));
    ASSERT_TRUE(h->record(entry(serial, history::kRead, "complete", t0.addSecs(3600), "second")));
    ASSERT_TRUE(h->record(entry(serial, history::kRead, "incomplete", t0.addSecs(3700))));
    ASSERT_TRUE(h->record(entry(serial, history::kWrite, "verified", t0.addSecs(3720))));
    const struct {
        QDateTime at;
        const char* content; // nullptr: nothing to restore
    } cases[] = {
        {{}, "second"},                              // undo of the latest write
        {t0.addSecs(3600), "second"},                // that read's second
        {t0.addMSecs(3600 * 1000 - 1), "first"},     // a moment before it
        {t0.addSecs(5), "first"},
        {t0.addSecs(-1), nullptr},                   // before any read
    };
    for (const auto& c : cases) {
        QString why;
        const auto point = h->restorePoint(QLatin1String(serial), c.at, &why);
        if (!c.content) {
            EXPECT_FALSE(point) << c.at.toString().toStdString();
            EXPECT_FALSE(why.isEmpty());
            continue;
        }
        ASSERT_TRUE(point) << why.toStdString();
        EXPECT_EQ(point->content, QByteArray(c.content)) << c.at.toString().toStdString();
    }
    QString why;
    EXPECT_FALSE(h->restorePoint(QStringLiteral("002910000009"), {}, &why));
    EXPECT_TRUE(why.contains(QLatin1String("no write"))) << why.toStdString();
}

TEST_F(History, AServerAddressWithAPasswordIsRefusedWithoutShowingIt) {
    CUnitHistory::Settings s;
    s.localPath = path();
    s.sharedUri = QStringLiteral("postgresql://tarvo:s3cret@db.example/history");
    CUnitHistory h(s);
    ASSERT_TRUE(h.open()); // the station's own history is kept all the same
    EXPECT_TRUE(h.problem().contains(QLatin1String("password"))) << h.problem().toStdString();
    for (const QString& said : {h.problem(), h.statusText(), h.sharedShown()})
        EXPECT_FALSE(said.contains(QLatin1String("s3cret"))) << said.toStdString();
    EXPECT_TRUE(h.record(entry("002910074565", history::kRead, "complete", t0)));
}

TEST(HistoryTexts, ServerAddressesAndTypedTimes) {
    const struct {
        const char* uri;
        const char* user;
        const char* host;
        int port;
        const char* database;
        bool ok;
    } addresses[] = {
        {"postgresql://tarvo@db.example:5433/history", "tarvo", "db.example", 5433, "history", true},
        {"postgres://db.example/history", "", "db.example", 5432, "history", true},
        {"postgresql://tarvo@/history?host=/run/postgresql", "tarvo", "/run/postgresql", 5432, "history", true},
        {"postgresql://tarvo:secret@db.example/history", "", "", 0, "", false}, // password: ~/.pgpass
        {"postgresql://db.example/history?password=x", "", "", 0, "", false},
        {"postgresql://db.example/", "", "", 0, "", false},
        {"mysql://db.example/history", "", "", 0, "", false},
        {"postgresql://db.example/history?sslmode=require", "", "db.example", 5432, "history", true},
    };
    for (const auto& a : addresses) {
        const history::ServerAddress s = history::parseServerAddress(QLatin1String(a.uri));
        EXPECT_EQ(s.error.isEmpty(), a.ok) << a.uri << ": " << s.error.toStdString();
        if (!a.ok)
            continue;
        EXPECT_EQ(s.user, QLatin1String(a.user)) << a.uri;
        EXPECT_EQ(s.host, QLatin1String(a.host)) << a.uri;
        EXPECT_EQ(s.port, a.port) << a.uri;
        EXPECT_EQ(s.database, QLatin1String(a.database)) << a.uri;
    }
    EXPECT_EQ(history::parseServerAddress(QStringLiteral("postgresql://db/h?sslmode=require")).options,
              QLatin1String("sslmode=require"));
    EXPECT_EQ(history::parseTime(QStringLiteral("2026-12-17 14:03:07Z")),
              QDateTime(QDate(2026, 12, 17), QTime(14, 3, 7), QTimeZone::utc()));
    EXPECT_EQ(history::parseTime(QStringLiteral("2026-12-17T14:03")), QDateTime(QDate(2026, 12, 17), QTime(14, 3)));
    EXPECT_FALSE(history::parseTime(QStringLiteral("yesterday")).isValid());
}

// A session on the simulated unit with the history installed.
class SessionHistory : public History {
protected:
    void SetUp() override {
        History::SetUp();
        history = open();
        CUnitHistory::install(history.get());
        ASSERT_TRUE(sim.start()) << sim.lastError();
        CHeadlessFront::Settings settings;
        settings.port = QString::fromStdString(sim.portPath());
        settings.languageCode = QStringLiteral("EN");
        front = std::make_unique<CHeadlessFront>(settings);
        session = std::make_unique<CUnitSession>(*front, *front, nullptr);
        front->attach(*session);
        QObject::connect(&session->connection(), &CConnection::readAllEnded, [this](bool) { ++readAlls; });
        QObject::connect(&session->connection(), &CConnection::writeAllEnded, [this](bool) { ++writeAlls; });
    }
    void TearDown() override {
        if (session && front->startDown()) {
            front->setStartDown(false);
            session->startChanged();
            runUntil([&] { return session->connection().state() == Conn::Idle; }, 10000);
        }
        session.reset();
        front.reset();
        sim.stop();
        CUnitHistory::install(nullptr);
    }
    QList<Entry> entries() {
        const auto list = history->lookup(session->identity().serial);
        return list ? *list : QList<Entry>();
    }
    devsim::QuillonSim sim{[] {
        devsim::SimOptions o;
        o.psn = 0x74565;
        return o;
    }()};
    std::unique_ptr<CUnitHistory> history;
    std::unique_ptr<CHeadlessFront> front;
    std::unique_ptr<CUnitSession> session;
    int readAlls = 0;
    int writeAlls = 0;
};

TEST_F(SessionHistory, ReadAllWriteAllAGroupWriteAndAResetEachLeaveAnEntry) {
    front->setStartDown(true);
    session->startChanged();
    ASSERT_TRUE(runUntil([&] { return readAlls == 1; }, 60000));
    ASSERT_TRUE(runUntil([&] { return session->connection().state() == Conn::Ready; }, 10000));
    auto list = entries();
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].action, QLatin1String("read"));
    EXPECT_EQ(list[0].result, QLatin1String("complete"));
    EXPECT_EQ(list[0].firmware, QLatin1String("F6.04.17"));
    EXPECT_EQ(list[0].file, session->backups().lastPath());
    EXPECT_EQ(history->full(list[0].uid)->content, fileBytes(session->backups().lastPath()));

    // Write-all with verify: the PIN changed, read back equal.
    session->writeCheck().setVerify(true);
    model::CUnitModel& unit = session->model();
    const std::size_t pin = *model::rowOf("pin");
    const GroupWriter* writer = session->connection().writerOf(conn::FnPin);
    ASSERT_NE(writer, nullptr);
    const char* pinButton = writer->button(session->context().isLumoView());
    ASSERT_NE(pinButton, nullptr);
    // As the window does on a technician's change: the value, and its group marked.
    unit.set(pin, std::string("4321"), model::Origin::Technician);
    unit.setMarked(pinButton, true);
    ASSERT_FALSE(session->connection().pendingWrites().isEmpty());
    session->connection().writeAllClick();
    ASSERT_TRUE(runUntil([&] { return entries().size() == 2; }, 60000));
    list = entries();
    EXPECT_EQ(list[0].action, QLatin1String("write"));
    EXPECT_EQ(list[0].result, QLatin1String("verified"));
    EXPECT_TRUE(list[0].verified);
    const auto write = history->full(list[0].uid);
    ASSERT_TRUE(write);
    ASSERT_EQ(write->changes.size(), 1);
    EXPECT_EQ(write->changes[0].before, QLatin1String("0000"));
    EXPECT_EQ(write->changes[0].after, QLatin1String("4321"));
    EXPECT_TRUE(write->content.contains("<pin value=\"4321\"/>"));

    // One group's own write (its write button).
    ASSERT_TRUE(runUntil([&] { return session->connection().state() == Conn::Ready; }, 10000));
    unit.set(pin, std::string("1111"), model::Origin::Technician);
    writer->click();
    session->connection().writeButtonClicked(conn::FnPin);
    ASSERT_TRUE(runUntil([&] { return entries().size() == 3; }, 30000));
    list = entries();
    EXPECT_EQ(list[0].action, QLatin1String("write"));
    EXPECT_EQ(list[0].result, QLatin1String("written"));
    EXPECT_FALSE(list[0].verified);
    EXPECT_EQ(history->full(list[0].uid)->changes.value(0).after, QLatin1String("1111"));
    EXPECT_EQ(sim.unitValues(0).registers.at(0x0).first, 0x1111);

    // A factory reset of the parameters.
    ASSERT_TRUE(runUntil([&] { return session->connection().state() == Conn::Ready; }, 10000));
    session->identification().factoryReset(1);
    ASSERT_TRUE(runUntil([&] { return entries().size() == 4; }, 30000));
    list = entries();
    EXPECT_EQ(list[0].action, QLatin1String("reset"));
    EXPECT_EQ(list[0].result, QLatin1String("done"));
    EXPECT_EQ(list[0].groups, QLatin1String("parameters"));
}

TEST_F(SessionHistory, AProductionUnitLeavesItsReadItsWriteAndItsRow) {
    const QString templ = dir.filePath(QStringLiteral("site.xml"));
    {
        QFile f(templ);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<wurzelQUILLON>\n\t<pin value=\"2468\"/>\n"
                "</wurzelQUILLON>\n");
    }
    TProductionRun run(*session);
    std::vector<TProductionRun::Record> records;
    QObject::connect(&run, &TProductionRun::unitRecorded,
                     [&](const TProductionRun::Record& record) { records.push_back(record); });
    ASSERT_TRUE(run.start({templ, dir.filePath(QStringLiteral("out")), true, 1, {}})) << run.error().toStdString();
    ASSERT_TRUE(runUntil([&] { return !run.running(); }, 120000));
    ASSERT_EQ(records.size(), 1u);
    ASSERT_EQ(records[0].result, TUnitRound::Result::Verified) << records[0].detail.toStdString();
    const auto list = history->lookup(records[0].identity.serial);
    ASSERT_TRUE(list);
    QStringList actions;
    for (const Entry& e : *list)
        actions << e.action + QLatin1Char(' ') + e.result;
    EXPECT_EQ(actions, (QStringList{QStringLiteral("production verified"), QStringLiteral("write verified"),
                                    QStringLiteral("read complete")}));
    const auto row = history->full(list->front().uid);
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->verified);
    EXPECT_EQ(row->file, QFileInfo(records[0].saved).absoluteFilePath());
    EXPECT_EQ(row->content, fileBytes(records[0].saved));
    // No other station's row in a store of one station: nothing turned away.
    EXPECT_FALSE(history->programmedElsewhere(records[0].identity.serial));
}

} // namespace
