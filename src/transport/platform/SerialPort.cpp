#include "transport/platform/SerialPort.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

using SteadyClock = std::chrono::steady_clock;

// Milliseconds left until deadline, at least 0, rounded up so that a wait
// never ends before the deadline.
int MsLeft(SteadyClock::time_point deadline) {
    auto left = deadline - SteadyClock::now();
    if (left <= SteadyClock::duration::zero())
        return 0;
    auto us = std::chrono::duration_cast<std::chrono::microseconds>(left).count();
    long long ms = (us + 999) / 1000;
    return ms > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(ms);
}

} // namespace

SerialPort::~SerialPort() {
    Close();
}

void SerialPort::Fail(int err) {
    Fail(err, std::strerror(err));
}

void SerialPort::Fail(int err, const std::string& text) {
    lastErrno_ = err;
    lastError_ = text;
}

bool SerialPort::Open(const std::string& path) {
    Close();
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        Fail(errno);
        return false;
    }
    // Only devices: a typed path that names an ordinary file, a pipe or a FIFO
    // must not have protocol bytes written into it.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) {
        ::close(fd);
        Fail(ENODEV, "Not a serial device");
        return false;
    }
    // A character device that is no terminal (/dev/null, /dev/zero) takes no
    // line settings, and its reads say nothing about a unit: refuse it here,
    // where the reason is known, instead of letting its first empty read look
    // like a hang-up.
    if (!::isatty(fd)) {
        ::close(fd);
        Fail(ENOTTY, "Not a serial device");
        return false;
    }
    // No sharing, also among programs running as root (whom the exclusive
    // mode below does not stop): a port another program holds with its lock
    // is named as such instead of being talked into at the same time.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        ::close(fd);
        Fail(EBUSY, "Port held by another program");
        return false;
    }
    // The line settings as found, given back on close: the terminal may
    // outlive our use of it (the other end of a pseudo-terminal, a device
    // another program keeps open).
    hasSavedSettings_ = ::tcgetattr(fd, &savedSettings_) == 0;
    // No sharing: further opens of the device fail while we hold it. Not
    // every device supports it; that is not an error. The claim stays on
    // the terminal, not on this descriptor, so Close gives it up.
    (void)::ioctl(fd, TIOCEXCL);
    int lines = TIOCM_DTR | TIOCM_RTS;
    (void)::ioctl(fd, TIOCMBIC, &lines);
    fd_ = fd;
    return true;
}

void SerialPort::Close() {
    if (fd_ < 0)
        return;
    // Best effort, and never a wait: the settings take effect at once
    // (TCSANOW, no drain of pending output), and a port that has gone away
    // refuses both calls at once. Failures change nothing about the close
    // and leave the reason of the last real failure in place. The settings
    // go back before the claim ends, so that nobody who opens the port next
    // has them overwritten.
    if (hasSavedSettings_)
        (void)::tcsetattr(fd_, TCSANOW, &savedSettings_);
    (void)::ioctl(fd_, TIOCNXCL);
    ::close(fd_);
    fd_ = -1;
    hasSavedSettings_ = false;
}

bool SerialPort::GetAttributes(termios& t) {
    if (::tcgetattr(fd_, &t) != 0) {
        Fail(errno);
        return false;
    }
    return true;
}

bool SerialPort::SetAttributes(const termios& t) {
    if (::tcsetattr(fd_, TCSANOW, &t) != 0) {
        Fail(errno);
        return false;
    }
    // Setting the attributes may raise the modem lines again on some drivers.
    int lines = TIOCM_DTR | TIOCM_RTS;
    (void)::ioctl(fd_, TIOCMBIC, &lines);
    return true;
}

bool SerialPort::Purge(bool output, bool input) {
    int which = output && input ? TCIOFLUSH : output ? TCOFLUSH : TCIFLUSH;
    if (!output && !input)
        return true;
    if (::tcflush(fd_, which) != 0) {
        Fail(errno);
        return false;
    }
    return true;
}

SerialPort::Wait SerialPort::WaitFor(short events, int timeoutMs) {
    pollfd fds[2] = {{fd_, events, 0}, {wakeFd_, POLLIN, 0}};
    nfds_t count = wakeFd_ >= 0 ? 2 : 1;
    for (;;) {
        int n = ::poll(fds, count, timeoutMs);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            Fail(errno);
            return Wait::Failed;
        }
        if (n == 0)
            return Wait::Timeout;
        if (count == 2 && (fds[1].revents & POLLIN))
            return Wait::Woken;
        short r = fds[0].revents;
        if (r & POLLNVAL) {
            Fail(EBADF);
            return Wait::Failed;
        }
        // Data still waiting is delivered before a hang-up is reported.
        if (r & events)
            return Wait::Ready;
        if (r & (POLLERR | POLLHUP)) {
            Fail(EIO);
            return Wait::Failed;
        }
        return Wait::Timeout;
    }
}

bool SerialPort::ReadBlock(std::uint8_t* buffer, std::size_t capacity, std::size_t& got) {
    got = 0;
    if (fd_ < 0) {
        Fail(EBADF);
        return false;
    }
    // Takes what the driver holds now. Returns false on a failure; a port
    // that reports end of file has hung up.
    auto drain = [&]() -> bool {
        while (got < capacity) {
            ssize_t n = ::read(fd_, buffer + got, capacity - got);
            if (n > 0) {
                got += static_cast<std::size_t>(n);
                continue;
            }
            if (n == 0) {
                Fail(EIO, "Port hung up");
                return false;
            }
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                return true;
            Fail(errno);
            return false;
        }
        return true;
    };

    // Takes what the driver holds now, without waiting and without taking a
    // read of 0 bytes for a hang-up. Returns false on a failure.
    auto takeWaiting = [&]() -> bool {
        while (got < capacity) {
            ssize_t n = ::read(fd_, buffer + got, capacity - got);
            if (n > 0) {
                got += static_cast<std::size_t>(n);
                continue;
            }
            if (n == 0 || errno == EAGAIN || errno == EWOULDBLOCK)
                return true;
            if (errno == EINTR)
                continue;
            Fail(errno);
            return false;
        }
        return true;
    };

    const ReadTimeouts& t = readTimeouts_;
    // A failure after some bytes arrived hands those bytes over first; the
    // failure shows again on the next read.
    if (t.interval == kMaxDword && t.multiplier == 0 && t.constant == 0) {
        // Return at once with what is there.
        return drain() || got > 0;
    }
    if (t.interval == kMaxDword && t.multiplier == kMaxDword && t.constant != 0 && t.constant != kMaxDword) {
        // Return as soon as anything is there, or after the constant.
        switch (WaitFor(POLLIN, static_cast<int>(t.constant > 0x7FFFFFFF ? 0x7FFFFFFF : t.constant))) {
        case Wait::Ready:
            return drain() || got > 0;
        case Wait::Failed:
            return false;
        default:
            return true;
        }
    }

    // General case: a total time-out (multiplier * capacity + constant, 0 = none)
    // from the start, and a gap time-out between characters once the first has
    // arrived (0 or kMaxDword = none).
    const std::uint64_t totalMs = static_cast<std::uint64_t>(t.multiplier) * capacity + t.constant;
    const bool hasTotal = totalMs != 0;
    const auto deadline = SteadyClock::now() + std::chrono::milliseconds(hasTotal ? totalMs : 0);
    const bool hasGap = t.interval != 0 && t.interval != kMaxDword;
    // When the last read filled its buffer, data is streaming in: take what
    // the driver holds already before waiting, so that a buffer costs one
    // read instead of a poll and a read. (Otherwise the poll comes first, and
    // an idle port costs no extra read.) Reads never block (VMIN 0), so a read
    // of 0 bytes here only says that nothing is there now; a hang-up shows in
    // the poll below. Bytes found are returned at once, as after a wait that
    // found the driver's data.
    if (lastFilled_) {
        if (!takeWaiting())
            return got > 0;
        if (got > 0)
            return true;
    }
    while (got < capacity) {
        int waitMs = hasTotal ? MsLeft(deadline) : -1;
        if (got > 0 && hasGap) {
            int gap = static_cast<int>(t.interval > 0x7FFFFFFF ? 0x7FFFFFFF : t.interval);
            if (waitMs < 0 || gap < waitMs)
                waitMs = gap;
        }
        if (hasTotal && waitMs == 0) {
            // The total time has run out; take what may have arrived just now.
            return drain() || got > 0;
        }
        switch (WaitFor(POLLIN, waitMs)) {
        case Wait::Ready:
            if (!drain())
                return got > 0;
            break;
        case Wait::Failed:
            return got > 0;
        case Wait::Timeout:
        case Wait::Woken:
            return true;
        }
        if (hasTotal && MsLeft(deadline) == 0)
            return true;
    }
    return true;
}

bool SerialPort::Write(const std::uint8_t* data, std::size_t size, std::size_t& written) {
    written = 0;
    if (fd_ < 0) {
        Fail(EBADF);
        return false;
    }
    const std::uint64_t totalMs = static_cast<std::uint64_t>(writeMultiplier_) * size + writeConstant_;
    const bool hasTotal = totalMs != 0;
    const auto deadline = SteadyClock::now() + std::chrono::milliseconds(totalMs);
    while (written < size) {
        ssize_t n = ::write(fd_, data + written, size - written);
        if (n > 0) {
            written += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            Fail(errno);
            return false;
        }
        // The output queue is full: wait for room.
        int waitMs = hasTotal ? MsLeft(deadline) : -1;
        if (waitMs == 0) {
            Fail(ETIMEDOUT, "Write timed out");
            return true;
        }
        switch (WaitFor(POLLOUT, waitMs)) {
        case Wait::Ready:
            break;
        case Wait::Failed:
            return false;
        case Wait::Timeout:
            Fail(ETIMEDOUT, "Write timed out");
            return true;
        case Wait::Woken:
            Fail(EINTR, "Write interrupted by stop request");
            return true;
        }
    }
    return true;
}

} // namespace platform
