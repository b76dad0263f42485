/*
 * Drives the simulator's pseudo-terminal from the test side: a SimClient owns one descriptor,
 * writes commands and gathers incoming bytes in pending_, from which readLine, readBytes and
 * readFor cut their results. Every wait loops over readSome against a deadline, so a silent unit
 * ends it with testwait::ranOut instead of hanging. Bytes left after a cut stay buffered for the
 * next read.
 */
#include "sim_client.h"

#include "TestWait.h"

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace devsim_test {

// The fixed part must fit the 96-byte buffer or snprintf cuts it short; each control character
// follows in decimal.
std::string settingsText(const termios& t) {
    char flags[96];
    std::snprintf(flags, sizeof flags, "iflag %o oflag %o cflag %o lflag %o speed %u/%u cc", t.c_iflag,
                  t.c_oflag, t.c_cflag, t.c_lflag, static_cast<unsigned>(cfgetispeed(&t)),
                  static_cast<unsigned>(cfgetospeed(&t)));
    std::string text = flags;
    for (const cc_t c : t.c_cc)
        text += " " + std::to_string(c);
    return text;
}

SimClient::SimClient(const std::string& path) {
    // O_NOCTTY keeps the port from becoming the test's controlling terminal; raw mode then stops
    // echo and line-end translation so bytes pass unchanged.
    fd_ = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    EXPECT_GE(fd_, 0) << "cannot open " << path;
    termios t{};
    if (fd_ >= 0 && tcgetattr(fd_, &t) == 0) {
        cfmakeraw(&t);
        tcsetattr(fd_, TCSANOW, &t);
    }
}

SimClient::SimClient(int fd) : fd_(fd) {}

SimClient::~SimClient() {
    if (fd_ >= 0)
        close(fd_);
}

void SimClient::send(std::string_view bytes) {
    // A write may take only part of the bytes, so the rest is retried; a failed write leaves the
    // function through the assertion.
    while (!bytes.empty() && fd_ >= 0) {
        const ssize_t n = write(fd_, bytes.data(), bytes.size());
        ASSERT_GT(n, 0) << "write to the simulator failed";
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

bool SimClient::readSome(std::chrono::steady_clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
            .count();
    if (left <= 0 || fd_ < 0)
        return false;
    pollfd p{fd_, POLLIN, 0};
    // A poll timeout or an empty read still returns true; the caller loops, and the next call,
    // with no time left, returns false.
    if (poll(&p, 1, static_cast<int>(left)) > 0) {
        char buf[512];
        const ssize_t n = read(fd_, buf, sizeof buf);
        if (n > 0)
            pending_.append(buf, static_cast<std::size_t>(n));
    }
    return true;
}

std::optional<std::string> SimClient::readLine() {
    const auto deadline = testwait::deadline();
    for (;;) {
        if (const std::size_t end = pending_.find("\r\n"); end != std::string::npos) {
            std::string line = pending_.substr(0, end);
            pending_.erase(0, end + 2);
            return line;
        }
        if (!readSome(deadline)) {
            testwait::ranOut();
            return std::nullopt;
        }
    }
}

std::string SimClient::readBytes(std::size_t count) {
    const auto deadline = testwait::deadline();
    while (pending_.size() < count) {
        if (!readSome(deadline)) {
            testwait::ranOut();
            break;
        }
    }
    std::string bytes = pending_.substr(0, count);
    pending_.erase(0, bytes.size());
    return bytes;
}

std::string SimClient::readFor(int ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // Runs until the deadline, then hands over the whole buffer and leaves it empty.
    while (readSome(deadline)) {
    }
    std::string all;
    all.swap(pending_);
    return all;
}

std::string SimClient::ask(std::string_view command) {
    send(std::string(command) + "\r\n");
    return readLine().value_or("<none>");
}

} // namespace devsim_test
