// Read-all of one, two and four sessions at once in one process, without a
// window (QCoreApplication), each against its own simulated unit, next to
// the floor of its own commands: one 100 ms tick per answer from the serial
// number's read ("c 34") to the battery's ("c 123 1"), as in bench_readall.
// "ratio" is the slowest session's read-all over its floor: 1.0 means the
// sessions do not hold each other up at all.
#include "connection/Connection.h"
#include "devsim/quillon_sim.h"
#include "session/HeadlessFront.h"
#include "session/UnitSession.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Starts one simulated unit per station, each driven by a headless front and a unit session,
// presses Start on all of them, and polls every session from a single event loop. Each session
// gets a stamp when its read-all step first turns non-zero, and another when the step is back to
// zero with the connection Ready and nothing outstanding. Each span is set against a floor taken
// from that simulator's own received lines, and the slowest span of a round is the iteration time.
// application() makes the one QCoreApplication and points the user folders at an empty temporary
// directory.
void application() {
    static QTemporaryDir userFolders;
    qputenv("XDG_CONFIG_HOME", userFolders.filePath(QStringLiteral("config")).toLocal8Bit());
    qputenv("XDG_STATE_HOME", userFolders.filePath(QStringLiteral("state")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", userFolders.filePath(QStringLiteral("data")).toLocal8Bit());
    static int argc = 1;
    static char name[] = "bench_sessions";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    (void)app;
}

// One simulated unit with the front and session on it; members are destroyed in reverse order, so
// the session goes before the front it was built on, and the front before the simulator whose port
// it names.
struct Station {
    std::unique_ptr<devsim::QuillonSim> sim;
    std::unique_ptr<CHeadlessFront> front;
    std::unique_ptr<CUnitSession> session;
    // Empty until the poll loop first sees read-all begun (connected) and then over (finished).
    std::optional<Clock::time_point> connected, finished;
};

double msBetween(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

void BM_SessionsReadAll(benchmark::State& state) {
    application();
    const int count = static_cast<int>(state.range(0));
    double worstRatio = 0, sumMs = 0, sumFloorMs = 0;
    for (auto _ : state) {
        std::vector<Station> stations(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            Station& s = stations[static_cast<std::size_t>(i)];
            devsim::SimOptions o;
            // Each simulator gets its own psn, 0x10000 plus the station's index, so no two
            // stations share one.
            o.psn = 0x10000u + static_cast<std::uint32_t>(i);
            s.sim = std::make_unique<devsim::QuillonSim>(o);
            if (!s.sim->start()) {
                state.SkipWithError(s.sim->lastError().c_str());
                return;
            }
            CHeadlessFront::Settings settings;
            settings.port = QString::fromStdString(s.sim->portPath());
            s.front = std::make_unique<CHeadlessFront>(settings);
            s.session = std::make_unique<CUnitSession>(*s.front, *s.front, nullptr);
            s.front->attach(*s.session);
        }
        // Every Start is pressed before any event is processed, so the sessions begin together and
        // share the same loop from the first tick.
        for (Station& s : stations)
            s.front->setStartDown(true);
        QElapsedTimer t;
        t.start();
        const auto allDone = [&] {
            return std::all_of(stations.begin(), stations.end(), [](const Station& s) { return s.finished.has_value(); });
        };
        while (!allDone() && t.elapsed() < 60000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            for (Station& s : stations) {
                CConnection& c = s.session->connection();
                // Stamps are taken at the poll, so each lands up to about one pass of this loop
                // late: a 1 ms event slice, the checks and the 200 µs sleep.
                if (!s.connected && c.readAllStep() > 0)
                    s.connected = Clock::now();
                if (s.connected && !s.finished && c.readAllStep() == 0 && c.state() == Conn::Ready &&
                    c.outstanding().function == 0)
                    s.finished = Clock::now();
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        if (!allDone()) {
            state.SkipWithError("read-all did not finish");
            return;
        }
        double slowest = 0;
        for (Station& s : stations) {
            const auto lines = s.sim->receivedLines();
            const auto first = std::find(lines.begin(), lines.end(), std::string("c 34"));
            // One tick per answer from "c 34" to the end: lines ending "c 34", two more, "c 123 1"
            // give four answers and a 400 ms floor.
            const double floorMs = static_cast<double>(lines.end() - first) * 100.0;
            const double ms = msBetween(*s.connected, *s.finished);
            // Kept over every station of every round, so one slow session in one round sets the
            // reported ratio.
            worstRatio = std::max(worstRatio, ms / floorMs);
            slowest = std::max(slowest, ms);
            sumMs += ms;
            sumFloorMs += floorMs;
        }
        state.SetIterationTime(slowest / 1000.0);
        for (Station& s : stations)
            s.front->setStartDown(false);
        QElapsedTimer end;
        end.start();
        while (end.elapsed() < 3000 &&
               std::any_of(stations.begin(), stations.end(),
                           [](Station& s) { return s.session->connection().state() != Conn::Idle; }))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        stations.clear();
    }
    state.counters["sessions"] = count;
    // Averages per session and round: with four sessions and three iterations, the sums are
    // divided by 12.
    state.counters["readall_ms"] = sumMs / static_cast<double>(state.iterations() * count);
    state.counters["floor_ms"] = sumFloorMs / static_cast<double>(state.iterations() * count);
    state.counters["ratio"] = worstRatio;
}
BENCHMARK(BM_SessionsReadAll)
    ->ArgName("sessions")
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
