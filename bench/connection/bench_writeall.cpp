// Write-all with the verify after it, against quillon-sim with the real
// 100 ms timer, in the full view.
//
// Each connection reads the unit, loads a template that changes five groups
// (the template marks the off-hook and sensor groups too), and presses Write
// all on a tick, right after the controller's own tick work. Measured: from
// that click to the tick that handles the last read-back answer (nothing
// outstanding, the verify over).
//
// The floor, as in bench_readall: an answer is handled on the first tick
// after it arrives and the next command goes out at once, so each command
// costs at least one tick; a command whose bytes on the wire (the command
// and its answer at the line's baud rate) plus the simulator's answer delay
// take longer than a tick costs that instead. floor = sum over the commands
// of max(100 ms, wire + delay). The commands and answers are taken from the
// simulator's trace. Reported: "ratio" = measured / floor (goal at most
// 1.05), "wire_ms" the bytes' own time on the line.
#include "app/UnitMain.h"
#include "config/ConfigFiles.h"
#include "connection/Connection.h"
#include "devsim/quillon_sim.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

QApplication* application() {
    static QTemporaryDir userFolders;
    qputenv("XDG_CONFIG_HOME", userFolders.filePath(QStringLiteral("config")).toLocal8Bit());
    qputenv("XDG_STATE_HOME", userFolders.filePath(QStringLiteral("state")).toLocal8Bit());
    static int argc = 1;
    static char name[] = "bench_writeall";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return app;
}

std::optional<Clock::time_point> runUntil(const std::function<bool()>& pred, int ms) {
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > ms)
            return std::nullopt;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return Clock::now();
}

double msBetween(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// Bytes of a trace line's text: the simulator writes CR, LF and other
// control bytes as escapes of two or four characters.
std::size_t traceBytes(const std::string& text) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < text.size(); ++i, ++n) {
        if (text[i] == '\\' && i + 1 < text.size())
            i += text[i + 1] == 'x' ? 3 : 1;
    }
    return n;
}

void BM_WriteAllVerified(benchmark::State& state) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    application();
    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());
    {
        TProgramSettings settings;
        settings.setShowChangesBeforeWriting(false);
        settings.setVerifyAfterWriting(true);
    }
    const QString templatePath = dir.filePath(QStringLiteral("template.xml"));
    std::ofstream(templatePath.toStdString())
        << "<wurzelQUILLON><pin value=\"2468\"/><lsvol value=\"2\"/><rangeal value=\"40\"/>"
           "<ring_type value=\"1\"/><busynoone value=\"777\"/></wurzelQUILLON>\n";
    const int baud = 19200;
    double measuredMs = 0, floorMs = 0, wireMs = 0, commands = 0;
    for (auto _ : state) {
        devsim::SimOptions options;
        options.tracePath = dir.filePath(QStringLiteral("trace.txt")).toStdString();
        std::remove(options.tracePath.c_str());
        devsim::QuillonSim sim(options);
        if (!sim.start()) {
            state.SkipWithError(sim.lastError().c_str());
            break;
        }
        TFormMain form(QStringList{QStringLiteral("ADVANCED")});
        form.portChosen = true;
        form.ui.ComboBoxComPort->setEnabled(true);
        form.ui.ComboBoxComPort->setEditText(QString::fromStdString(sim.portPath()));
        form.ui.SpeedButtonStart->setEnabled(true);
        const auto idle = [&] {
            const CConnection& c = *form.connection;
            return c.state() == Conn::Ready && c.outstanding().function == 0 && c.readAllStep() == 0 &&
                   c.writeAllStepsLeft() == 0 && !c.readingBack();
        };
        form.ui.SpeedButtonStart->click();
        if (!runUntil([&] { return sim.waitForLine("c 123 1", 0) && idle(); }, 30000)) {
            state.SkipWithError("read-all did not finish");
            break;
        }
        form.findChild<CConfigFiles*>()->loadFrom(templatePath, true);
        const std::size_t before = sim.receivedLines().size();

        // Pressed on a tick, after the controller's own work of that tick.
        std::optional<Clock::time_point> pressed;
        auto once = std::make_shared<QMetaObject::Connection>();
        *once = QObject::connect(form.TimerTick, &QTimer::timeout, [&, once] {
            QObject::disconnect(*once);
            pressed = Clock::now();
            form.ui.ButtonAll_W->click();
        });
        const auto done = runUntil([&] { return pressed && idle(); }, 30000);
        if (!done || !form.ui.EditStatusBar->text().contains(QLatin1String(": "))) {
            state.SkipWithError("write-all with verify did not finish");
            break;
        }
        const auto lines = sim.receivedLines();
        const double n = static_cast<double>(lines.size() - before);

        // Wire time per command from the trace: the command, then its answer.
        std::ifstream trace(options.tracePath);
        std::vector<std::pair<char, std::size_t>> entries;
        for (std::string line; std::getline(trace, line);) {
            // "HH:MM:SS.mmm D text"
            if (line.size() > 14)
                entries.emplace_back(line[13], traceBytes(line.substr(15)));
        }
        // The last n commands and the answers after each.
        double floor = 0, wire = 0;
        std::size_t seen = 0;
        for (auto it = entries.rbegin(); it != entries.rend() && seen < lines.size() - before; ++it) {
            if (it->first != '<')
                continue;
            ++seen;
            std::size_t answer = 0;
            for (auto a = it.base(); a != entries.end() && a->first == '>'; ++a)
                answer += a->second;
            const double ms = static_cast<double>((it->second + 2 + answer) * 10) * 1000.0 / baud +
                              options.answerDelayMs;
            wire += ms;
            floor += std::max(100.0, ms);
        }
        state.SetIterationTime(msBetween(*pressed, *done) / 1000.0);
        measuredMs += msBetween(*pressed, *done);
        floorMs += floor;
        wireMs += wire;
        commands = n;

        form.ui.SpeedButtonStart->click();
        runUntil([&] { return form.connection->state() == Conn::Idle; }, 3000);
        form.connection->closeConnection();
        sim.stop();
    }
    if (floorMs > 0) {
        const auto it = static_cast<double>(state.iterations());
        state.counters["commands"] = commands;
        state.counters["measured_ms"] = measuredMs / it;
        state.counters["floor_ms"] = floorMs / it;
        state.counters["wire_ms"] = wireMs / it;
        state.counters["ratio"] = measuredMs / floorMs;
    }
    QDir::setCurrent(previous);
}
BENCHMARK(BM_WriteAllVerified)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
