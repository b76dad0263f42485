// The test's end of the line: opens a port path like a program would and talks to the simulator.
#pragma once

#include <chrono>

#include <optional>
#include <string>
#include <string_view>
#include <termios.h>

namespace devsim_test {

// The line settings of a terminal as text (flags, control characters, speeds), to compare two
// states and to show them when they differ.
std::string settingsText(const termios& t);

class SimClient {
public:
    explicit SimClient(const std::string& path); // raw mode; fails the test when it cannot open
    explicit SimClient(int fd);                  // takes over an open descriptor
    ~SimClient();
    SimClient(const SimClient&) = delete;
    SimClient& operator=(const SimClient&) = delete;

    bool ok() const { return fd_ >= 0; }
    void send(std::string_view bytes);
    // The next line without its CR LF; nullopt when none completes within the wait's limit
    // (testwait::limitMs).
    std::optional<std::string> readLine();
    // The next count bytes (fewer when the wait's limit passes first).
    std::string readBytes(std::size_t count);
    // Everything that arrives within ms (plus what was already buffered): only for a look that
    // nothing comes where no later answer could show it.
    std::string readFor(int ms);
    // Sends the command with CR LF and returns the answer line ("<none>" when nothing came).
    std::string ask(std::string_view command);

private:
    // Waits until deadline for bytes and appends what arrives to pending_;
    // false once the deadline has passed (or the port is closed).
    bool readSome(std::chrono::steady_clock::time_point deadline);
    int fd_ = -1;
    std::string pending_;
};

} // namespace devsim_test
