/*
 * Serves a simulated unit line on a port that start() opens: a background thread, run(), polls the
 * port and a wake pipe, assembles received bytes into command lines, lets the current unit's
 * Interpreter reply, and queues each reply to leave after that unit's answer delay. Callers change
 * the unit on the line through Impl::swap, which raises a swap counter under the mutex; the thread
 * compares the counter with its own copy and then drops the old unit's queued answers and
 * half-received line. stop() writes one byte to the pipe to end the loop, joins the thread and
 * only then closes the port, pipe and trace file. The one mutex guards the units, the current
 * index, the plug state, the received lines, the error text and the trace writes.
 */
#include "devsim/quillon_sim.h"

#include "devsim/interpreter.h"
#include "devsim/sim_port.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace devsim {

namespace {

using Clock = std::chrono::steady_clock;

// Bytes that are not printable appear as \r, \n or \xNN.
std::string escaped(std::string_view bytes) {
    // Example: the bytes o, k, CR, LF become the text ok\r\n with literal backslashes and byte
    // 0x07 becomes \x07; a backslash is doubled so an escape in the trace cannot be mistaken for a
    // byte.
    std::string out;
    for (char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\\')
            out += "\\\\";
        else if (c < 0x20 || c >= 0x7f) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        } else
            out += ch;
    }
    return out;
}

// Largest amount of unsent answer bytes kept while nobody reads the line.
constexpr std::size_t kMaxPendingOutput = 64 * 1024;

} // namespace

// Holds the settings, the state shared between callers and the simulator thread, and the thread's
// own resources (port, wake pipe, trace file).
struct QuillonSim::Impl {
    SimOptions options;                   // the port and trace settings
    std::vector<SimOptions> unitSettings; // one entry per unit of the list

    // Guards everything below that the simulator thread and the callers share: the units, which one
    // is on the line, the received lines and the error text.
    mutable std::mutex mutex;
    mutable std::condition_variable lineArrived;
    // One Interpreter per entry of unitSettings, built by freshUnits(); each keeps its own
    // registers across swaps, so presenting a unit again finds its values as they were left.
    std::vector<Interpreter> units;
    // Index into both units and unitSettings; next() wraps it modulo the count and present()
    // accepts only existing indices.
    std::size_t current = 0;
    bool plugged = true;
    unsigned swaps = 0; // counts swaps, so the thread notices one and drops what the old unit owed
    // Copied out under the mutex and invoked after the lock is released, both in swap() and in
    // run().
    std::function<void(const std::string&)> swapReport;
    std::vector<std::string> lines;
    std::string error;

    SimPort port;
    // The thread polls this read end; stop() writes one byte to wakeWrite to end the loop.
    int wakeRead = -1;
    int wakeWrite = -1;
    std::FILE* trace = nullptr;
    std::thread thread;
    std::atomic<bool> running{false};

    // Discards every register written so far and rebuilds each Interpreter from its settings; the
    // constructor and start() call it.
    void freshUnits() {
        units.clear();
        units.reserve(unitSettings.size());
        for (const SimOptions& o : unitSettings)
            units.emplace_back(o);
    }

    // Callers hold the mutex.
    std::string describeLocked() const {
        // Example: index 1 of 5 units with EMC 0x00123 and PSN 0x12346 gives "unit 2 of 5 (IPEI
        // 0012312346) on the line"; the masks keep each half to five digits so ten digits and the
        // terminator fit in ipei.
        const SimOptions& o = unitSettings[current];
        char ipei[16];
        std::snprintf(ipei, sizeof ipei, "%05X%05X", o.emc & 0xFFFFFu, o.psn & 0xFFFFFu);
        const std::string unit = "unit " + std::to_string(current + 1) + " of " +
                                 std::to_string(units.size()) + " (IPEI " + ipei + ")";
        return plugged ? unit + " on the line" : "no unit on the line: " + unit + " unplugged";
    }

    // Puts unit pick(current) on the line (plugged in or not) and reports it; callers do not hold
    // the mutex.
    template <class Pick> void swap(Pick pick, bool plugIn) {
        std::string text;
        std::function<void(const std::string&)> report;
        {
            std::lock_guard lock(mutex);
            current = pick(current);
            plugged = plugIn;
            // Raised even when pick keeps the same unit, so unplug() and plug() also make the
            // thread drop what it still had queued.
            ++swaps;
            text = describeLocked();
            // Traced under the mutex, like every trace line of the thread, so the marker sits in
            // order among received and sent lines.
            traceLine('*', text);
            report = swapReport;
        }
        if (report)
            report(text);
    }

    void traceLine(char direction, std::string_view bytes) {
        if (trace == nullptr)
            return;
        // Milliseconds come from the same instant as the seconds, so an instant 250 ms after a
        // full second prints as e.g. 12:00:01.250.
        const auto now = std::chrono::system_clock::now();
        const std::time_t secs = std::chrono::system_clock::to_time_t(now);
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
        std::tm tm{};
        localtime_r(&secs, &tm);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%H:%M:%S", &tm);
        // '*' lines are the simulator's own status text and are written as they are; received and
        // sent bytes are escaped.
        std::fprintf(trace, "%s.%03d %c %s\n", stamp, static_cast<int>(ms), direction,
                     direction == '*' ? std::string(bytes).c_str() : escaped(bytes).c_str());
        // Flushed after each line so the file shows every line as soon as it is written.
        std::fflush(trace);
    }

    void run();
};

void QuillonSim::Impl::run() {
    LineAssembler assembler;
    // An answer waiting for its due time; the queue is kept in due order, so only its front needs
    // checking.
    struct Pending {
        Clock::time_point due;
        std::string bytes;
    };
    std::deque<Pending> queue;
    std::string out; // due bytes not yet taken by the port
    bool portTrouble = false;
    // Starts from the swap count at the moment the thread runs, so swaps made before start() drop
    // nothing.
    unsigned seenSwaps = 0;
    {
        std::lock_guard lock(mutex);
        seenSwaps = swaps;
    }
    // After a swap, what the old unit had not sent yet never leaves, and a line half received
    // belongs to nobody. Callers hold the mutex.
    auto forgetOldUnit = [&] {
        if (seenSwaps == swaps)
            return;
        seenSwaps = swaps;
        queue.clear();
        out.clear();
        assembler = LineAssembler();
    };

    for (;;) {
        int timeout = -1;
        {
            // Held while writing, so that a swap that has returned is never followed by an answer
            // of the unit it took away.
            std::lock_guard lock(mutex);
            forgetOldUnit();
            const auto now = Clock::now();
            // Moves every answer whose time has come into out; later ones stay queued and set the
            // poll timeout below.
            while (!queue.empty() && queue.front().due <= now) {
                traceLine('>', queue.front().bytes);
                out += queue.front().bytes;
                queue.pop_front();
            }
            // Keeps only the newest bytes: with 70000 pending, the first 4464 are dropped to leave
            // 65536.
            if (out.size() > kMaxPendingOutput)
                out.erase(0, out.size() - kMaxPendingOutput);
            if (!out.empty()) {
                // A partial write leaves the rest in out for the next round; EAGAIN and EINTR keep
                // all of it.
                const ssize_t n = write(port.fd, out.data(), out.size());
                if (n > 0)
                    out.erase(0, static_cast<std::size_t>(n));
                else if (n < 0 && errno != EAGAIN && errno != EINTR)
                    out.clear(); // the line is gone; answers to it are lost like on a real wire
            }
        }

        // Sleeps until the front answer is due, rounded up so poll does not wake early: 2.3 ms
        // left gives 3; an overdue answer gives 0. With nothing queued the timeout stays -1.
        if (!queue.empty())
            timeout = std::max(
                0,
                static_cast<int>(
                    std::chrono::ceil<std::chrono::milliseconds>(queue.front().due - Clock::now()).count()));
        // After port trouble, poll waits at most 100 ms instead of returning at once for the same
        // hangup or error again and again.
        if (portTrouble)
            timeout = timeout < 0 ? 100 : std::min(timeout, 100);
        // Output that could not be written with nothing queued: retry at least every 100 ms.
        if (timeout < 0 && !out.empty())
            timeout = 100;
        // POLLOUT is asked for only while output waits; otherwise poll would return at once for a
        // writable port.
        pollfd fds[2] = {{port.fd, static_cast<short>(POLLIN | (out.empty() ? 0 : POLLOUT)), 0},
                         {wakeRead, POLLIN, 0}};
        const int rc = poll(fds, 2, timeout);
        // Any poll error other than an interrupt ends the thread.
        if (rc < 0 && errno != EINTR)
            break;
        // Any event on the wake pipe means stop() is waiting to join; the byte is never read
        // because the pipe is closed afterwards.
        if (fds[1].revents != 0)
            break;
        // A round after trouble serves only as the bounded wait; the port is tried again in the
        // next round.
        if (portTrouble) {
            portTrouble = false;
            continue; // waited; try the port again
        }
        // Without readable data, a hangup or error on the port marks trouble so the next poll is
        // bounded.
        if ((fds[0].revents & POLLIN) == 0) {
            if ((fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0)
                portTrouble = true;
            continue;
        }
        char buf[512];
        const ssize_t n = read(port.fd, buf, sizeof buf);
        // End of file or a real read error also counts as trouble; EAGAIN and EINTR simply go
        // round again.
        if (n <= 0) {
            if (n == 0 || (errno != EAGAIN && errno != EINTR))
                portTrouble = true;
            continue;
        }
        std::string pulledOut; // the line's new state when a command pulled the cable out
        std::function<void(const std::string&)> report;
        {
            std::lock_guard lock(mutex);
            // Drops the old unit's partial line before feeding, so bytes received after a swap
            // start a new line.
            forgetOldUnit();
            for (const LineAssembler::Line& line :
                 assembler.feed(std::string_view(buf, static_cast<std::size_t>(n)))) {
                // Recorded even with no unit plugged in, so waitForLine() and receivedLines() see
                // every line.
                lines.push_back(line.text);
                if (!plugged) {
                    traceLine('<', line.text + (line.overlong ? "..." : "") + " (no unit on the line)");
                    continue;
                }
                traceLine('<', line.text + (line.overlong ? "..." : ""));
                // Reached only while plugged; the Interpreter may change its own registers while
                // forming the answer.
                Interpreter& unit = units[current];
                std::string answer = unit.reply(line);
                // The unplugAt command pulled the cable: the thread counts its own swap and marks
                // it seen at once, drops this unit's queued answers, and later lines of the same
                // read fall into the unplugged branch above.
                if (unit.takePulledOut()) {
                    plugged = false;
                    seenSwaps = ++swaps;
                    queue.clear();
                    out.clear();
                    pulledOut = describeLocked();
                    traceLine('*', pulledOut);
                    report = swapReport;
                    continue;
                }
                if (!answer.empty()) {
                    // Negative delays count as 0.
                    const auto delay =
                        std::chrono::milliseconds(std::max(0, unitSettings[current].answerDelayMs));
                    auto due = Clock::now() + delay;
                    // Answers never overtake: if the last queued answer is due at t+80 and this
                    // one would be due at t+50, it is due at t+80 too.
                    if (!queue.empty() && queue.back().due > due)
                        due = queue.back().due;
                    queue.push_back({due, std::move(answer)});
                }
            }
            if (!pulledOut.empty())
                assembler = LineAssembler(); // the rest of a line cut by the pull never arrives
        }
        // The pull is reported before a waiter learns of the line that
        // caused it: whoever waited for that line finds the report there.
        if (!pulledOut.empty() && report)
            report(pulledOut);
        // Wakes waitForLine() callers after every read, whether a line completed or not; each
        // rescans all lines.
        lineArrived.notify_all();
    }
}

QuillonSim::QuillonSim(SimOptions options) : QuillonSim(std::move(options), {}) {}

QuillonSim::QuillonSim(SimOptions options, std::vector<SimOptions> units) : impl_(std::make_unique<Impl>()) {
    // An empty list becomes one entry copied from options, so unitSettings has at least one entry
    // and index 0 is valid.
    impl_->unitSettings = units.empty() ? std::vector<SimOptions>{options} : std::move(units);
    impl_->options = std::move(options);
    impl_->freshUnits();
}

QuillonSim::~QuillonSim() {
    stop();
}

bool QuillonSim::start() {
    Impl& d = *impl_;
    // A running simulator keeps its port, trace file and unit registers; nothing is reopened or
    // reset.
    if (d.running)
        return true;
    std::string error;
    SimPort port;
    // An empty device path opens a new pseudo-terminal; otherwise the named serial port at
    // options.baud.
    const bool opened = d.options.devicePath.empty()
                            ? openPseudoTerminal(port, error)
                            : openSerialPort(d.options.devicePath, d.options.baud, port, error);
    if (!opened) {
        std::lock_guard lock(d.mutex);
        d.error = error;
        return false;
    }
    std::FILE* trace = nullptr;
    if (!d.options.tracePath.empty()) {
        // Append mode: each run adds to an existing trace file.
        trace = std::fopen(d.options.tracePath.c_str(), "a");
        if (trace == nullptr) {
            std::lock_guard lock(d.mutex);
            d.error = "cannot open trace file " + d.options.tracePath + ": " + std::strerror(errno);
            closePort(port);
            return false;
        }
    }
    int pipeFds[2];
    // A nonblocking pipe lets stop() write its wake byte without blocking; close-on-exec keeps it
    // out of child processes.
    if (pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
        std::lock_guard lock(d.mutex);
        d.error = std::string("cannot create a pipe: ") + std::strerror(errno);
        closePort(port);
        if (trace != nullptr)
            std::fclose(trace);
        return false;
    }
    // Stored in the Impl only once port, trace file and pipe are all open; each failure above
    // closes what it had opened.
    d.port = port;
    d.trace = trace;
    d.wakeRead = pipeFds[0];
    d.wakeWrite = pipeFds[1];
    {
        std::lock_guard lock(d.mutex);
        d.error.clear();
        d.lines.clear();
        // Every unit starts again from its settings; current and plugged keep whatever the last
        // swap set.
        d.freshUnits();
    }
    d.running = true;
    // The thread holds a reference to the Impl; stop(), also called by the destructor, joins it
    // before the Impl goes away.
    d.thread = std::thread([&d] { d.run(); });
    return true;
}

void QuillonSim::stop() {
    Impl& d = *impl_;
    if (!d.running)
        return;
    const char byte = 1;
    // Retried only on EINTR; the byte makes poll report the pipe readable.
    while (write(d.wakeWrite, &byte, 1) < 0 && errno == EINTR) {
    }
    // Joined first so the thread no longer touches the port, pipe or trace file when they are
    // closed below.
    d.thread.join();
    closePort(d.port);
    close(d.wakeRead);
    close(d.wakeWrite);
    d.wakeRead = d.wakeWrite = -1;
    if (d.trace != nullptr)
        std::fclose(d.trace);
    d.trace = nullptr;
    d.running = false;
}

bool QuillonSim::running() const {
    return impl_->running;
}

std::string QuillonSim::portPath() const {
    return impl_->running ? impl_->port.path : std::string();
}

std::string QuillonSim::lastError() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->error;
}

DeviceValues QuillonSim::values() const {
    std::lock_guard lock(impl_->mutex);
    // current keeps its value while unplugged, so this shows the unit last on the line.
    return impl_->units[impl_->current].model().values();
}

DeviceValues QuillonSim::unitValues(std::size_t index) const {
    std::lock_guard lock(impl_->mutex);
    return index < impl_->units.size() ? impl_->units[index].model().values() : DeviceValues::delivery();
}

std::size_t QuillonSim::unitCount() const {
    return impl_->unitSettings.size();
}

std::size_t QuillonSim::currentUnit() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->current;
}

bool QuillonSim::plugged() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->plugged;
}

void QuillonSim::next() {
    const std::size_t count = unitCount();
    // Wraps around: with 3 units, index 2 goes to 0.
    impl_->swap([count](std::size_t unit) { return (unit + 1) % count; }, true);
}

bool QuillonSim::present(std::size_t index) {
    if (index >= unitCount())
        return false;
    impl_->swap([index](std::size_t) { return index; }, true);
    return true;
}

void QuillonSim::unplug() {
    impl_->swap([](std::size_t unit) { return unit; }, false);
}

void QuillonSim::plug() {
    impl_->swap([](std::size_t unit) { return unit; }, true);
}

std::string QuillonSim::describeLine() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->describeLocked();
}

void QuillonSim::onSwap(std::function<void(const std::string&)> report) {
    std::lock_guard lock(impl_->mutex);
    impl_->swapReport = std::move(report);
}

std::vector<std::string> QuillonSim::receivedLines() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->lines;
}

bool QuillonSim::waitForLine(std::string_view prefix, int timeoutMs) const {
    const std::string wanted = normalizeCommand(prefix);
    std::unique_lock lock(impl_->mutex);
    // A negative timeout becomes 0, which checks the lines once without waiting; every wake-up
    // rescans all received lines with the prefix normalized the same way.
    return impl_->lineArrived.wait_for(lock, std::chrono::milliseconds(std::max(0, timeoutMs)), [&] {
        for (const std::string& line : impl_->lines)
            if (normalizeCommand(line).compare(0, wanted.size(), wanted) == 0)
                return true;
        return false;
    });
}

} // namespace devsim
