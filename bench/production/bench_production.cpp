// A production run of ten units against quillon-sim with the real 100 ms
// timer: connect, read-all (with the backup), template, write-all, verify,
// save, the CSV row and the disconnect, unit after unit.
//
// The protocol's own floor per unit: the wake-up phase takes 13 ticks after
// Start, and every answer costs at least one more tick (it is handled on the
// tick after it arrives, which submits the next command). So floor = (13 +
// lines the unit received) * 100 ms, summed over the units. Reported:
// units_per_hour and ratio = measured / floor.
#include "app/ProductionRun.h"
#include "app/UnitMain.h"
#include "connection/Connection.h"
#include "devsim/quillon_sim.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

namespace {

// Creates the single QApplication on the first call only. Beforehand it points the XDG config,
// state and data folders at a temporary folder that lives as long as the process, so the run's
// settings and state files stay out of the user's real folders.
QApplication* application() {
    static QTemporaryDir userFolders;
    qputenv("XDG_CONFIG_HOME", userFolders.filePath(QStringLiteral("config")).toLocal8Bit());
    qputenv("XDG_STATE_HOME", userFolders.filePath(QStringLiteral("state")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", userFolders.filePath(QStringLiteral("data")).toLocal8Bit());
    static int argc = 1;
    static char name[] = "bench_production";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return app;
}

// Pumps the event loop in 5 ms slices with a 1 ms sleep between them until pred holds or ms
// milliseconds pass. It returns pred's last value, so a condition that becomes true right at the
// deadline still counts as done.
bool runEventsUntil(const std::function<bool()>& pred, int ms) {
    QElapsedTimer t;
    t.start();
    while (!pred() && t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return pred();
}

constexpr int kUnits = 10;

void BM_ProductionRun(benchmark::State& state) {
    // The platform must be set before application() builds the QApplication on its first call,
    // because Qt reads it only at that point.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    application();
    const bool fullView = state.range(0) != 0;
    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    // Output that the run writes to relative paths lands in the temporary folder. The previous
    // folder is restored after the loop, which every break also reaches.
    QDir::setCurrent(dir.path());
    const QString templ = dir.filePath(QStringLiteral("site.xml"));
    {
        QFile f(templ);
        f.open(QIODevice::WriteOnly);
        f.write("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<wurzelQUILLON>\n\t<pin value=\"1357\"/>\n"
                "\t<busytimer value=\"60\"/>\n</wurzelQUILLON>\n");
    }
    double measuredMs = 0;
    double floorMs = 0;
    int units = 0;
    for (auto _ : state) {
        std::vector<devsim::SimOptions> list;
        for (int i = 0; i < kUnits; ++i) {
            devsim::SimOptions o;
            // Gives each simulated unit its own serial, for example 0x20003 for the fourth unit.
            o.psn = 0x20000 + static_cast<std::uint32_t>(i);
            list.push_back(o);
        }
        devsim::QuillonSim sim(devsim::SimOptions{}, list);
        if (!sim.start()) {
            state.SkipWithError(sim.lastError().c_str());
            break;
        }
        // Argument 1 of the benchmark starts the form with "ADVANCED"; argument 0 starts it with
        // no arguments.
        TFormMain form(fullView ? QStringList{QStringLiteral("ADVANCED")} : QStringList{});
        // Puts the form in the state it has after a port is chosen: the combo box holds the
        // simulator's port path and Start is enabled.
        form.portChosen = true;
        form.ui.ComboBoxComPort->setEnabled(true);
        form.ui.ComboBoxComPort->setEditText(QString::fromStdString(sim.portPath()));
        form.ui.SpeedButtonStart->setEnabled(true);
        TProductionRun run(form);
        int recorded = 0;
        bool allVerified = true;
        std::size_t linesBefore = 0;
        // Each recorded unit adds its protocol floor: 13 wake-up ticks plus the lines the
        // simulator received since the previous record, at 100 ms each. For example, 40 new lines
        // give (13 + 40) * 100 = 5300 ms. sim.next() then swaps in the next unit.
        QObject::connect(&run, &TProductionRun::unitRecorded, [&](const TProductionRun::Record& r) {
            recorded += 1;
            allVerified = allVerified && r.result == TUnitRound::Result::Verified;
            const std::size_t lines = sim.receivedLines().size();
            floorMs += (13.0 + static_cast<double>(lines - linesBefore)) * 100.0;
            linesBefore = lines;
            sim.next();
        });
        TProductionRun::Settings settings;
        settings.templatePath = templ;
        settings.outputDir = dir.filePath(QStringLiteral("out"));
        settings.count = kUnits;
        const auto t0 = std::chrono::steady_clock::now();
        if (!run.start(settings)) {
            state.SkipWithError(run.error().toLocal8Bit().constData());
            break;
        }
        // Gives up after 600000 ms, that is ten minutes.
        const bool done = runEventsUntil([&] { return !run.running(); }, 600000);
        const auto t1 = std::chrono::steady_clock::now();
        if (!done || recorded != kUnits || !allVerified) {
            state.SkipWithError("the run did not verify every unit");
            break;
        }
        const double ms = std::chrono::duration<double, std::milli>(t1 - t0).count();
        // With UseManualTime, this measured span is the time the benchmark reports.
        state.SetIterationTime(ms / 1000.0);
        measuredMs += ms;
        units += recorded;
        // Closes the port before the simulator stops, then deletes this round's output.
        form.connection->closeConnection();
        sim.stop();
        QDir(settings.outputDir).removeRecursively();
    }
    if (units > 0) {
        state.counters["ms_per_unit"] = measuredMs / units;
        state.counters["floor_ms_per_unit"] = floorMs / units;
        // For example, 10 units in 60000 ms give 3600000 * 10 / 60000 = 600 units per hour.
        state.counters["units_per_hour"] = 3600000.0 * units / measuredMs;
        state.counters["ratio"] = measuredMs / floorMs;
    }
    QDir::setCurrent(previous);
}
BENCHMARK(BM_ProductionRun)->Arg(0)->Arg(1)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
