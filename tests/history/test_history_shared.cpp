// The history shared by several stations on a real PostgreSQL server, started
// by the test in a throw-away cluster: entries sent once even when the server
// goes away mid-run, and two stations (two processes of the program) that see
// each other's entries, the unit one of them programmed as a duplicate serial
// number, and a restore of what the other station wrote.
#include "EventLoop.h"
#include "PgServer.h"

#include "devsim/quillon_sim.h"
#include "history/HistoryStore.h"
#include "history/UnitHistory.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <memory>

namespace {

using history::CUnitHistory;

QCoreApplication& application() {
    return historyTestApplication();
}

class SharedHistory : public ::testing::Test {
protected:
    void SetUp() override {
        application();
        if (TPgServer::programFolder().isEmpty())
            GTEST_SKIP() << "PostgreSQL's server programs are not installed (Debian package postgresql): "
                            "the shared history is not tested";
        ASSERT_TRUE(dir.isValid());
        QString why;
        ASSERT_TRUE(server.start(&why)) << why.toStdString();
    }
    // Rows of a table on the server, and the distinct uids of the entries.
    int serverCount(const QString& sql) {
        int n = -1;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("count"));
            db.setHostName(QStringLiteral("127.0.0.1"));
            db.setPort(server.port());
            db.setUserName(QStringLiteral("tarvo"));
            db.setDatabaseName(QStringLiteral("history"));
            if (db.open()) {
                QSqlQuery q(db);
                if (q.exec(sql) && q.next())
                    n = q.value(0).toInt();
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("count"));
        return n;
    }
    QTemporaryDir dir;
    TPgServer server;
};

history::Entry writeEntry(int k) {
    history::Entry e;
    e.serial = QStringLiteral("00291000%1").arg(k % 3 + 1, 4, 10, QLatin1Char('0'));
    e.action = QString::fromLatin1(history::kWrite);
    e.result = QStringLiteral("verified");
    e.verified = true;
    e.content = QByteArray("<wurzelQUILLON/>");
    e.changes = {{QStringLiteral("PIN"), QStringLiteral("PIN"), QStringLiteral("0000"), QString::number(1000 + k)}};
    return e;
}

TEST_F(SharedHistory, TheServerStoppedMidRunGetsEveryEntryOnceWhenItIsBack) {
    CUnitHistory::Settings s;
    s.localPath = dir.filePath(QStringLiteral("history.sqlite"));
    s.sharedUri = server.uri();
    s.station = QStringLiteral("alpha");
    s.retrySeconds = 1;
    s.timeoutSeconds = 2;
    CUnitHistory h(s);
    ASSERT_TRUE(h.open()) << h.problem().toStdString();
    const auto sent = [&] { return h.sharedState() == CUnitHistory::Shared::Online && h.waiting() == 0; };
    for (int k = 0; k < 5; ++k)
        ASSERT_TRUE(h.record(writeEntry(k)));
    // (The count of entries waiting may lag a moment behind an entry just
    // made: the server's own count tells when they are there.)
    const auto onServer = [&](int n) {
        return sent() && serverCount(QStringLiteral("SELECT COUNT(*) FROM history_entry")) == n;
    };
    ASSERT_TRUE(runUntil([&] { return onServer(5); }, 30000)) << h.statusText().toStdString();

    QString why;
    ASSERT_TRUE(server.stop(&why)) << why.toStdString();
    for (int k = 5; k < 12; ++k)
        ASSERT_TRUE(h.record(writeEntry(k)));
    // The station works on; the status says that entries wait.
    // The count settles once the sender has tried after the last entry.
    ASSERT_TRUE(runUntil([&] { return h.sharedState() == CUnitHistory::Shared::Offline && h.waiting() == 7; }, 30000))
        << h.statusText().toStdString();
    EXPECT_TRUE(h.statusText().contains(QLatin1String("not reachable"))) << h.statusText().toStdString();
    EXPECT_EQ(h.lookup(QStringLiteral("002910000001"))->size(), 4); // from the station's own store

    ASSERT_TRUE(server.start(&why)) << why.toStdString();
    ASSERT_TRUE(runUntil([&] { return onServer(12); }, 60000)) << h.statusText().toStdString();
    runUntil([] { return false; }, 500); // nothing more arrives
    EXPECT_EQ(serverCount(QStringLiteral("SELECT COUNT(*) FROM history_entry")), 12);
    EXPECT_EQ(serverCount(QStringLiteral("SELECT COUNT(DISTINCT uid) FROM history_entry")), 12);
    EXPECT_EQ(serverCount(QStringLiteral("SELECT COUNT(*) FROM history_change")), 12);

    // A sending whose answer was lost (the entries still marked unsent):
    // sent again, stored once.
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("local"));
        db.setDatabaseName(s.localPath);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("UPDATE history_entry SET sent = 0")));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("local"));
    EXPECT_TRUE(h.flush()) << h.statusText().toStdString();
    EXPECT_EQ(serverCount(QStringLiteral("SELECT COUNT(*) FROM history_entry")), 12);
    EXPECT_EQ(serverCount(QStringLiteral("SELECT COUNT(*) FROM history_change")), 12);
    const auto list = h.lookup(QStringLiteral("002910000001"));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->size(), 4);
}

// One station: the program run as a process with its own user folders.
struct Station {
    Station(QString stationName, QString stationFolder)
        : name(std::move(stationName)), folder(std::move(stationFolder)) {}
    QString name;
    QString folder;
    int exitCode = -1;
    QString out;
    QString err;
    // stopAfterLine: Ctrl+C once the first result line is out (a production
    // run that will not reach its count).
    bool run(const QString& uri, QStringList args, bool stopAfterLine = false) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QLatin1String(variable));
        for (const char* sub : {"config", "data", "state"})
            QDir().mkpath(folder + QLatin1Char('/') + QLatin1String(sub));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), folder + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), folder + QStringLiteral("/data"));
        env.insert(QStringLiteral("XDG_STATE_HOME"), folder + QStringLiteral("/state"));
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(folder);
        args = QStringList{QStringLiteral("EN"), QStringLiteral("--history-db"), uri, QStringLiteral("--station"), name} +
               args;
        p.start(QStringLiteral(TARVO_PROGRAM), args);
        out.clear();
        if (stopAfterLine) {
            QElapsedTimer t;
            t.start();
            while (!out.contains(QLatin1Char('\n')) && p.state() != QProcess::NotRunning && t.elapsed() < 240000) {
                p.waitForReadyRead(200);
                out += QString::fromLocal8Bit(p.readAllStandardOutput());
            }
            ::kill(static_cast<pid_t>(p.processId()), SIGINT);
        }
        if (!p.waitForFinished(240000)) {
            p.kill();
            p.waitForFinished();
            return false;
        }
        exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
        out += QString::fromLocal8Bit(p.readAllStandardOutput());
        err = QString::fromLocal8Bit(p.readAllStandardError());
        return true;
    }
    QStringList lines() const { return out.split(QLatin1Char('\n'), Qt::SkipEmptyParts); }
};

TEST_F(SharedHistory, TwoStationsSeeEachOthersEntriesTheDuplicateSerialAndRestore) {
    devsim::SimOptions unit;
    unit.psn = 0x52117;
    devsim::QuillonSim simA(unit);
    devsim::QuillonSim simB(unit); // another unit with the same serial number
    ASSERT_TRUE(simA.start()) << simA.lastError();
    ASSERT_TRUE(simB.start()) << simB.lastError();
    const QString templ = dir.filePath(QStringLiteral("site.xml"));
    {
        QFile f(templ);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<wurzelQUILLON>\n\t<pin value=\"2468\"/>\n"
                "</wurzelQUILLON>\n");
    }
    Station alpha{QStringLiteral("alpha"), dir.filePath(QStringLiteral("alpha"))};
    Station beta{QStringLiteral("beta"), dir.filePath(QStringLiteral("beta"))};
    const auto production = [&](Station& s, const devsim::QuillonSim& sim, bool stop) {
        return s.run(server.uri(),
                     {QStringLiteral("--port"), QString::fromStdString(sim.portPath()), QStringLiteral("--production"),
                      templ, QStringLiteral("--out"), s.folder + QStringLiteral("/out"), QStringLiteral("--count"),
                      QStringLiteral("1")},
                     stop);
    };

    ASSERT_TRUE(production(alpha, simA, false));
    ASSERT_EQ(alpha.exitCode, 0) << alpha.err.toStdString();
    const QStringList fields = alpha.lines().value(0).split(QLatin1Char('\t'));
    ASSERT_EQ(fields.value(1), QLatin1String("verified")) << alpha.out.toStdString();
    const QString serial = fields.value(0);
    EXPECT_EQ(simA.unitValues(0).registers.at(0x0).first, 0x2468);

    // The other station sees what alpha did: its read, write and production row.
    ASSERT_TRUE(beta.run(server.uri(), {QStringLiteral("--history"), serial}));
    ASSERT_EQ(beta.exitCode, 0) << beta.err.toStdString();
    QStringList actions;
    for (const QString& line : beta.lines()) {
        const QStringList f = line.split(QLatin1Char('\t'));
        EXPECT_EQ(f.value(6), QLatin1String("alpha")) << line.toStdString();
        actions << f.value(1);
    }
    EXPECT_EQ(actions, (QStringList{QStringLiteral("production"), QStringLiteral("write"), QStringLiteral("read")}))
        << beta.out.toStdString();

    // A unit with that serial number on beta's adapter: not programmed.
    ASSERT_TRUE(production(beta, simB, true));
    EXPECT_EQ(beta.exitCode, 1) << beta.err.toStdString();
    const QStringList turned = beta.lines().value(0).split(QLatin1Char('\t'));
    EXPECT_EQ(turned.value(1), QLatin1String("duplicate serial")) << beta.out.toStdString();
    EXPECT_TRUE(turned.value(7).contains(QLatin1String("station alpha"))) << beta.out.toStdString();
    EXPECT_NE(simB.unitValues(0).registers.at(0x0).first, 0x2468);

    // Alpha sees beta's row; beta undoes alpha's write on alpha's unit.
    ASSERT_TRUE(alpha.run(server.uri(), {QStringLiteral("--history"), serial, QStringLiteral("--json")}));
    EXPECT_TRUE(alpha.lines().value(0).contains(QLatin1String("\"station\":\"beta\""))) << alpha.out.toStdString();
    EXPECT_TRUE(alpha.lines().value(0).contains(QLatin1String("duplicate serial"))) << alpha.out.toStdString();
    ASSERT_TRUE(beta.run(server.uri(), {QStringLiteral("--port"), QString::fromStdString(simA.portPath()),
                                        QStringLiteral("--restore"), serial}));
    EXPECT_EQ(beta.exitCode, 0) << beta.err.toStdString();
    EXPECT_EQ(beta.lines().value(0).split(QLatin1Char('\t')).value(1), QLatin1String("verified")) << beta.out.toStdString();
    EXPECT_EQ(simA.unitValues(0).registers.at(0x0).first, 0x0000);
    simA.stop();
    simB.stop();
}

} // namespace
