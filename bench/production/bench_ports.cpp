// A production run on 1, 2 and 4 simulated adapters at once, without a window:
// the program's real station (one session per port) against one quillon-sim
// process playing N adapters (--ports N), each with its own units; a unit is
// swapped ("K next" on the simulator's input) as soon as its row is recorded.
//
// Reported per N: units_per_hour over the whole run, ratio = units per hour
// with N adapters / (N x units per hour with one), and cpu_ms_per_unit: the
// program's own processor time (user + system; the simulator runs in its own
// process) per unit. The work is waiting on the line, so the ratio should stay
// near 1 on two cores.
#include "app/ProductionStation.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

namespace {

QCoreApplication& application() {
    static QTemporaryDir userFolders;
    qputenv("XDG_CONFIG_HOME", userFolders.filePath(QStringLiteral("config")).toLocal8Bit());
    qputenv("XDG_STATE_HOME", userFolders.filePath(QStringLiteral("state")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", userFolders.filePath(QStringLiteral("data")).toLocal8Bit());
    static int argc = 1;
    static char name[] = "bench_ports";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    return *app;
}

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

constexpr int kUnitsPerPort = 4;
double onePortUnitsPerHour = 0;

void BM_ProductionPorts(benchmark::State& state) {
    application();
    const int ports = static_cast<int>(state.range(0));
    QTemporaryDir dir;
    const QString templ = dir.filePath(QStringLiteral("site.xml"));
    {
        QFile f(templ);
        f.open(QIODevice::WriteOnly);
        f.write("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<wurzelQUILLON>\n\t<pin value=\"1357\"/>\n"
                "\t<busytimer value=\"60\"/>\n</wurzelQUILLON>\n");
    }
    double seconds = 0;
    double cpu = 0;
    int units = 0;
    int round = 0;
    for (auto _ : state) {
        QProcess sim;
        sim.start(QStringLiteral(QUILLON_SIM), {QStringLiteral("--ports"), QString::number(ports),
                                                QStringLiteral("--unit-count"),
                                                QString::number(ports * kUnitsPerPort), QStringLiteral("--psn"),
                                                QString::number(0x30000 + round * 0x100, 16)});
        QStringList paths;
        QDeadlineTimer started(10000);
        while (paths.size() < ports && !started.hasExpired() && sim.waitForReadyRead(1000)) {
            while (sim.canReadLine())
                paths << QString::fromLocal8Bit(sim.readLine()).trimmed();
        }
        if (paths.size() < ports) {
            state.SkipWithError("quillon-sim did not start");
            break;
        }
        CHeadlessFront::Settings base;
        base.languageCode = QStringLiteral("EN");
        TProductionStation station(base);
        int recorded = 0;
        int failed = 0;
        QObject::connect(&station, &TProductionStation::unitRecorded,
                         [&](int index, const TProductionRun::Record& record) {
                             recorded += 1;
                             failed += record.result == TUnitRound::Result::Verified ? 0 : 1;
                             // One adapter takes no port number.
                             sim.write(ports == 1 ? QByteArray("next\n")
                                                  : QByteArray::number(index + 1) + " next\n");
                         });
        TProductionRun::Settings settings;
        settings.templatePath = templ;
        settings.outputDir = dir.filePath(QStringLiteral("out%1").arg(round++));
        settings.count = ports * kUnitsPerPort;
        const double cpuBefore = cpuSeconds();
        QElapsedTimer wall;
        wall.start();
        if (!station.start(settings, paths)) {
            state.SkipWithError(station.error().toLocal8Bit().constData());
            break;
        }
        QEventLoop loop;
        QObject::connect(&station, &TProductionStation::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(600000, &loop, &QEventLoop::quit);
        if (station.running())
            loop.exec();
        seconds += static_cast<double>(wall.elapsed()) / 1000.0;
        cpu += cpuSeconds() - cpuBefore;
        units += recorded;
        sim.closeWriteChannel();
        sim.terminate();
        sim.waitForFinished(5000);
        if (failed != 0 || recorded != ports * kUnitsPerPort) {
            state.SkipWithError("not every unit was verified");
            break;
        }
    }
    if (units == 0 || seconds <= 0)
        return;
    const double perHour = units / seconds * 3600.0;
    if (ports == 1)
        onePortUnitsPerHour = perHour;
    state.counters["units_per_hour"] = perHour;
    state.counters["cpu_ms_per_unit"] = cpu * 1000.0 / units;
    if (onePortUnitsPerHour > 0)
        state.counters["ratio"] = perHour / (ports * onePortUnitsPerHour);
}

BENCHMARK(BM_ProductionPorts)->Arg(1)->Arg(2)->Arg(4)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
