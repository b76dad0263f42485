// Transport figures: throughput from a pty into the receive queue against a
// plain read loop, the idle cost of a started engine, and the time from
// placing a sequence to its bytes arriving on the far side.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <pty.h>
#include <string>
#include <termios.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

#include "transport/TransferEngine.h"
#include "transport/Exchange.h"
#include "transport/TerminalLoader.h"
#include "vartype/VTVector.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Pty {
    int master = -1;
    int slave = -1;
    std::string path;
    Pty() {
        char name[128] = {};
        if (openpty(&master, &slave, name, nullptr, nullptr) == 0) {
            path = name;
            termios t{};
            tcgetattr(master, &t);
            cfmakeraw(&t);
            tcsetattr(master, TCSANOW, &t);
            tcgetattr(slave, &t);
            cfmakeraw(&t);
            tcsetattr(slave, TCSANOW, &t);
        }
    }
    ~Pty() {
        if (master >= 0)
            close(master);
        if (slave >= 0)
            close(slave);
    }
};

void WriteAll(int fd, const std::vector<char>& data) {
    std::size_t done = 0;
    while (done < data.size()) {
        ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n > 0)
            done += static_cast<std::size_t>(n);
        else if (n < 0 && errno != EINTR && errno != EAGAIN)
            return;
    }
}

// A started engine with the terminal loader on the slave side of a pty.
struct Connection {
    Pty pty;
    std::atomic<bool> highBaud{true};
    std::unique_ptr<CExchange> api = std::make_unique<CExchange>();
    std::unique_ptr<CTerminalLoader> loader = std::make_unique<CTerminalLoader>(highBaud);
    std::unique_ptr<CTransferEngine> engine = std::make_unique<CTransferEngine>();
    bool ok = false;
    Connection() {
        loader->Attach(nullptr, api.get());
        ok = engine->Start(loader.get(), pty.path.c_str()) == 0;
        // Let the worker open and configure the port.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ~Connection() {
        while (!engine->Stop(true)) {
        }
        engine.reset();
        loader.reset();
        api.reset();
    }
};

constexpr std::size_t kChunk = 256 * 1024;

// Plain read loop on the slave side: the most a reader can get from a pty.
double PlainReadRate(Pty& pty, const std::vector<char>& data) {
    auto start = Clock::now();
    std::thread writer([&] { WriteAll(pty.master, data); });
    std::size_t got = 0;
    char buf[1024];
    while (got < data.size()) {
        pollfd p{pty.slave, POLLIN, 0};
        if (poll(&p, 1, 1000) <= 0)
            break;
        ssize_t n = read(pty.slave, buf, sizeof buf);
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    writer.join();
    double s = std::chrono::duration<double>(Clock::now() - start).count();
    return static_cast<double>(got) / s;
}

// The same bytes through the engine into the receive queue, while this thread
// drains it one element at a time as the user-interface thread does: each
// time the queue is empty it sleeps (1 ms here; the program's tick is 100 ms).
double EngineRate(Connection& c, const std::vector<char>& data) {
    auto start = Clock::now();
    std::thread writer([&] { WriteAll(c.pty.master, data); });
    auto deadline = start + std::chrono::seconds(30);
    std::size_t got = 0;
    rcvd_data_t d;
    while (got < data.size()) {
        if (c.api->PopReceived(d)) {
            ++got;
            continue;
        }
        if (Clock::now() > deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    double s = std::chrono::duration<double>(Clock::now() - start).count();
    writer.join();
    return static_cast<double>(got) / s;
}

void BM_ThroughputRatio(benchmark::State& state) {
    std::vector<char> data(kChunk);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 7);
    double plainSum = 0, engineSum = 0;
    int n = 0;
    for (auto _ : state) {
        Pty plainPty;
        plainSum += PlainReadRate(plainPty, data);
        Connection c;
        engineSum += EngineRate(c, data);
        ++n;
    }
    state.counters["plain_MBps"] = plainSum / n / 1e6;
    state.counters["engine_MBps"] = engineSum / n / 1e6;
    state.counters["ratio"] = engineSum / plainSum;
}
BENCHMARK(BM_ThroughputRatio)->Iterations(5)->Unit(benchmark::kMillisecond);

// The user-interface thread's side as the program runs it: a 100 ms tick that
// removes every queued element, one lock per element.
class TickDrainer {
public:
    explicit TickDrainer(CExchange& api) : api_(api), thread_([this] { Run(); }) {}
    ~TickDrainer() {
        stop_ = true;
        thread_.join();
    }
    std::size_t Drained() const { return drained_.load(); }

private:
    void Run() {
        auto next = Clock::now();
        while (!stop_) {
            next += std::chrono::milliseconds(100);
            std::this_thread::sleep_until(next);
            rcvd_data_t d;
            std::size_t count = drained_.load(std::memory_order_relaxed);
            // A plain store per element (this thread is the only writer), so the
            // count costs the drain no locked instruction of its own.
            while (api_.PopReceived(d))
                drained_.store(++count, std::memory_order_relaxed);
        }
    }
    CExchange& api_;
    std::atomic<bool> stop_{false};
    std::atomic<std::size_t> drained_{0};
    std::thread thread_;
};

// Elements that have entered the queue so far: drained ones plus queued ones.
// Read in this order, an element on its way out is counted in neither, never
// in both, so the count can only be low, and the end is never seen early.
std::size_t QueuedSoFar(CExchange& api, const TickDrainer& drainer) {
    std::size_t drained = drainer.Drained();
    return drained + api.ReceivedCount();
}

// One burst through the engine, timed until its last byte is in the queue.
// Returns bytes per second, 0 when the bytes did not all arrive.
double EngineRateTicked(Connection& c, const TickDrainer& drainer, const std::vector<char>& data) {
    const std::size_t target = QueuedSoFar(*c.api, drainer) + data.size();
    auto start = Clock::now();
    std::thread writer([&] { WriteAll(c.pty.master, data); });
    auto deadline = start + std::chrono::seconds(30);
    Clock::time_point end;
    bool complete = false;
    for (;;) {
        end = Clock::now();
        if (QueuedSoFar(*c.api, drainer) >= target) {
            complete = true;
            break;
        }
        if (end > deadline)
            break;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    writer.join();
    return complete ? static_cast<double>(data.size()) / std::chrono::duration<double>(end - start).count()
                    : 0;
}

// The same ratio as above, but measured the way the program runs: one
// connection for the whole run (its queue blocks are reused after the first
// burst), the queue drained by a 100 ms tick, each burst starting at a
// varying point of the tick, and the engine timed until the last byte is in
// receiveQueue. One burst before the timed ones brings the queue to its
// working size; its own ratio is reported as first_burst_ratio.
void BM_ThroughputRatioTickDrained(benchmark::State& state) {
    std::vector<char> data(kChunk);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 7);
    Connection c;
    TickDrainer drainer(*c.api);
    auto waitDrained = [&] {
        while (c.api->ReceivedCount() != 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
    // The first burst of the connection, reported on its own: it pays for
    // the queue's memory (allocation and first touch of every page).
    Pty firstPty;
    const double firstPlain = PlainReadRate(firstPty, data);
    const double firstEngine = EngineRateTicked(c, drainer, data);
    if (firstEngine == 0) {
        state.SkipWithError("bytes lost");
        return;
    }
    waitDrained();
    double plainSum = 0, engineSum = 0;
    std::vector<double> ratios;
    for (auto _ : state) {
        Pty plainPty;
        const double plain = PlainReadRate(plainPty, data);
        // Start at a varying point of the tick, so some bursts meet a drain.
        std::this_thread::sleep_for(std::chrono::microseconds((ratios.size() * 37813) % 100000));
        const double engine = EngineRateTicked(c, drainer, data);
        if (engine == 0) {
            state.SkipWithError("bytes lost");
            return;
        }
        plainSum += plain;
        engineSum += engine;
        ratios.push_back(engine / plain);
        waitDrained();
    }
    std::sort(ratios.begin(), ratios.end());
    const double n = static_cast<double>(ratios.size());
    state.counters["plain_MBps"] = plainSum / n / 1e6;
    state.counters["engine_MBps"] = engineSum / n / 1e6;
    state.counters["ratio"] = engineSum / plainSum;
    state.counters["ratio_median"] = ratios[ratios.size() / 2];
    state.counters["first_burst_ratio"] = firstEngine / firstPlain;
}
BENCHMARK(BM_ThroughputRatioTickDrained)->Iterations(20)->Unit(benchmark::kMillisecond);

double ProcessCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
}

void BM_IdleEngineCpu(benchmark::State& state) {
    for (auto _ : state) {
        Connection c;
        double cpu0 = ProcessCpuSeconds();
        auto t0 = Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(5));
        double cpu = ProcessCpuSeconds() - cpu0;
        double wall = std::chrono::duration<double>(Clock::now() - t0).count();
        state.counters["cpu_per_wall"] = cpu / wall;
    }
}
BENCHMARK(BM_IdleEngineCpu)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_PlaceToArrivalLatency(benchmark::State& state) {
    Connection c;
    CVTVector seq;
    seq.FromText("{'c 67 34'0dh 0ah}");
    std::vector<double> ms;
    for (auto _ : state) {
        auto t0 = Clock::now();
        if (!c.api->PlaceSequence(seq)) {
            state.SkipWithError("slot busy");
            break;
        }
        std::size_t got = 0;
        char buf[64];
        while (got < 9) {
            pollfd p{c.pty.master, POLLIN, 0};
            if (poll(&p, 1, 1000) <= 0)
                break;
            ssize_t n = read(c.pty.master, buf, sizeof buf);
            if (n <= 0)
                break;
            got += static_cast<std::size_t>(n);
        }
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        // Start the next placement at a random point of the worker's pass.
        std::this_thread::sleep_for(std::chrono::microseconds(1000 + (ms.size() * 3779) % 11000));
    }
    if (ms.empty())
        return;
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
    state.counters["max_ms"] = ms.back();
}
BENCHMARK(BM_PlaceToArrivalLatency)->Iterations(300)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
