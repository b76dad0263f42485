/*
 * Runs a loader against one serial port on a worker thread. Start resets the run state and
 * launches Run, which calls RunBody. RunBody opens and configures the port, then loops: it asks
 * the loader for bytes to send and passes it each received byte, each split line and each read
 * time-out, until both sides end or a stop is requested. The status and exitCode_ atomics can be
 * read at any time, while the error reason, finished_ and the requested settings are shared under
 * mutex_. Stop sets an atomic flag and writes the eventfd that is handed to the port and polled by
 * the idle pause, and finishedCv_ lets Stop wait for the end.
 */
#include "transport/TransferEngine.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <poll.h>
#include <sys/eventfd.h>
#include <system_error>
#include <unistd.h>

#include "transport/LineSplitter.h"
#include "transport/platform/PortTable.h"
#include "transport/platform/SerialPort.h"
#include "transport/platform/SerialSettings.h"

namespace {

struct StatusInfo {
    const char* name;
    const char* text;
};

// Indexed by the Status values, so the entries must stay in enum order 0..14.
const StatusInfo kStatus[CTransferEngine::kStatusCount] = {
    {"Ok", "Ok: Protocol finished, all right"},
    {"In_Progress", "In_Progress: Protocol is running"},
    {"Sequence_Done", "Sequence_Done: Loader sequence is done"},
    {"Stopped", "Stopped: Protocol not started yet"},
    {"Parameter_Error", "Parameter_Error: A wrong parameter was given, protocol not started"},
    {"File_Open_Error", "File_Open_Error: Could not open a given file"},
    {"File_Parse_error", "File_Parse_error: The format of an input file is invalid"},
    {"Thread_Create_Error", "Thread_Create_Error: Error creating Thread, protocol not started"},
    {"Com_Open_Error", "Com_Open_Error: Error opening the com port, protocol not started"},
    {"Com_Send_Error", "Com_Send_Error: Error on com port write, protocol stopped"},
    {"Com_Receive_Error", "Com_Receive_Error: Error on com port read, protocol not started"},
    {"Protocol_Error", "Protocol_Error: Protocol has reported an invalid state"},
    {"Main_Timeout", "Main_Timeout: Protocol has halted"},
    {"Terminated", "Terminated: Protocol was terminated"},
    {"Other_Error", "Other_Error: Something went wrong..."},
};

// Write time-outs of every mode: 10 ms per byte, no constant.
constexpr std::uint32_t kWriteMultiplier = 10;
constexpr std::uint32_t kWriteConstant = 0;

// Pause between passes once the receive side has ended (nothing else paces the
// loop then).
constexpr int kIdlePassMs = 10;

} // namespace

const char* CTransferEngine::StatusName(int code) {
    // A negative or too-large code gets "" instead of a read past the table.
    return code >= 0 && code < kStatusCount ? kStatus[code].name : "";
}

const char* CTransferEngine::StatusText(int code) {
    return code >= 0 && code < kStatusCount ? kStatus[code].text : "";
}

CTransferEngine::CTransferEngine(platform::ISleeper& sleeper) : sleeper_(sleeper) {
    // EFD_NONBLOCK lets Start drain the counter without blocking. If eventfd fails, wakeFd_ is -1
    // and pauses fall back to plain sleeps that a stop cannot shorten.
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

CTransferEngine::~CTransferEngine() {
    if (thread_.joinable()) {
        // Stop(false) only sets the flag and wakes the worker; join then waits without a time
        // limit.
        Stop(false);
        thread_.join();
    }
    if (wakeFd_ >= 0)
        ::close(wakeFd_);
}

int CTransferEngine::LastErrno() const {
    std::lock_guard<std::mutex> g(mutex_);
    return lastErrno_;
}

std::string CTransferEngine::LastError() const {
    std::lock_guard<std::mutex> g(mutex_);
    return lastError_;
}

bool CTransferEngine::Finished() const {
    std::lock_guard<std::mutex> g(mutex_);
    return finished_;
}

termios CTransferEngine::RequestedSettings() const {
    std::lock_guard<std::mutex> g(mutex_);
    return requested_;
}

void CTransferEngine::SetReason(int err, const std::string& text) {
    std::lock_guard<std::mutex> g(mutex_);
    lastErrno_ = err;
    lastError_ = text;
}

int CTransferEngine::Start(CLoader* loader, const char* portName) {
    // These rejections return before any member changes, so a running worker is not disturbed.
    if (loader == nullptr || portName == nullptr)
        return Parameter_Error;
    std::string path = platform::PortPath(portName);
    if (path.empty())
        return Parameter_Error;
    {
        std::lock_guard<std::mutex> g(mutex_);
        // finished_ is true before the first run and after each Run, so false means a worker is
        // still in its loop.
        if (!finished_)
            return Parameter_Error; // a run is still going
    }
    // The thread of an ended run stays joinable until joined, and assigning a new std::thread to a
    // joinable one would call std::terminate.
    if (thread_.joinable())
        thread_.join(); // the previous run has ended

    portPath_ = path;
    loader_ = loader;
    // Set before the thread exists, so the owner sees In_Progress from the moment Start returns.
    status = In_Progress;
    stopRequest_ = 0;
    if (wakeFd_ >= 0) {
        std::uint64_t drained;
        // Reading the eventfd resets its counter. Without this, a wake-up left by an earlier Stop
        // would make the first idle pause of the new run return at once.
        while (::read(wakeFd_, &drained, sizeof drained) > 0) {
        }
    }
    // Read on the calling thread before the worker exists, so RunBody can use these fields without
    // a lock.
    loader_->GetTimeouts(timeoutMode_, timeoutValue_);
    {
        std::lock_guard<std::mutex> g(mutex_);
        // Cleared before the thread starts, so a Stop(true) right after Start waits for this run.
        finished_ = false;
        lastErrno_ = 0;
        lastError_.clear();
        requested_ = termios{};
    }
    exitCode_ = -1;
    try {
        // std::thread reports a failed creation by throwing std::system_error. The run is then
        // marked finished, so a later Start is allowed.
        thread_ = std::thread(&CTransferEngine::Run, this);
    } catch (const std::system_error& e) {
        std::lock_guard<std::mutex> g(mutex_);
        finished_ = true;
        lastErrno_ = e.code().value();
        lastError_ = e.what();
        status = Thread_Create_Error;
        return Thread_Create_Error;
    }
    return Ok;
}

bool CTransferEngine::Stop(bool wait) {
    stopRequest_ = 1;
    if (wakeFd_ >= 0) {
        std::uint64_t one = 1;
        (void)!::write(wakeFd_, &one, sizeof one);
    }
    if (!wait)
        return true;
    std::unique_lock<std::mutex> lk(mutex_);
    // The predicate also covers a run that ended before the wait and spurious wake-ups. On
    // time-out the thread stays unjoined for a later call.
    if (!finishedCv_.wait_for(lk, std::chrono::milliseconds(kStopWaitMs), [this] { return finished_; }))
        return false;
    lk.unlock();
    if (thread_.joinable())
        thread_.join();
    return true;
}

void CTransferEngine::WaitForStop(int ms) {
    if (wakeFd_ < 0) {
        sleeper_.SleepMs(static_cast<std::uint32_t>(ms));
        return;
    }
    pollfd p{wakeFd_, POLLIN, 0};
    (void)::poll(&p, 1, ms);
}

// Turns any exception into Other_Error with exit code 2, then publishes the end of the run.
void CTransferEngine::Run() {
    int code;
    try {
        code = RunBody();
    } catch (const std::exception& e) {
        // Nothing may leave the worker thread (a loader that throws, memory
        // running out): the run ends with a status the owner can read.
        SetReason(0, e.what());
        status = Other_Error;
        code = 2;
    } catch (...) {
        SetReason(0, "Unknown exception in the transfer loop");
        status = Other_Error;
        code = 2;
    }
    // exitCode_ is stored before finished_, so an owner that sees Finished() true also sees the
    // exit code.
    exitCode_ = code;
    {
        std::lock_guard<std::mutex> g(mutex_);
        finished_ = true;
    }
    finishedCv_.notify_all();
}

int CTransferEngine::RunBody() {
    platform::SerialPort port;
    // This is the only path that gives exit code 1.
    if (!port.Open(portPath_)) {
        SetReason(port.LastErrno(), port.LastError());
        status = Com_Open_Error;
        return 1;
    }
    port.SetWakeFd(wakeFd_);
    auto portFailure = [&](int code) {
        SetReason(port.LastErrno(), port.LastError());
        status = code;
    };

    // Discard whatever the port still holds from before.
    if (!port.Purge(true, true))
        SetReason(port.LastErrno(), port.LastError());

    termios settings{};
    // A failure here is recorded but the run goes on. Because status is no longer In_Progress, the
    // run can then end only with exit code 2.
    if (!port.GetAttributes(settings))
        portFailure(Com_Open_Error);

    const int baud = loader_->GetBaudRate();
    const platform::LineFormat format = platform::ParseLineFormat(loader_->GetLineFormat());
    // An unsupported rate is not fatal yet: settingsSupported is checked after SetAttributes and
    // turns into Com_Open_Error with EINVAL.
    bool settingsSupported = platform::setBaudRate(settings, baud);
    // An invalid field sets Parameter_Error and leaves that setting as read from the port, but the
    // loop still runs.
    if (!format.dataBitsValid)
        status = Parameter_Error;
    else if (!platform::setDataBits(settings, format.dataBits))
        settingsSupported = false; // a size the line cannot carry (9 bits): the port refuses it
    // 'N' is applied even without parityValid; any other letter must be valid.
    if (format.parity != 'N' && !format.parityValid)
        status = Parameter_Error;
    else
        platform::setParity(settings, format.parity);
    if (!format.stopBitsValid)
        status = Parameter_Error;
    else
        platform::setStopBits(settings, format.stopBits);
    platform::setRawNoFlowControl(settings);
    {
        std::lock_guard<std::mutex> g(mutex_);
        // Stored before SetAttributes, so RequestedSettings shows what was asked even when the
        // port refuses or alters it.
        requested_ = settings;
    }

    // A refusal by the port keeps the port's own errno. Only settings the port accepted are
    // reported as unsupported with EINVAL.
    if (!port.SetAttributes(settings)) {
        portFailure(Com_Open_Error);
    } else if (!settingsSupported) {
        SetReason(EINVAL, "Unsupported baud rate or data bits");
        status = Com_Open_Error;
    }

    port.SetReadTimeouts(
        platform::ComputeReadTimeouts(timeoutMode_, timeoutValue_, platform::BitsPerCharacter(format), baud));
    port.SetWriteTimeouts(kWriteMultiplier, kWriteConstant);

    // Init runs once the port is configured and before the first OnTransmit.
    loader_->Init();

    int transmitDelay = 0;
    std::uint32_t receiveBlock = 0; // number of the last block handed to the loader
    LineSplitter lines;
    bool transmitActive = true;
    bool receiveActive = true;
    std::uint8_t txBuffer[kBufferSize];
    std::uint8_t rxBuffer[kBufferSize];

    // Applies the receive result rule; false when the receive side ends.
    auto receiveResult = [&](int r) {
        // Only the low byte of a loader result decides; higher bits are flags. Example: 0x0102 has
        // low byte 2, which ends the receive side without an error status.
        switch (r & 0xFF) {
        case 3:
            status = Protocol_Error;
            receiveActive = false;
            break;
        case 2:
            receiveActive = false;
            break;
        default:
            break;
        }
    };

    while (transmitActive || receiveActive) {
        // Checked once per pass. Terminated also blocks the final change to Ok.
        if (stopRequest_.load()) {
            status = Terminated;
            break;
        }

        if (transmitActive) {
            // Goes in as the buffer capacity and comes back as the count to send, then is clamped
            // to 0..kBufferSize.
            int size = kBufferSize;
            int r = loader_->OnTransmit(txBuffer, size, transmitDelay);
            int low = r & 0xFF;
            // Low byte 0 means go on, and 1 means send this block and then end the transmit side.
            // Any other value ends it with Protocol_Error and sends nothing.
            if (low != 0 && low != 1) {
                status = Protocol_Error;
                transmitActive = false;
            } else {
                if (r & loader_result::PurgeTxBit1)
                    port.Purge(true, false);
                if (r & loader_result::PurgeTxBit2)
                    port.Purge(true, false);
                if (size < 0)
                    size = 0;
                if (size > kBufferSize)
                    size = kBufferSize;
                if (size != 0) {
                    std::size_t total = 0;
                    bool failed = false;
                    // A delay of 0 writes the block at once. Otherwise bytes are written one at a
                    // time, with transmitDelay ms after each byte, the last included.
                    if (transmitDelay == 0) {
                        failed = !port.Write(txBuffer, static_cast<std::size_t>(size), total);
                    } else {
                        for (int k = 0; k < size; ++k) {
                            std::size_t one = 0;
                            if (!port.Write(txBuffer + k, 1, one)) {
                                failed = true;
                                break;
                            }
                            // A write that moved nothing ends the loop; the short total then
                            // counts as a send error.
                            if (one == 0)
                                break;
                            total += one;
                            sleeper_.SleepMs(static_cast<std::uint32_t>(transmitDelay));
                            // A stop request cuts a slow block short.
                            if (stopRequest_.load())
                                break;
                        }
                    }
                    // A stop that cuts the slow loop short also leaves a short total, so the
                    // reason is recorded before the next pass sets Terminated.
                    if (failed || total < static_cast<std::size_t>(size)) {
                        portFailure(Com_Send_Error);
                        transmitActive = false;
                    }
                }
                if (low == 1)
                    transmitActive = false;
            }
        }

        if (receiveActive) {
            std::size_t got = 0;
            if (!port.Read(rxBuffer, sizeof rxBuffer, got)) {
                portFailure(Com_Send_Error);
                receiveActive = false;
            }
            // A read that returns no bytes is treated as a read time-out.
            if (got == 0) {
                receiveResult(loader_->OnReadTimeout(transmitDelay));
            } else {
                // 0 is skipped on wrap-around because receiveBlock 0 means outside a block, and
                // the stamper would then read the clock per byte.
                if (++receiveBlock == 0)
                    receiveBlock = 1;
                loader_->receiveBlock = receiveBlock;
                // Stops as soon as a result ends the receive side; the rest of the block is
                // dropped.
                for (std::size_t k = 0; k < got && receiveActive; ++k) {
                    receiveResult(loader_->OnReceiveByte(rxBuffer[k], transmitDelay));
                    // The byte goes to OnReceiveByte before the splitter, so a line's last byte is
                    // seen before the line.
                    if (const char* line = lines.Feed(rxBuffer[k]))
                        receiveResult(loader_->OnReceiveLine(line, transmitDelay));
                }
                // Reset so that calls made outside this hand-over, such as OnReadTimeout, run with
                // block 0.
                loader_->receiveBlock = 0;
            }
        } else if (transmitActive) {
            // Nothing paces the loop any more: pause so that a loader with
            // nothing to send does not spin the processor.
            WaitForStop(kIdlePassMs);
        }
    }

    port.Close();
    int expected = In_Progress;
    // Only a run still at In_Progress becomes Ok. Any error, Terminated or other value set
    // meanwhile is kept, and the run returns 2. Example: an earlier GetAttributes failure left
    // Com_Open_Error, so the result is 2.
    if (status.compare_exchange_strong(expected, Ok))
        return 0;
    return 2;
}
