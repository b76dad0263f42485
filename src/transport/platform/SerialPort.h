// A serial port on POSIX termios: open, configure, purge, read with time-outs,
// write, close. Every wait can be cut short through a wake descriptor (the
// transfer engine's stop request).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <termios.h>

#include "transport/platform/SerialSettings.h"

namespace platform {

class SerialPort {
public:
    SerialPort() = default;
    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // Opens the device for reading and writing (character devices only), without making it the
    // controlling terminal, for this process alone, and drops DTR and RTS at
    // once (the kernel raises both on open). On a pseudo-terminal the
    // modem-line calls fail; that is ignored.
    bool Open(const std::string& path);
    // Puts back the line settings found at open, gives up the exclusive use
    // and closes, without waiting for pending output or a vanished device.
    void Close();
    bool IsOpen() const { return fd_ >= 0; }
    int Fd() const { return fd_; }

    bool GetAttributes(termios& t);
    bool SetAttributes(const termios& t);

    // Discards the pending output (and, with input true, the pending input).
    bool Purge(bool output, bool input);

    void SetReadTimeouts(const ReadTimeouts& timeouts) { readTimeouts_ = timeouts; }
    // Total write time-out: multiplier * bytes + constant ms; both 0 = none.
    void SetWriteTimeouts(std::uint32_t multiplier, std::uint32_t constant) {
        writeMultiplier_ = multiplier;
        writeConstant_ = constant;
    }

    // While wakeFd is readable, waits end early. -1 = no wake descriptor.
    void SetWakeFd(int wakeFd) { wakeFd_ = wakeFd; }

    // Reads up to capacity bytes as the read time-outs say. Returns false on a
    // failure (including a port that has gone away); got holds the bytes read.
    bool Read(std::uint8_t* buffer, std::size_t capacity, std::size_t& got) {
        const bool ok = ReadBlock(buffer, capacity, got);
        lastFilled_ = ok && got == capacity;
        return ok;
    }
    // Writes up to size bytes within the write time-out. Returns false on a
    // failure; written may be less than size after a time-out or a wake.
    bool Write(const std::uint8_t* data, std::size_t size, std::size_t& written);

    // The reason of the last failure: errno (0 if none was involved) and text.
    int LastErrno() const { return lastErrno_; }
    const std::string& LastError() const { return lastError_; }

private:
    enum class Wait { Ready, Timeout, Woken, Failed };
    // Waits until the port has the events, the wake descriptor is readable or
    // timeoutMs (-1 = no limit) passes.
    Wait WaitFor(short events, int timeoutMs);
    bool ReadBlock(std::uint8_t* buffer, std::size_t capacity, std::size_t& got);
    void Fail(int err);
    void Fail(int err, const std::string& text);

    int fd_ = -1;
    termios savedSettings_{};
    bool hasSavedSettings_ = false;
    int wakeFd_ = -1;
    ReadTimeouts readTimeouts_{kMaxDword, 0, 0};
    // The last read filled its buffer: more data is likely waiting.
    bool lastFilled_ = false;
    std::uint32_t writeMultiplier_ = 0;
    std::uint32_t writeConstant_ = 0;
    int lastErrno_ = 0;
    std::string lastError_;
};

} // namespace platform
