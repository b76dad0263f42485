// Start pressed -> Ready (identified, read-all finished, nothing outstanding)
// against quillon-sim with the real 100 ms timer.
//
// The protocol's own floor: the wake-up phase takes 13 ticks after Start (the
// port opens on tick 1, the pieces go out on ticks 6 to 11, and the queue is
// first drained after the change to Connecting on tick 13), and every answer
// costs at least one more tick (it is handled on the tick after it arrives,
// which submits the next command). So floor = (13 + answers) * 100 ms, with
// answers counted from the command lines the unit received (the wake-up line
// included). The ratio measured / floor is reported as "ratio".
#include "app/UnitMain.h"
#include "connection/Connection.h"
#include "devsim/quillon_sim.h"
#include "transport/platform/Sleeper.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

namespace {

QApplication* application() {
    // The window reads the remembered view, language and port of the one who
    // runs this: every run starts from empty user folders instead.
    static QTemporaryDir userFolders;
    qputenv("XDG_CONFIG_HOME", userFolders.filePath(QStringLiteral("config")).toLocal8Bit());
    qputenv("XDG_STATE_HOME", userFolders.filePath(QStringLiteral("state")).toLocal8Bit());
    static int argc = 1;
    static char name[] = "bench_connection";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return app;
}

bool runEventsUntil(const std::function<bool()>& pred, int ms) {
    QElapsedTimer t;
    t.start();
    while (!pred() && t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return pred();
}

void BM_StartToReady(benchmark::State& state) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    application();
    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());

    double measuredMs = 0;
    double floorMs = 0;
    for (auto _ : state) {
        devsim::QuillonSim sim;
        if (!sim.start()) {
            state.SkipWithError(sim.lastError().c_str());
            break;
        }
        TFormMain form;
        form.portChosen = true;
        form.ui.ComboBoxComPort->setEnabled(true);
        form.ui.ComboBoxComPort->setEditText(QString::fromStdString(sim.portPath()));
        form.ui.SpeedButtonStart->setEnabled(true);

        const auto t0 = std::chrono::steady_clock::now();
        form.ui.SpeedButtonStart->click();
        const bool ready = runEventsUntil(
            [&] {
                return form.connection->state() == Conn::Ready &&
                       form.connection->outstanding().function == 0 && form.connection->readAllStep() == 0;
            },
            30000);
        const auto t1 = std::chrono::steady_clock::now();
        if (!ready) {
            state.SkipWithError("the unit did not become Ready");
            break;
        }
        const double ms = std::chrono::duration<double, std::milli>(t1 - t0).count();
        state.SetIterationTime(ms / 1000.0);
        measuredMs += ms;
        const double answers = static_cast<double>(sim.receivedLines().size());
        state.counters["answers"] = answers;
        floorMs += (13.0 + answers) * 100.0;

        form.ui.SpeedButtonStart->click(); // disconnect
        runEventsUntil([&] { return form.connection->state() == Conn::Idle; }, 3000);
        (*form.connection).closeConnection();
        sim.stop();
    }
    if (floorMs > 0) {
        state.counters["measured_ms"] = measuredMs / static_cast<double>(state.iterations());
        state.counters["floor_ms"] = floorMs / static_cast<double>(state.iterations());
        state.counters["ratio"] = measuredMs / floorMs;
    }
    QDir::setCurrent(previous);
}
BENCHMARK(BM_StartToReady)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
