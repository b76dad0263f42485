// The history's cost. Lookup: the entries of one serial number among 100 000
// entries (20 000 units, five entries each), in the station's SQLite store and
// on a PostgreSQL server (a throw-away cluster, when the server programs are
// installed). Per unit: what the history does for one production unit (the
// read with its backup file, the write with its changes, the question whether
// another station programmed the unit, the production row), on a store that
// holds 100 000 entries already, set against the time a production unit takes
// on the simulator (measured here: four units through quillon-sim with and
// without the history).
#include "../../tests/history/PgServer.h"

#include "app/ProductionRun.h"
#include "app/ProductionStation.h"
#include "history/HistoryStore.h"
#include "history/UnitHistory.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Builds two history stores once per process and reuses them in three benchmarks: a local SQLite
// file and, when PostgreSQL's server programs are found, a throw-away server, both filled with the
// same 100 000 entries. The lookup benchmark times fetching one serial number's entries. The
// per-unit benchmark times the records and the question one production unit causes, using serials
// beyond the filled range. The production benchmark runs four units through quillon-sim as a child
// process with no history, the local store, or both, and compares the rates. The stores are
// shared, so later benchmarks see rows that earlier ones added.
constexpr int kEntries = 100000;
constexpr int kUnits = kEntries / 5;
constexpr int kProductionUnits = 4;

QCoreApplication& application() {
    static QTemporaryDir userFolders;
    qputenv("XDG_CONFIG_HOME", userFolders.filePath(QStringLiteral("config")).toLocal8Bit());
    qputenv("XDG_STATE_HOME", userFolders.filePath(QStringLiteral("state")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", userFolders.filePath(QStringLiteral("data")).toLocal8Bit());
    static int argc = 1;
    static char name[] = "bench_history";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    return *app;
}

// Twelve characters, "0029" and the unit zero-padded to eight digits, so unit 42 gives
// "002900000042".
QString serialOf(int unit) {
    return QStringLiteral("0029%1").arg(unit, 8, 10, QLatin1Char('0'));
}

// A unit's configuration as a backup holds it (some 1.5 kB).
QByteArray unitFile() {
    QByteArray bytes = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<wurzelQUILLON>\n";
    // 54 elements whose values run 0, 7, 14, up to 371.
    for (int i = 0; i < 54; ++i)
        bytes += "\t<element_" + QByteArray::number(i) + " value=\"" + QByteArray::number(i * 7) + "\"/>\n";
    return bytes + "</wurzelQUILLON>\n";
}

// 100 000 entries of 20 000 units over a year, every second one with its file.
bool fill(history::CHistoryStore& store) {
    const QDateTime start(QDate(2026, 1, 1), QTime(8, 0), QTimeZone::utc());
    const QByteArray file = unitFile();
    QList<history::Entry> batch;
    for (int k = 0; k < kEntries; ++k) {
        history::Entry e;
        e.uid = QStringLiteral("bench-%1").arg(k);
        // Every unit gets five entries, k = u, u + 20 000, up to u + 80 000; since 20 000 is even,
        // all five share u's parity, so a unit's entries are all reads with the file or all writes
        // with the change.
        e.serial = serialOf(k % kUnits);
        // Five minutes apart: the last entry lands 99 999 × 300 s, about 347 days, after the
        // start.
        e.time = start.addSecs(static_cast<qint64>(k) * 300);
        e.action = QString::fromLatin1(k % 2 ? history::kWrite : history::kRead);
        e.result = QStringLiteral("verified");
        e.station = QStringLiteral("bench");
        if (k % 2 == 0)
            e.content = file;
        else
            e.changes = {{QStringLiteral("PIN"), QStringLiteral("PIN"), QStringLiteral("0000"), QStringLiteral("1234")}};
        batch << e;
        // Written in batches of 2000; the final call passes what is left, which is an empty list
        // when the count is a multiple of 2000.
        if (batch.size() == 2000) {
            if (!store.addAll(batch))
                return false;
            batch.clear();
        }
    }
    return store.addAll(batch);
}

// The stores of the benchmark, filled once.
struct Stores {
    QTemporaryDir dir;
    QString local;
    std::unique_ptr<TPgServer> server;
    // Why the shared store is missing; only the benchmarks that need the server skip on it, while
    // problem (the local store failed) is checked by the lookup benchmark.
    QString serverProblem;
    bool filled = false;
    QString problem;
};

Stores& stores() {
    static Stores s;
    // Built at most once: success sets filled, a local failure sets problem, and either way later
    // calls return the same object untouched.
    if (s.filled || !s.problem.isEmpty())
        return s;
    s.local = s.dir.filePath(QStringLiteral("history.sqlite"));
    {
        history::CHistoryStore store;
        if (!store.openLocal(s.local) || !fill(store)) {
            s.problem = store.error();
            return s;
        }
    }
    if (!TPgServer::programFolder().isEmpty()) {
        s.server = std::make_unique<TPgServer>();
        history::CHistoryStore shared;
        if (!s.server->start(&s.serverProblem) ||
            !shared.openShared(history::parseServerAddress(s.server->uri()), 5) || !fill(shared)) {
            // A failed start fills serverProblem itself; otherwise the open or fill error is taken
            // from the store, and the half-made server is dropped.
            if (s.serverProblem.isEmpty())
                s.serverProblem = shared.error();
            s.server.reset();
        }
    } else {
        s.serverProblem = QStringLiteral("PostgreSQL's server programs are not installed");
    }
    // Set even when the server failed, so the server is not tried again.
    s.filled = true;
    return s;
}

void BM_HistoryLookup(benchmark::State& state) {
    application();
    Stores& s = stores();
    if (!s.problem.isEmpty()) {
        state.SkipWithError(s.problem.toLocal8Bit().constData());
        return;
    }
    const bool shared = state.range(0) != 0;
    if (shared && !s.server) {
        state.SkipWithError(s.serverProblem.toLocal8Bit().constData());
        return;
    }
    history::CHistoryStore store;
    const bool open = shared ? store.openShared(history::parseServerAddress(s.server->uri()), 5)
                             : store.openLocal(s.local);
    if (!open) {
        state.SkipWithError(store.error().toLocal8Bit().constData());
        return;
    }
    int unit = 0;
    std::size_t found = 0;
    for (auto _ : state) {
        const auto list = store.entries(serialOf(unit));
        // 7919 shares no factor with 20 000, so the stride visits every unit once per 20 000
        // lookups and consecutive lookups land far apart.
        unit = (unit + 7919) % kUnits;
        found += list ? list->size() : 0;
    }
    // Five when every lookup succeeds, the entries each unit got from fill; a failed lookup adds
    // nothing.
    state.counters["entries_per_lookup"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_HistoryLookup)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// What the history does for one production unit (on the main thread; with a
// shared server the worker thread sends the entries meanwhile).

void BM_HistoryPerUnit(benchmark::State& state) {
    application();
    Stores& s = stores();
    const bool shared = state.range(0) != 0;
    if (shared && !s.server) {
        state.SkipWithError(s.serverProblem.toLocal8Bit().constData());
        return;
    }
    history::CUnitHistory::Settings settings;
    settings.localPath = s.local;
    settings.sharedUri = shared ? s.server->uri() : QString();
    history::CUnitHistory h(settings);
    if (!h.open()) {
        state.SkipWithError(h.problem().toLocal8Bit().constData());
        return;
    }
    const QByteArray file = unitFile();
    // Serials from 20 000 on were never filled, so each iteration records a unit new to the store.
    int unit = kUnits;
    for (auto _ : state) {
        const QString serial = serialOf(unit++);
        history::Entry read;
        read.serial = serial;
        read.action = QString::fromLatin1(history::kRead);
        read.result = QStringLiteral("complete");
        read.content = file;
        h.record(read);
        history::Entry write = read;
        write.action = QString::fromLatin1(history::kWrite);
        write.result = QStringLiteral("verified");
        write.changes = {{QStringLiteral("PIN"), QStringLiteral("PIN"), QStringLiteral("0000"), QStringLiteral("2468")},
                         {QStringLiteral("Busy"), QStringLiteral("Timer"), QStringLiteral("45"), QStringLiteral("30")}};
        h.record(write);
        // Keeps the answer from being discarded unused.
        benchmark::DoNotOptimize(h.programmedElsewhere(serial));
        history::Entry row = read;
        row.action = QString::fromLatin1(history::kProduction);
        row.result = QStringLiteral("verified");
        h.record(row);
        QCoreApplication::processEvents();
    }
    // After the loop, so finishing the pending writes is not timed.
    h.flush();
}
BENCHMARK(BM_HistoryPerUnit)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Four units through quillon-sim on one adapter: without a history (0), with
// the station's store (1), with the shared server as well (2).
double unitsPerHourWithout = 0;

void BM_ProductionWithHistory(benchmark::State& state) {
    application();
    Stores& s = stores();
    const int kind = static_cast<int>(state.range(0));
    if (kind == 2 && !s.server) {
        state.SkipWithError(s.serverProblem.toLocal8Bit().constData());
        return;
    }
    std::unique_ptr<history::CUnitHistory> h;
    if (kind > 0) {
        history::CUnitHistory::Settings settings;
        settings.localPath = s.local;
        settings.sharedUri = kind == 2 ? s.server->uri() : QString();
        h = std::make_unique<history::CUnitHistory>(settings);
        if (!h->open()) {
            state.SkipWithError(h->problem().toLocal8Bit().constData());
            return;
        }
        // Made the process-wide history for the station's units; it is uninstalled again before h
        // is destroyed at the end.
        history::CUnitHistory::install(h.get());
    }
    QTemporaryDir dir;
    const QString templ = dir.filePath(QStringLiteral("site.xml"));
    {
        QFile f(templ);
        f.open(QIODevice::WriteOnly);
        f.write("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<wurzelQUILLON>\n\t<pin value=\"2468\"/>\n"
                "\t<busytimer value=\"30\"/>\n</wurzelQUILLON>\n");
    }
    // Static across the three kinds, so every run gets its own psn base (0x100 apart, passed in
    // hex) and its own output folder.
    static int round = 0;
    double seconds = 0;
    int units = 0;
    for (auto _ : state) {
        QProcess sim;
        sim.start(QStringLiteral(QUILLON_SIM), {QStringLiteral("--unit-count"), QString::number(kProductionUnits),
                                                QStringLiteral("--psn"), QString::number(0x50000 + round * 0x100, 16)});
        QString path;
        QDeadlineTimer started(10000);
        // The simulator's first output line is taken as its port path; waiting stops after 10 s in
        // all, or when no output comes for a second.
        while (path.isEmpty() && !started.hasExpired() && sim.waitForReadyRead(1000))
            if (sim.canReadLine())
                path = QString::fromLocal8Bit(sim.readLine()).trimmed();
        if (path.isEmpty()) {
            state.SkipWithError("quillon-sim did not start");
            break;
        }
        CHeadlessFront::Settings base;
        base.languageCode = QStringLiteral("EN");
        TProductionStation station(base);
        int recorded = 0;
        int failed = 0;
        // Each recorded unit is counted, counted as failed unless Verified, and answered with
        // "next" on the simulator's input.
        QObject::connect(&station, &TProductionStation::unitRecorded, [&](int, const TProductionRun::Record& record) {
            recorded += 1;
            failed += record.result == TUnitRound::Result::Verified ? 0 : 1;
            sim.write("next\n");
        });
        TProductionRun::Settings settings;
        settings.templatePath = templ;
        settings.outputDir = dir.filePath(QStringLiteral("out%1").arg(round++));
        settings.count = kProductionUnits;
        QElapsedTimer wall;
        wall.start();
        if (!station.start(settings, {path})) {
            state.SkipWithError(station.error().toLocal8Bit().constData());
            break;
        }
        QEventLoop loop;
        QObject::connect(&station, &TProductionStation::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(600000, &loop, &QEventLoop::quit);
        // If the station finished during start(), finished was emitted before this connection
        // existed, and exec would wait out the whole 600 s.
        if (station.running())
            loop.exec();
        seconds += static_cast<double>(wall.elapsed()) / 1000.0;
        units += recorded;
        sim.closeWriteChannel();
        sim.terminate();
        sim.waitForFinished(5000);
        // Checked only after the simulator is stopped, so a failing round does not leave it
        // running.
        if (failed != 0 || recorded != kProductionUnits) {
            state.SkipWithError("not every unit was verified");
            break;
        }
    }
    history::CUnitHistory::install(nullptr);
    if (units == 0)
        return;
    // Example: four units in 20 s give 720 per hour and 5000 ms each; against 720 without a
    // history, 600 with one reports 20 % slower.
    const double perHour = units / seconds * 3600.0;
    state.counters["units_per_hour"] = perHour;
    state.counters["ms_per_unit"] = seconds * 1000.0 / units;
    // Relies on kind 0 running first, as registered; if it is skipped or filtered out, no
    // slower_percent is reported.
    if (kind == 0)
        unitsPerHourWithout = perHour;
    else if (unitsPerHourWithout > 0)
        state.counters["slower_percent"] = (unitsPerHourWithout / perHour - 1.0) * 100.0;
}
// One iteration per kind, since each iteration runs a whole production of four units.
BENCHMARK(BM_ProductionWithHistory)->Arg(0)->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
