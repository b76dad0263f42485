#include "PtyHelpers.h"

#include <algorithm>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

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

std::string PtyPair::ReadMaster(std::size_t count, int timeoutMs) {
    std::string out;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (out.size() < count) {
        auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                .count();
        if (left <= 0)
            break;
        pollfd p{master_, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left)) <= 0)
            break;
        char buf[4096];
        ssize_t n = ::read(master_, buf, std::min(sizeof buf, count - out.size()));
        if (n <= 0)
            break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    return out;
}

std::string PtyPair::ReadMasterFor(int timeoutMs) {
    return ReadMaster(static_cast<std::size_t>(-1) / 2, timeoutMs);
}

void ScriptLoader::AddTx(TxStep step) {
    std::lock_guard<std::mutex> g(mutex_);
    tx_.push_back(std::move(step));
}

void ScriptLoader::Init() {
    CLoader::Init();
    std::lock_guard<std::mutex> g(mutex_);
    ++inits;
    cv_.notify_all();
}

int ScriptLoader::OnTransmit(std::uint8_t* buffer, int& size, int& transmitDelay) {
    std::lock_guard<std::mutex> g(mutex_);
    ++transmitCalls;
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
    if (step.delay >= 0)
        transmitDelay = step.delay;
    return step.result;
}

int ScriptLoader::OnReceiveByte(std::uint8_t byte, int&) {
    std::lock_guard<std::mutex> g(mutex_);
    bytes.push_back(static_cast<char>(byte));
    byteBlocks.push_back(receiveBlock);
    cv_.notify_all();
    return byteResult ? byteResult(byte) : 0;
}

int ScriptLoader::OnReceiveLine(const char* line, int&) {
    std::lock_guard<std::mutex> g(mutex_);
    lines.emplace_back(line);
    cv_.notify_all();
    return 0;
}

int ScriptLoader::OnReadTimeout(int&) {
    int block = blockInTimeoutMs.load();
    if (block > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(block));
    std::lock_guard<std::mutex> g(mutex_);
    ++readTimeouts;
    blockOutsideBytes = blockOutsideBytes || receiveBlock != 0;
    cv_.notify_all();
    return 0;
}

bool ScriptLoader::WaitFor(const std::function<bool()>& pred, int timeoutMs) {
    std::unique_lock<std::mutex> lk(mutex_);
    return cv_.wait_for(lk, std::chrono::milliseconds(timeoutMs), pred);
}
