// Sessions without a window, against the simulator: a unit identified and
// read by a session on a QCoreApplication, and two sessions on two units in
// one process at once, each with its own port, timer and model.
#include "app/ProductionRun.h"
#include "config/UnitBackups.h"
#include "connection/Connection.h"
#include "devsim/quillon_sim.h"
#include "session/HeadlessFront.h"
#include "session/UnitSession.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

QCoreApplication& application() {
    static int argc = 1;
    static char name[] = "test_session";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    return *app;
}

// One simulated unit and a session on it.
struct Station {
    explicit Station(devsim::SimOptions options) : sim(std::move(options)) {}
    Station(devsim::SimOptions options, std::vector<devsim::SimOptions> units)
        : sim(std::move(options), std::move(units)) {}
    bool start() {
        if (!sim.start())
            return false;
        CHeadlessFront::Settings settings;
        settings.port = QString::fromStdString(sim.portPath());
        settings.languageCode = QStringLiteral("EN");
        front = std::make_unique<CHeadlessFront>(settings);
        session = std::make_unique<CUnitSession>(*front, *front, nullptr);
        front->attach(*session);
        QObject::connect(&session->connection(), &CConnection::readAllEnded, [this](bool complete) {
            readAllDone = true;
            readAllComplete = complete;
        });
        QObject::connect(&session->connection(), &CConnection::connectionEnded, [this] { ended = true; });
        return true;
    }
    devsim::QuillonSim sim;
    std::unique_ptr<CHeadlessFront> front;
    std::unique_ptr<CUnitSession> session;
    bool readAllDone = false;
    bool readAllComplete = false;
    bool ended = false;
};

bool runUntil(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

devsim::SimOptions unit(std::uint32_t psn, const char* firmware) {
    devsim::SimOptions o;
    o.psn = psn;
    o.firmware = firmware;
    return o;
}

TEST(Sessions, TwoUnitsAreReadAtOnceEachIntoItsOwnModel) {
    application();
    Station a(unit(0x11111, "F6.04.17"));
    Station b(unit(0x22222, "F6.05.02"));
    ASSERT_TRUE(a.start()) << a.sim.lastError();
    ASSERT_TRUE(b.start()) << b.sim.lastError();
    // Both connect in the same moment; neither waits for the other.
    a.front->setStartDown(true);
    b.front->setStartDown(true);
    ASSERT_TRUE(runUntil([&] { return a.readAllDone && b.readAllDone; }, 60000));
    EXPECT_TRUE(a.readAllComplete);
    EXPECT_TRUE(b.readAllComplete);
    EXPECT_EQ(a.session->connection().state(), Conn::Ready);
    EXPECT_EQ(b.session->connection().state(), Conn::Ready);

    // Each model holds its own unit, and nothing of the other.
    const CUnitSession::Identity ia = a.session->identity();
    const CUnitSession::Identity ib = b.session->identity();
    EXPECT_NE(ia.serial, ib.serial);
    EXPECT_TRUE(ia.serial.endsWith(QStringLiteral("69905"))) << ia.serial.toStdString(); // 0x11111
    EXPECT_TRUE(ib.serial.endsWith(QStringLiteral("139810"))) << ib.serial.toStdString(); // 0x22222
    EXPECT_FALSE(ia.checkDigit.isEmpty());
    EXPECT_EQ(ia.firmware, QStringLiteral("F6.04.17"));
    EXPECT_EQ(ib.firmware, QStringLiteral("F6.05.02"));
    // Each read-all left a backup of its own unit.
    EXPECT_FALSE(a.session->backups().lastPath().isEmpty());
    EXPECT_NE(a.session->backups().lastPath(), b.session->backups().lastPath());

    // Every command of a read-all went to its own unit: both simulators
    // received the same read-all, from the serial number to the battery.
    const auto la = a.sim.receivedLines();
    const auto lb = b.sim.receivedLines();
    const auto from = [](const std::vector<std::string>& lines) {
        return std::vector<std::string>(std::find(lines.begin(), lines.end(), std::string("c 34")), lines.end());
    };
    EXPECT_EQ(from(la), from(lb));
    ASSERT_FALSE(from(la).empty());
    EXPECT_EQ(from(la).back(), "c 123 1");

    // Releasing one ends that one only.
    a.front->setStartDown(false);
    ASSERT_TRUE(runUntil([&] { return a.ended; }, 10000));
    EXPECT_EQ(a.session->connection().state(), Conn::Idle);
    EXPECT_EQ(b.session->connection().state(), Conn::Ready);
    b.front->setStartDown(false);
    ASSERT_TRUE(runUntil([&] { return b.ended; }, 10000));
}

TEST(Sessions, ASilentUnitOnOnePortDoesNotHoldUpTheOther) {
    application();
    devsim::SimOptions silent;
    silent.silent = true;
    Station quiet(silent);
    Station a(unit(0x11111, "F6.04.17"));
    ASSERT_TRUE(quiet.start());
    ASSERT_TRUE(a.start());
    quiet.front->setStartDown(true);
    a.front->setStartDown(true);
    ASSERT_TRUE(runUntil([&] { return a.readAllDone; }, 60000));
    EXPECT_TRUE(a.readAllComplete);
    EXPECT_FALSE(quiet.readAllDone);
    EXPECT_NE(quiet.session->connection().state(), Conn::Ready);
    quiet.front->setStartDown(false);
    a.front->setStartDown(false);
    runUntil([&] { return a.ended && quiet.session->connection().state() == Conn::Idle; }, 10000);
}

// Two production runs at once, each on its own adapter with its own units,
// without a window: every unit is programmed from the template, saved and
// recorded in its own run's folder; neither run waits for the other.
TEST(Sessions, TwoProductionRunsProgramTheirOwnUnits) {
    application();
    QTemporaryDir dir;
    const QString templ = dir.filePath(QStringLiteral("site.xml"));
    {
        QFile f(templ);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<wurzelQUILLON>\n\t<pin value=\"2468\"/>\n"
                "</wurzelQUILLON>\n");
    }
    const auto units = [](std::uint32_t first) {
        std::vector<devsim::SimOptions> list;
        for (std::uint32_t k = 0; k < 3; ++k) {
            devsim::SimOptions o;
            o.psn = first + k;
            list.push_back(o);
        }
        return list;
    };
    Station a(devsim::SimOptions{}, units(0x30000));
    Station b(devsim::SimOptions{}, units(0x40000));
    ASSERT_TRUE(a.start()) << a.sim.lastError();
    ASSERT_TRUE(b.start()) << b.sim.lastError();
    struct Run {
        Station& station;
        QString out;
        std::unique_ptr<TProductionRun> run;
        std::vector<TProductionRun::Record> records;
    };
    Run runs[] = {{a, dir.filePath(QStringLiteral("a")), nullptr, {}}, {b, dir.filePath(QStringLiteral("b")), nullptr, {}}};
    for (Run& r : runs) {
        r.run = std::make_unique<TProductionRun>(*r.station.session);
        QObject::connect(r.run.get(), &TProductionRun::unitRecorded, [&r](const TProductionRun::Record& record) {
            r.records.push_back(record);
            r.station.sim.next(); // the technician swaps the unit
        });
        ASSERT_TRUE(r.run->start({templ, r.out, true, 3, {}})) << r.run->error().toStdString();
    }
    ASSERT_TRUE(runUntil([&] { return !runs[0].run->running() && !runs[1].run->running(); }, 240000));
    for (Run& r : runs) {
        ASSERT_EQ(r.records.size(), 3u);
        QSet<QString> serials;
        for (const auto& record : r.records) {
            EXPECT_EQ(record.result, TUnitRound::Result::Verified) << record.detail.toStdString();
            serials.insert(record.identity.serial);
            QFile saved(r.out + QLatin1Char('/') + record.identity.serial + QStringLiteral(".xml"));
            ASSERT_TRUE(saved.open(QIODevice::ReadOnly)) << saved.fileName().toStdString();
            EXPECT_TRUE(saved.readAll().contains("<pin value=\"2468\"/>"));
        }
        EXPECT_EQ(serials.size(), 3);
        for (std::size_t k = 0; k < r.station.sim.unitCount(); ++k)
            EXPECT_EQ(r.station.sim.unitValues(k).registers.at(0x0).first, 0x2468) << k;
    }
    // Each run holds its own units only.
    for (const auto& ra : runs[0].records)
        for (const auto& rb : runs[1].records)
            EXPECT_NE(ra.identity.serial, rb.identity.serial);
}

} // namespace
