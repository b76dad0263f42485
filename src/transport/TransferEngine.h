// The transfer engine: runs a loader on one serial port in a worker thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <termios.h>
#include <thread>

#include "transport/Loader.h"
#include "transport/platform/Sleeper.h"

class CTransferEngine {
public:
    // Status codes of a run.
    enum Status : int {
        Ok = 0,
        In_Progress = 1,
        Sequence_Done = 2,
        Stopped = 3,
        Parameter_Error = 4,
        File_Open_Error = 5,
        File_Parse_error = 6,
        Thread_Create_Error = 7,
        Com_Open_Error = 8,
        Com_Send_Error = 9,
        Com_Receive_Error = 10,
        Protocol_Error = 11,
        Main_Timeout = 12,
        Terminated = 13,
        Other_Error = 14,
    };
    static constexpr int kStatusCount = 15;
    // Fixed name and text of a status code; "" for a code outside 0..14.
    static const char* StatusName(int code);
    static const char* StatusText(int code);

    static constexpr int kBufferSize = 1024;
    static constexpr int kStopWaitMs = 2000;

    // sleeper: used for the pause between single bytes (transmitDelay).
    explicit CTransferEngine(platform::ISleeper& sleeper = platform::DefaultSleeper());
    // Asks a running worker to stop and waits for it without limit: the owner
    // is expected to have called Stop(true) until it returned true.
    ~CTransferEngine();
    CTransferEngine(const CTransferEngine&) = delete;
    CTransferEngine& operator=(const CTransferEngine&) = delete;

    // Starts a run of loader on the port. portName may be a port list entry
    // ("ttyUSB0(cp210x0)" opens /dev/ttyUSB0) or a path. Returns 0, or 4 when
    // the loader or the port name is missing or empty, or when a run is still
    // going (nothing changes then), or 7 when the thread cannot be created.
    int Start(CLoader* loader, const char* portName);

    // Sets the stop request. With wait, waits up to 2000 ms for the worker to
    // end; false when the wait ran out (call again). Without wait, true at once.
    bool Stop(bool wait);

    // The run's status code, readable by the owner at any time.
    std::atomic<int> status{Stopped};

    // The device path the run opens (after Start).
    std::string PortPath() const { return portPath_; }
    // The reason of the last failure the worker met (errno and its text, e.g.
    // "Permission denied"); 0 and "" when none.
    int LastErrno() const;
    std::string LastError() const;
    // 0 = ended normally, 1 = the port could not be opened, 2 = ended with an
    // error or stop; -1 while no run has ended.
    int ExitCode() const { return exitCode_.load(); }
    // True once the worker thread of the last run has finished its work.
    bool Finished() const;
    // The line settings the run asked the port for (zero before a run has
    // configured the port). A pseudo-terminal keeps only part of them (it
    // always reports 8 data bits without parity), so this is what tells what
    // was requested.
    termios RequestedSettings() const;

private:
    void Run();
    int RunBody();
    void SetReason(int err, const std::string& text);
    // Pauses up to ms, or less when a stop is requested.
    void WaitForStop(int ms);

    platform::ISleeper& sleeper_;
    CLoader* loader_ = nullptr;
    std::string portPath_;
    int timeoutMode_ = 3;
    int timeoutValue_ = 0;
    std::atomic<std::uint8_t> stopRequest_{0};
    int wakeFd_ = -1;

    std::thread thread_;
    mutable std::mutex mutex_;
    std::condition_variable finishedCv_;
    bool finished_ = true;
    int lastErrno_ = 0;
    std::string lastError_;
    termios requested_{};
    std::atomic<int> exitCode_{-1};
};
