// Read-all against quillon-sim with the real 100 ms timer, in both views.
//
// Two spans are measured per connection:
// - read-all: from the tick that handles the connect answer (fnr becomes 1
//   and the serial number is asked for) to the tick that handles the battery
//   answer (fnr back to 0). Every answer in between is handled on the first
//   tick after it arrives and its decoder submits the next command at once,
//   so the floor is one tick per answer: answers x 100 ms, with the answers
//   counted from the unit's received lines ("c 34" up to "c 123 1").
// - Start pressed to read-all finished: the floor of bench_connect, 13 ticks
//   of wake-up plus one tick per line the unit received.
// The ratios measured / floor are reported as "readall_ratio" and
// "start_ratio".
#include "app/UnitMain.h"
#include "connection/Connection.h"
#include "devsim/quillon_sim.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

QApplication* application() {
    // The window reads the remembered view, language and port of the one who
    // runs this: every run starts from empty user folders instead.
    static QTemporaryDir userFolders;
    qputenv("XDG_CONFIG_HOME", userFolders.filePath(QStringLiteral("config")).toLocal8Bit());
    qputenv("XDG_STATE_HOME", userFolders.filePath(QStringLiteral("state")).toLocal8Bit());
    static int argc = 1;
    static char name[] = "bench_readall";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return app;
}

// Runs the event loop until pred holds; the time it first held, or nullopt.
std::optional<Clock::time_point> runUntil(const std::function<bool()>& pred, int ms) {
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > ms) {
            return std::nullopt;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return Clock::now();
}

double msBetween(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// state.range(0): 0 the Lumo view, 1 the full view.
void BM_ReadAll(benchmark::State& state) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    application();
    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());
    const bool fullView = state.range(0) != 0;

    double readAllMs = 0, readAllFloorMs = 0, startMs = 0, startFloorMs = 0, answers = 0;
    for (auto _ : state) {
        devsim::QuillonSim sim;
        if (!sim.start()) {
            state.SkipWithError(sim.lastError().c_str());
            break;
        }
        TFormMain form(fullView ? QStringList{QStringLiteral("ADVANCED")} : QStringList{});
        form.portChosen = true;
        form.ui.ComboBoxComPort->setEnabled(true);
        form.ui.ComboBoxComPort->setEditText(QString::fromStdString(sim.portPath()));
        form.ui.SpeedButtonStart->setEnabled(true);

        const auto pressed = Clock::now();
        form.ui.SpeedButtonStart->click();
        const auto connected = runUntil([&] { return form.connection->readAllStep() > 0; }, 20000);
        const auto finished = runUntil(
            [&] {
                return form.connection->readAllStep() == 0 && form.connection->state() == Conn::Ready &&
                       form.connection->outstanding().function == 0;
            },
            20000);
        if (!connected || !finished) {
            state.SkipWithError("read-all did not finish");
            break;
        }
        const auto lines = sim.receivedLines();
        const auto first = std::find(lines.begin(), lines.end(), std::string("c 34"));
        if (first == lines.end() || lines.back() != "c 123 1") {
            state.SkipWithError("read-all did not run from the serial number to the battery");
            break;
        }
        const double n = static_cast<double>(lines.end() - first);
        state.SetIterationTime(msBetween(*connected, *finished) / 1000.0);
        answers = n;
        readAllMs += msBetween(*connected, *finished);
        readAllFloorMs += n * 100.0;
        startMs += msBetween(pressed, *finished);
        startFloorMs += (13.0 + static_cast<double>(lines.size())) * 100.0;

        form.ui.SpeedButtonStart->click(); // disconnect
        runUntil([&] { return form.connection->state() == Conn::Idle; }, 3000);
        form.connection->closeConnection();
        sim.stop();
    }
    if (readAllFloorMs > 0) {
        const auto it = static_cast<double>(state.iterations());
        state.counters["answers"] = answers;
        state.counters["readall_ms"] = readAllMs / it;
        state.counters["readall_floor_ms"] = readAllFloorMs / it;
        state.counters["readall_ratio"] = readAllMs / readAllFloorMs;
        state.counters["start_ms"] = startMs / it;
        state.counters["start_floor_ms"] = startFloorMs / it;
        state.counters["start_ratio"] = startMs / startFloorMs;
    }
    QDir::setCurrent(previous);
}
BENCHMARK(BM_ReadAll)
    ->ArgName("full_view")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
