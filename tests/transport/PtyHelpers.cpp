/*
 * Test helpers for the transfer engine: a raw pseudo-terminal pair, bounded waits and reads, a run
 * of code in a child process without root, and a loader that plays a transmit script and records
 * each call. Every wait takes its limit from testwait and calls testwait::ranOut when it gives up,
 * so the rest of a failing test waits only briefly. ScriptLoader's callbacks run on the engine's
 * thread and record under one mutex, notifying a condition variable that WaitFor sleeps on in the
 * test's thread.
 */
#include "PtyHelpers.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

// openpty writes the slave's path into name; on failure both descriptors are set to -1, which Ok
// then reports.
PtyPair::PtyPair() {
    char name[128] = {};
    if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0) {
        master_ = slave_ = -1;
        return;
    }
    slavePath_ = name;
    // The master is used raw by the tests as well.
    termios t{};
    tcgetattr(master_, &t);
    cfmakeraw(&t);
    tcsetattr(master_, TCSANOW, &t);
}

PtyPair::~PtyPair() {
    CloseMaster();
    CloseSlave();
}

// Resetting to -1 lets the destructor call this again after a test closed the master, without
// closing a descriptor twice.
void PtyPair::CloseMaster() {
    if (master_ >= 0)
        ::close(master_);
    master_ = -1;
}

void PtyPair::CloseSlave() {
    if (slave_ >= 0)
        ::close(slave_);
    slave_ = -1;
}

void PtyPair::WriteMaster(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else {
            pollfd p{master_, POLLOUT, 0};
            ::poll(&p, 1, 100);
        }
    }
}

namespace {
// Stops at count bytes, at the deadline, on a poll failure, or when read returns 0 or an error.
// Each read asks only for the bytes still missing, so nothing past count is taken from the
// descriptor. The result may be shorter than count.
std::string ReadUntil(int fd, std::size_t count, std::chrono::steady_clock::time_point deadline) {
    std::string out;
    while (out.size() < count) {
        auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                .count();
        if (left <= 0)
            break;
        pollfd p{fd, POLLIN, 0};
        // The poll waits only the time left, so a silent line ends the wait at the deadline; EINTR
        // retries with the time recomputed.
        const int ready = ::poll(&p, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        char buf[4096];
        ssize_t n = ::read(fd, buf, std::min(sizeof buf, count - out.size()));
        if (n <= 0)
            break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    return out;
}
} // namespace

std::string PtyPair::ReadMaster(std::size_t count) {
    std::string out = ReadUntil(master_, count, testwait::deadline());
    // A short result means the deadline passed before count bytes came.
    if (out.size() < count)
        testwait::ranOut();
    return out;
}

std::string PtyPair::ReadMasterFor(int ms) {
    // The count is never reached, so only the ms deadline ends this read.
    return ReadUntil(master_, static_cast<std::size_t>(-1) / 2,
                     std::chrono::steady_clock::now() + std::chrono::milliseconds(ms));
}

bool PtyPair::WaitSlaveInput(std::size_t count) {
    const auto deadline = testwait::deadline();
    for (;;) {
        int queued = 0;
        // FIONREAD counts bytes the pty has passed to the slave that nobody has read yet; polled
        // every 1 ms.
        if (::ioctl(slave_, FIONREAD, &queued) == 0 && static_cast<std::size_t>(queued) >= count)
            return true;
        if (std::chrono::steady_clock::now() >= deadline) {
            testwait::ranOut();
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

bool WaitUntil(const std::function<bool()>& cond) {
    const auto deadline = testwait::deadline();
    while (!cond()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            testwait::ranOut();
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

std::string RunWithoutRoot(const PtyPair& pty, const std::function<std::string()>& body) {
    // Taken before the fork, while the parent's failure state still decides the limit.
    const int timeoutMs = testwait::limitMs();
    const bool root = ::geteuid() == 0;
    uid_t uid = 65534;
    gid_t gid = 65534;
    if (const passwd* pw = ::getpwnam("nobody")) {
        uid = pw->pw_uid;
        gid = pw->pw_gid;
    }
    // Handed over while still root, so the child keeps access to the terminal as an ordinary user.
    if (root && ::fchown(pty.Slave(), uid, gid) != 0)
        return std::string("cannot hand the terminal over: ") + std::strerror(errno);
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return std::string("pipe: ") + std::strerror(errno);
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return std::string("fork: ") + std::strerror(errno);
    }
    if (pid == 0) {
        ::close(fds[0]);
        std::string result;
        // setgroups and setgid come before setuid because both need root. The geteuid check keeps
        // body from ever running as root.
        if (root && (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0))
            result = std::string("cannot leave root: ") + std::strerror(errno);
        else if (::geteuid() == 0)
            result = "still root";
        else
            result = body();
        std::size_t done = 0;
        while (done < result.size()) {
            ssize_t n = ::write(fds[1], result.data() + done, result.size() - done);
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string result;
    bool ended = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                .count();
        pollfd p{fds[0], POLLIN, 0};
        // With no time left poll is skipped and ready is 0, so the loop breaks with ended still
        // false.
        const int ready = left > 0 ? ::poll(&p, 1, static_cast<int>(left)) : 0;
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        char buf[512];
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ended = true;
            break;
        }
        result.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    // A child still running is killed; waitpid reaps it either way, retrying on EINTR.
    if (!ended)
        ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!ended) {
        testwait::ranOut();
        return "did not end within " + std::to_string(timeoutMs) + " ms; so far: " + result;
    }
    // The child itself always exits with 0, so any other status means it died, for example by a
    // signal.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "the child ended abnormally (status " + std::to_string(status) + "); so far: " + result;
    return result;
}

void ScriptLoader::AddTx(TxStep step) {
    // The engine's thread pops this queue concurrently, hence the lock.
    std::lock_guard<std::mutex> g(mutex_);
    tx_.push_back(std::move(step));
}

void ScriptLoader::Init() {
    CLoader::Init();
    std::lock_guard<std::mutex> g(mutex_);
    // Counted only after CLoader::Init returned, so a wait on inits sees the base's work done.
    ++inits;
    cv_.notify_all();
}

// Size holds the room on entry and the bytes handed over on return. Example: with room for 1024
// and a step "abc", size becomes 3; a block longer than the room is cut and its rest dropped.
int ScriptLoader::OnTransmit(std::uint8_t* buffer, int& size, int& transmitDelay) {
    std::lock_guard<std::mutex> g(mutex_);
    ++transmitCalls;
    // Records whether receiveBlock is nonzero outside OnReceiveByte.
    blockOutsideBytes = blockOutsideBytes || receiveBlock != 0;
    cv_.notify_all();
    if (tx_.empty()) {
        size = 0;
        return 0;
    }
    TxStep step = tx_.front();
    tx_.pop_front();
    int n = std::min<int>(size, static_cast<int>(step.bytes.size()));
    std::copy(step.bytes.begin(), step.bytes.begin() + n, buffer);
    size = n;
    // A delay of -1 leaves the engine's transmitDelay as it was.
    if (step.delay >= 0)
        transmitDelay = step.delay;
    return step.result;
}

int ScriptLoader::OnReceiveByte(std::uint8_t byte, int&) {
    std::lock_guard<std::mutex> g(mutex_);
    bytes.push_back(static_cast<char>(byte));
    byteBlocks.push_back(receiveBlock);
    cv_.notify_all();
    // Without byteResult every byte gets 0.
    return byteResult ? byteResult(byte) : 0;
}

int ScriptLoader::OnReceiveLine(const char* line, int&) {
    std::lock_guard<std::mutex> g(mutex_);
    lines.emplace_back(line);
    cv_.notify_all();
    return 0;
}

int ScriptLoader::OnReadTimeout(int&) {
    // The spin runs outside the mutex, so the test's thread can still Lock and WaitFor;
    // heldInTimeout is set under the mutex with a notify so a waiting WaitFor wakes.
    if (holdInTimeout.load()) {
        {
            std::lock_guard<std::mutex> g(mutex_);
            heldInTimeout = true;
            cv_.notify_all();
        }
        while (holdInTimeout.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        heldInTimeout = false;
    }
    std::lock_guard<std::mutex> g(mutex_);
    ++readTimeouts;
    blockOutsideBytes = blockOutsideBytes || receiveBlock != 0;
    cv_.notify_all();
    return 0;
}

// pred runs under the mutex, so it may read the recorded fields directly.
bool ScriptLoader::WaitFor(const std::function<bool()>& pred, int normalMs) {
    const auto deadline = testwait::deadline(normalMs);
    std::unique_lock<std::mutex> lk(mutex_);
    // Woken by every loader call; the short slices also catch a pred on
    // state the loader does not touch (the engine's status).
    while (!pred()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            testwait::ranOut();
            return false;
        }
        cv_.wait_for(lk, std::chrono::milliseconds(10));
    }
    return true;
}
