// A production run on several simulated adapters at once, without a window:
// one record for the run (one CSV with a port column, one file per unit), each
// port at its own pace, a unit pulled on one port recorded on that port only,
// and a serial number met on two ports programmed once.
#include "app/ProductionStation.h"
#include "devsim/quillon_sim.h"
#include "session/UnitSession.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace {

QCoreApplication& application() {
    static int argc = 1;
    static char name[] = "test_station";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    return *app;
}

bool runUntil(const std::function<bool()>& done, int ms) {
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

devsim::SimOptions unitWithPsn(std::uint32_t psn) {
    devsim::SimOptions o;
    o.psn = psn;
    return o;
}

// Adapters with their simulated units, a template that sets the PIN, and a
// station programming on every adapter. The technician swaps a unit once its
// row is recorded, and pulls the adapter's last unit without a next one.
class Station : public ::testing::Test {
protected:
    void SetUp() override {
        application();
        templ = dir.filePath(QStringLiteral("site.xml"));
        QFile f(templ);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<wurzelQUILLON>\n\t<pin value=\"2468\"/>\n"
                "</wurzelQUILLON>\n");
    }
    void addAdapter(std::vector<devsim::SimOptions> units) {
        sims.push_back(std::make_unique<devsim::QuillonSim>(devsim::SimOptions{}, std::move(units)));
        ASSERT_TRUE(sims.back()->start()) << sims.back()->lastError();
    }
    QString portOf(std::size_t adapter) const { return QString::fromStdString(sims[adapter]->portPath()); }
    // The adapter on a port: the latest one, since a new pseudo-terminal may
    // get the path of one that went away.
    std::size_t adapterOf(const QString& port) const {
        for (std::size_t i = sims.size(); i-- > 0;)
            if (portOf(i) == port)
                return i;
        return sims.size();
    }
    void start(int count) {
        CHeadlessFront::Settings base;
        base.languageCode = QStringLiteral("EN");
        station = std::make_unique<TProductionStation>(base);
        QObject::connect(station.get(), &TProductionStation::unitRecorded,
                         [this](int index, const TProductionRun::Record& record) {
                             records.push_back(record);
                             EXPECT_EQ(record.port, station->portName(index));
                             devsim::QuillonSim& sim = *sims[adapterOf(record.port)];
                             shown[record.port] += 1;
                             if (shown[record.port] < static_cast<int>(sim.unitCount()))
                                 sim.next();
                             else
                                 sim.unplug();
                         });
        QStringList ports;
        for (std::size_t i = 0; i < sims.size(); ++i)
            ports << portOf(i);
        TProductionRun::Settings settings;
        settings.templatePath = templ;
        settings.outputDir = out();
        settings.count = count;
        ASSERT_TRUE(station->start(settings, ports)) << station->error().toStdString();
    }
    QString out() const { return dir.filePath(QStringLiteral("done")); }
    std::vector<TProductionRun::Record> recordsOf(TUnitRound::Result result) const {
        std::vector<TProductionRun::Record> found;
        for (const auto& r : records)
            if (r.result == result)
                found.push_back(r);
        return found;
    }

    QTemporaryDir dir;
    QString templ;
    std::vector<std::unique_ptr<devsim::QuillonSim>> sims;
    std::unique_ptr<TProductionStation> station;
    std::vector<TProductionRun::Record> records;
    std::map<QString, int> shown;
};

// Four adapters, twelve units with their own serial numbers, one run counted
// over all ports: twelve rows with their ports in one CSV, twelve files, every
// unit's PIN written; the run ends by itself at the count.
TEST_F(Station, FourAdaptersProgramTwelveUnitsIntoOneRecord) {
    for (std::uint32_t a = 0; a < 4; ++a)
        addAdapter({unitWithPsn(0x50000 + a * 16), unitWithPsn(0x50001 + a * 16), unitWithPsn(0x50002 + a * 16)});
    start(12);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(runUntil([&] { return !station->running(); }, 400000)) << records.size();

    ASSERT_EQ(records.size(), 12u);
    QSet<QString> serials;
    std::map<QString, int> perPort;
    for (const auto& r : records) {
        EXPECT_EQ(r.result, TUnitRound::Result::Verified) << r.detail.toStdString();
        serials.insert(r.identity.serial);
        perPort[r.port] += 1;
        const QByteArray saved = fileBytes(out() + QLatin1Char('/') + r.identity.serial + QStringLiteral(".xml"));
        EXPECT_TRUE(saved.contains("<pin value=\"2468\"/>")) << r.identity.serial.toStdString();
    }
    EXPECT_EQ(serials.size(), 12);
    for (std::size_t a = 0; a < sims.size(); ++a) {
        EXPECT_EQ(perPort[portOf(a)], 3) << a;
        for (std::size_t k = 0; k < sims[a]->unitCount(); ++k)
            EXPECT_EQ(sims[a]->unitValues(k).registers.at(0x0).first, 0x2468) << a << " " << k;
    }
    EXPECT_EQ(station->counts().done, 12);

    // One CSV: the header with the port column at the end, then one whole
    // row per unit naming its port.
    const QList<QByteArray> rows = fileBytes(out() + QStringLiteral("/production.csv")).split('\n');
    ASSERT_EQ(rows.size(), 14); // header, twelve rows, the last line end
    EXPECT_EQ(rows[0], "date_time,serial_number,firmware,feature_package,result,seconds,port");
    for (int i = 1; i <= 12; ++i) {
        const QList<QByteArray> fields = rows[i].split(',');
        ASSERT_EQ(fields.size(), 7) << rows[i].toStdString();
        EXPECT_EQ(fields[4], "verified");
        EXPECT_LT(adapterOf(QString::fromUtf8(fields[6])), sims.size()) << rows[i].toStdString();
    }
}

// A unit pulled out mid-write on one adapter is recorded lost on that port
// while the others finish theirs; a serial number on two adapters at once is
// programmed on one of them and recorded as a duplicate on the other, whose
// unit is left as it was.
TEST_F(Station, AUnitLostOnOnePortAndASerialOnTwoPortsStayWhereTheyAre) {
    devsim::SimOptions pulled = unitWithPsn(0x60000);
    pulled.unplugAt = devsim::QueryRepeat{"c 66", 1};
    addAdapter({pulled});
    addAdapter({unitWithPsn(0x60010), unitWithPsn(0x60011)});
    addAdapter({unitWithPsn(0x60777)});
    addAdapter({unitWithPsn(0x60777)});
    start(0);
    if (HasFatalFailure())
        return;
    // Four units reach an end: lost, two verified on the second adapter, and
    // the shared serial number once programmed and once turned away.
    ASSERT_TRUE(runUntil([&] { return records.size() >= 5; }, 300000)) << records.size();
    station->stop();
    ASSERT_TRUE(runUntil([&] { return !station->running(); }, 60000));

    const auto lost = recordsOf(TUnitRound::Result::UnitLost);
    ASSERT_EQ(lost.size(), 1u);
    EXPECT_EQ(lost[0].port, portOf(0));
    const auto verified = recordsOf(TUnitRound::Result::Verified);
    ASSERT_EQ(verified.size(), 3u);
    int onSecond = 0;
    for (const auto& r : verified)
        onSecond += r.port == portOf(1) ? 1 : 0;
    EXPECT_EQ(onSecond, 2);
    const auto duplicates = recordsOf(TUnitRound::Result::DuplicateSerial);
    ASSERT_EQ(duplicates.size(), 1u);
    const QString twice = duplicates[0].identity.serial;
    int programmedTwice = 0;
    for (const auto& r : verified)
        programmedTwice += r.identity.serial == twice ? 1 : 0;
    EXPECT_EQ(programmedTwice, 1);
    // The unit turned away was not written to: its PIN is the delivery one.
    const std::size_t turnedAway = adapterOf(duplicates[0].port);
    ASSERT_TRUE(turnedAway == 2 || turnedAway == 3);
    EXPECT_NE(sims[turnedAway]->unitValues(0).registers.at(0x0).first, 0x2468);
    EXPECT_EQ(sims[5 - turnedAway]->unitValues(0).registers.at(0x0).first, 0x2468);
    EXPECT_TRUE(fileBytes(out() + QStringLiteral("/production.csv")).contains(",duplicate serial,"));
}

// The adapter pulled out while its port waits for a unit: that port ends with
// the reason, the other one goes on; plugged in again, the port is added back
// to the running run.
TEST_F(Station, AnAdapterPulledEndsItsPortOnlyAndCanBeAddedBack) {
    addAdapter({unitWithPsn(0x70000)});
    addAdapter({unitWithPsn(0x70010), unitWithPsn(0x70011)});
    std::vector<std::pair<int, QString>> ended;
    start(0);
    if (HasFatalFailure())
        return;
    QObject::connect(station.get(), &TProductionStation::portEnded,
                     [&ended](int index, const QString& error) { ended.emplace_back(index, error); });
    ASSERT_TRUE(runUntil([&] { return shown[portOf(0)] == 1; }, 120000));
    const QString first = portOf(0);
    sims[0]->stop(); // the adapter is gone: its pseudo-terminal with it
    ASSERT_TRUE(runUntil([&] { return !ended.empty(); }, 60000));
    EXPECT_EQ(ended[0].first, 0);
    EXPECT_TRUE(ended[0].second.contains(first)) << ended[0].second.toStdString();
    EXPECT_TRUE(station->running());
    ASSERT_TRUE(runUntil([&] { return shown[portOf(1)] == 2; }, 120000));

    // A new adapter joins the run (its pseudo-terminal may even get the path
    // of the one that went away: then that port starts again).
    addAdapter({unitWithPsn(0x70020)});
    ASSERT_TRUE(station->addPort(portOf(2))) << station->error().toStdString();
    ASSERT_TRUE(runUntil([&] { return recordsOf(TUnitRound::Result::Verified).size() == 4; }, 120000));
    station->stop();
    ASSERT_TRUE(runUntil([&] { return !station->running(); }, 60000));
    EXPECT_EQ(recordsOf(TUnitRound::Result::Verified).size(), 4u);
}

} // namespace
