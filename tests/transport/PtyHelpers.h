// Test helpers: a pseudo-terminal pair and a scripted loader that records what
// the engine hands it.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "TestWait.h"
#include "transport/Loader.h"

// A pseudo-terminal pair. The engine opens the slave by its path; the test
// talks to it through the master.
class PtyPair {
public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    bool Ok() const { return master_ >= 0 && slave_ >= 0; }
    const std::string& SlavePath() const { return slavePath_; }
    int Master() const { return master_; }
    int Slave() const { return slave_; }

    void WriteMaster(const std::string& bytes);
    // Reads from the master until count bytes have come (or the wait's
    // limit, testwait::limitMs, has passed).
    std::string ReadMaster(std::size_t count);
    // Whatever arrives within ms: only for a look that nothing comes.
    std::string ReadMasterFor(int ms);
    // Waits until the slave holds at least count received bytes (a pty hands
    // written bytes on to the other side a little later).
    bool WaitSlaveInput(std::size_t count);
    void CloseMaster();
    void CloseSlave();

private:
    int master_ = -1;
    int slave_ = -1;
    std::string slavePath_;
};

// Polls cond until it holds; false once the wait's limit (testwait::limitMs)
// has passed.
bool WaitUntil(const std::function<bool()>& cond);

// Runs body in a child process as a user without root: as root the child
// drops to the user "nobody" (uid and gid 65534 where it is missing) after
// handing it the given pseudo-terminal's slave, so that the kernel's checks
// for ordinary users apply. The child's open descriptors stay valid. Returns
// what body returned (empty = passed), or a text saying why it could not run
// or that it did not end within the wait's limit (the child is then killed).
std::string RunWithoutRoot(const PtyPair& pty, const std::function<std::string()>& body);

// One block the loader hands over on a transmit call.
struct TxStep {
    std::string bytes;
    int result = 0;
    int delay = -1; // >= 0: set transmitDelay to it
};

class ScriptLoader : public CLoader {
public:
    // Settings the engine asks for.
    int baud = 9600;
    std::string format = "8N1";
    int timeoutMode = 3;
    int timeoutValue = 12;

    // Transmit script; once empty, each call sends nothing and returns 0.
    void AddTx(TxStep step);
    // Receive results by received byte; default 0.
    std::function<int(std::uint8_t)> byteResult;
    // While set, the next OnReadTimeout stays inside until it is cleared (a
    // stuck loader); heldInTimeout tells that one is inside.
    std::atomic<bool> holdInTimeout{false};
    std::atomic<bool> heldInTimeout{false};

    void Init() override;
    int OnTransmit(std::uint8_t* buffer, int& size, int& transmitDelay) override;
    int OnReceiveByte(std::uint8_t byte, int& transmitDelay) override;
    int OnReceiveLine(const char* line, int& transmitDelay) override;
    int OnReadTimeout(int& transmitDelay) override;
    int GetBaudRate() override { return baud; }
    const char* GetLineFormat() override { return format.c_str(); }
    void GetTimeouts(int& mode, int& value) override {
        mode = timeoutMode;
        value = timeoutValue;
    }
    const char* GetName() override { return "Script"; }
    int Attach(const void*, IMainPrgApi*) override { return 0; }

    // Waits until pred (called under the loader's mutex) holds; false once
    // the wait's limit, testwait::limitMs(normalMs), has passed.
    bool WaitFor(const std::function<bool()>& pred, int normalMs = testwait::kLimitMs);

    // Recorded state; read under Lock() or through WaitFor.
    std::unique_lock<std::mutex> Lock() { return std::unique_lock<std::mutex>(mutex_); }
    int inits = 0;
    int transmitCalls = 0;
    int readTimeouts = 0;
    std::string bytes;
    std::vector<std::string> lines;
    std::vector<std::uint32_t> byteBlocks; // receiveBlock seen by each OnReceiveByte
    bool blockOutsideBytes = false;        // receiveBlock != 0 in OnTransmit or OnReadTimeout

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<TxStep> tx_;
};
