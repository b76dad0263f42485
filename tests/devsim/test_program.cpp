// The quillon-sim program: its first output line is the port, it answers there, and a signal ends it
// cleanly.
#include "TestWait.h"
#include "sim_client.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

// One spawned simulator process: its pid and the parent's ends of the pipes joined to its standard
// streams. A descriptor that was not opened stays -1, and the caller closes the ones that were.
struct Child {
    pid_t pid = -1;
    int out = -1; // its standard output
    int err = -1; // its standard error
    int in = -1;  // its standard input, when asked for
};

// Forks and runs bin/quillon-sim from TARVO_BINARY_DIR with args after the program name. Standard
// output and error always go to new pipes; standard input goes to a pipe only when withInput is
// set, and otherwise the child keeps the test's own input. A missing TARVO_BINARY_DIR is recorded
// as a failure, and "." is tried instead.
Child spawn(const std::vector<std::string>& args, bool withInput = false) {
    const char* binDir = std::getenv("TARVO_BINARY_DIR");
    EXPECT_NE(binDir, nullptr);
    const std::string program = std::string(binDir ? binDir : ".") + "/bin/quillon-sim";
    int out[2], err[2];
    EXPECT_EQ(pipe(out), 0);
    EXPECT_EQ(pipe(err), 0);
    int in[2] = {-1, -1};
    if (withInput) {
        EXPECT_EQ(pipe(in), 0);
    }
    Child c;
    c.pid = fork();
    // In the child, dup2 puts the pipe ends on descriptors 0, 1 and 2 before exec, so the
    // simulator writes its port line and messages into the pipes the parent reads.
    if (c.pid == 0) {
        if (withInput) {
            dup2(in[0], 0);
            close(in[0]);
            close(in[1]);
        }
        dup2(out[1], 1);
        dup2(err[1], 2);
        close(out[0]);
        close(err[0]);
        std::vector<char*> argv;
        // argv holds pointers into program and args. They stay valid because the child either
        // execs or exits without returning from this function.
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        // Reached only when execv fails. _exit skips the exit handlers and stream flushing of the
        // test process copied by fork, and waitExit then sees 127 as the status.
        _exit(127);
    }
    // The parent closes its copies of the write ends. Otherwise a read on c.out or c.err would
    // never see end of file after the child exits, and readLineFrom would wait out its whole
    // limit.
    close(out[1]);
    close(err[1]);
    c.out = out[0];
    c.err = err[0];
    if (withInput) {
        // The parent keeps only the write end of standard input, so closing c.in later gives the
        // simulator end of file on its input.
        close(in[0]);
        c.in = in[1];
    }
    return c;
}

// Everything the descriptor delivers up to the first newline (or its end, or the wait's limit).
std::string readLineFrom(int fd) {
    // One deadline covers the whole line rather than each byte, so a slow trickle of bytes cannot
    // stretch the wait.
    const auto deadline = testwait::deadline();
    std::string text;
    char ch;
    while (true) {
        // The milliseconds left are worked out again before each poll. Once none are left, or poll
        // times out or fails, ranOut records it and the text read so far is returned.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        pollfd p{fd, POLLIN, 0};
        if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0) {
            testwait::ranOut();
            return text;
        }
        // Reads one byte at a time so nothing after the newline is taken from the pipe, and the
        // next call gets the next line whole. A read of 0 (writer closed) also ends the line, so a
        // finished process gives "" instead of blocking.
        if (read(fd, &ch, 1) != 1 || ch == '\n')
            return text;
        text += ch;
    }
}

// Waits until the file holds text.
bool waitForFileText(const std::string& path, const std::string& text) {
    const auto deadline = testwait::deadline();
    for (;;) {
        // The file is opened again on each round so text the simulator appended since the last
        // look is seen. A file that does not exist yet reads as empty and the loop goes on,
        // checking every millisecond until the deadline, then ranOut and false.
        std::ifstream f(path);
        const std::string all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        if (all.find(text) != std::string::npos)
            return true;
        if (std::chrono::steady_clock::now() >= deadline) {
            testwait::ranOut();
            return false;
        }
        usleep(1000);
    }
}

// The child's exit status; it is killed when it has not ended within the wait's limit (-1).
int waitExit(pid_t pid) {
    int status = 0;
    const auto deadline = testwait::deadline();
    while (std::chrono::steady_clock::now() < deadline) {
        // WNOHANG lets the loop check the deadline every 10 ms instead of blocking inside waitpid.
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        usleep(10000);
    }
    testwait::ranOut();
    // Past the deadline the child is killed and reaped so no zombie is left. The -1 returned
    // cannot come from any real exit or signal status here.
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

} // namespace

TEST(DevsimProgram, PrintsItsPortAnswersAndEndsCleanlyOnSignals) {
    // The whole check runs once per signal, and both signals must end the simulator with status 0.
    for (const int signal : {SIGTERM, SIGINT}) {
        const std::string dir = testing::TempDir();
        // getpid in the names keeps separate test processes from sharing files. The trace is
        // removed first so the lines read below come from this run alone.
        const std::string portFile = dir + "devsim_port_" + std::to_string(getpid());
        const std::string traceFile = dir + "devsim_trace_" + std::to_string(getpid());
        std::filesystem::remove(traceFile);
        Child c = spawn({"--port-file", portFile, "--trace", traceFile, "--firmware", "F4.02.11"});
        const std::string port = readLineFrom(c.out);
        // The first standard output line is the pty path the simulator serves, and the port file
        // must hold that same path as its first line.
        ASSERT_EQ(port.rfind("/dev/pts/", 0), 0u) << "first line: " << port;
        {
            std::ifstream f(portFile);
            std::string written;
            std::getline(f, written);
            EXPECT_EQ(written, port);
        }
        {
            // The client is scoped so its descriptor on the port is closed before the signal. "c
            // 1b" is answered with the firmware given by --firmware.
            devsim_test::SimClient unit(port);
            EXPECT_EQ(unit.ask("c 1b"), "r 0 F4.02.11");
        }
        // A program still holding the port sees the line hang up once the simulator is gone.
        const int held = open(port.c_str(), O_RDWR | O_NOCTTY);
        ASSERT_GE(held, 0);
        kill(c.pid, signal);
        EXPECT_EQ(waitExit(c.pid), 0) << "signal " << signal;
        // The simulator removes its port file as it ends.
        EXPECT_FALSE(std::filesystem::exists(portFile));
        pollfd p{held, POLLIN, 0};
        EXPECT_EQ(poll(&p, 1, testwait::limitMs()), 1);
        EXPECT_NE(p.revents & POLLHUP, 0) << "the pty outlived the simulator";
        close(held);

        // The trace's first two lines are the command received and the answer sent, each after a
        // 12-character time stamp. 12 + 7 = 19 counts the stamp plus " < c 1b", and character 8 is
        // the dot before the milliseconds.
        std::ifstream trace(traceFile);
        std::string received, answered;
        std::getline(trace, received);
        std::getline(trace, answered);
        // "HH:MM:SS.mmm < line" and "HH:MM:SS.mmm > answer".
        EXPECT_EQ(received.size(), 12u + 7u) << received;
        EXPECT_EQ(received.substr(8, 1), ".");
        EXPECT_EQ(received.substr(12), " < c 1b");
        // The answer's line end appears in the trace as the four visible characters \r\n, not as
        // control bytes.
        EXPECT_EQ(answered.substr(12), " > r 0 F4.02.11\\r\\n");
        close(c.out);
        close(c.err);
        std::filesystem::remove(traceFile);
    }
}

// --device: the simulator sets the port to its raw 8N1 line while it runs and gives the port its
// settings from before back when a signal ends it. A pty pair stands in for two crossed adapters.
TEST(DevsimProgram, GivesADevicePortItsSettingsBackWhenEnded) {
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        int master = -1;
        int slave = -1;
        char name[256] = {};
        ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
        termios before{};
        ASSERT_EQ(tcgetattr(slave, &before), 0);
        // The port is first set to 4800 baud, unlike the 9600 asked for, so a restored port can be
        // told from one left as the simulator set it. before is then read back, because the driver
        // may not keep every field as written.
        cfsetispeed(&before, B4800);
        cfsetospeed(&before, B4800);
        ASSERT_EQ(tcsetattr(slave, TCSANOW, &before), 0);
        ASSERT_EQ(tcgetattr(slave, &before), 0);

        // With --device, the first output line is that device's name. Standard error is read only
        // to build the failure message.
        Child c = spawn({"--device", name, "--baud", "9600"});
        ASSERT_EQ(readLineFrom(c.out), name) << readLineFrom(c.err);
        termios running{};
        ASSERT_EQ(tcgetattr(slave, &running), 0);
        EXPECT_EQ(cfgetospeed(&running), static_cast<speed_t>(B9600));
        // A cleared ICANON shows the line is in non-canonical (raw) mode while the simulator runs.
        EXPECT_EQ(running.c_lflag & ICANON, 0u);

        kill(c.pid, signal);
        EXPECT_EQ(waitExit(c.pid), 0);
        termios after{};
        ASSERT_EQ(tcgetattr(slave, &after), 0);
        // settingsText renders the whole termios, so any field left changed shows up in the
        // comparison.
        EXPECT_EQ(devsim_test::settingsText(after), devsim_test::settingsText(before));
        close(c.out);
        close(c.err);
        close(slave);
        close(master);
    }
}

TEST(DevsimProgram, RefusesBadOptionsWithAMessage) {
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string message;
    };
    const std::string badXml = testing::TempDir() + "devsim_bad.xml";
    {
        std::ofstream f(badXml);
        f << "<quillon-scenario>\n  <delay value=\"soon\"/>\n</quillon-scenario>\n";
    }
    // Exit code 2 goes with a bad option or scenario, and 1 with a device that cannot be opened.
    // Each message is checked as a prefix of the first standard error line, so more text may
    // follow it.
    const Case cases[] = {
        {{"--no-such-option"}, 2, "quillon-sim: unknown option --no-such-option"},
        {{"--scenario", badXml},
         2,
         "quillon-sim: " + badXml + ":2: <delay>: \"soon\" is not a decimal number"},
        {{"--device", "/nonexistent/ttyUSB9"}, 1, "quillon-sim: cannot open /nonexistent/ttyUSB9"},
    };
    for (const Case& c : cases) {
        Child child = spawn(c.args);
        // The message is read before waiting for the exit; the read ends at the child's newline or
        // at its end of file.
        const std::string message = readLineFrom(child.err);
        EXPECT_EQ(waitExit(child.pid), c.exitCode) << c.args[0];
        EXPECT_EQ(message.rfind(c.message, 0), 0u) << message;
        // An empty first line (end of file at once) shows nothing was printed on standard output.
        EXPECT_EQ(readLineFrom(child.out), "") << "nothing on standard output";
        close(child.out);
        close(child.err);
    }
    std::filesystem::remove(badXml);

    // --help prints its usage on standard output and exits with 0.
    Child help = spawn({"--help"});
    EXPECT_EQ(readLineFrom(help.out).rfind("Usage: quillon-sim", 0), 0u);
    EXPECT_EQ(waitExit(help.pid), 0);
    close(help.out);
    close(help.err);
}

// A production run by hand: swap commands on standard input and SIGUSR1, each swap reported.
TEST(DevsimProgram, SwapsUnitsOnCommandsAndSignals) {
    // The trace shows when the simulator has taken a line in.
    const std::string traceFile = testing::TempDir() + "devsim_swap_trace_" + std::to_string(getpid());
    // The trace is removed first so waitForFileText below cannot match a line left from an earlier
    // run.
    std::filesystem::remove(traceFile);
    // Three units with serials that follow --psn: unit K answers 00123 then 00010 + K - 1, so unit
    // 3 gives 0012300012. Standard input is piped so commands can be typed to it.
    Child c = spawn({"--unit-count", "3", "--psn", "00010", "--trace", traceFile}, true);
    const std::string port = readLineFrom(c.out);
    ASSERT_EQ(port.rfind("/dev/pts/", 0), 0u) << "first line: " << port;
    // Each change of unit is reported as one standard error line prefixed "quillon-sim: ",
    // starting with the unit put on the line at start.
    EXPECT_EQ(readLineFrom(c.err), "quillon-sim: unit 1 of 3 (IPEI 0012300010) on the line");
    devsim_test::SimClient unit(port);
    // Writes a register of unit 1. Its value is read back after all the swaps to show each unit
    // keeps its own state.
    EXPECT_EQ(unit.ask("c 66 33 0f07 0371"), "r 0 0f07 0371");
    // Sends one command line on the simulator's standard input, checking that the whole line and
    // its newline were written.
    auto command = [&](const std::string& line) {
        ASSERT_EQ(write(c.in, (line + "\n").data(), line.size() + 1), static_cast<ssize_t>(line.size() + 1));
    };
    // Steps run in order, each starting from the unit the last one left on the line. "unit 4" and
    // "unit 0" fall outside 1 to 3 and leave unit 1. The 104-character line is dropped whole, so
    // its trailing "next" does nothing. Spaces around "unplug" are ignored.
    const struct {
        std::function<void()> act;
        std::string reported;
        std::string serialAnswer; // to "c 34"; "": unplugged (the next step shows that nothing answered)
    } steps[] = {
        {[&] { command("next"); }, "unit 2 of 3 (IPEI 0012300011) on the line", "r 0 0012300011"},
        {[&] { kill(c.pid, SIGUSR1); }, "unit 3 of 3 (IPEI 0012300012) on the line", "r 0 0012300012"},
        {[&] { command("  unplug "); }, "no unit on the line: unit 3 of 3 (IPEI 0012300012) unplugged", ""},
        {[&] { command("plug"); }, "unit 3 of 3 (IPEI 0012300012) on the line", "r 0 0012300012"},
        {[&] { command("unit 1"); }, "unit 1 of 3 (IPEI 0012300010) on the line", "r 0 0012300010"},
        {[&] { command("unit 4"); }, "no unit \"4\": the list has units 1 to 3", "r 0 0012300010"},
        {[&] { command("unit 0"); }, "no unit \"0\": the list has units 1 to 3", "r 0 0012300010"},
        {[&] { command("eject"); }, "unknown command \"eject\" (next, unit K, unplug, plug)",
         "r 0 0012300010"},
        {[&] { command(std::string(100, 'x') + "next"); },
         "a command line of more than 64 characters was ignored", "r 0 0012300010"},
    };
    for (const auto& step : steps) {
        step.act();
        // Each action must be followed by exactly its one report line on standard error.
        EXPECT_EQ(readLineFrom(c.err), "quillon-sim: " + step.reported);
        if (step.serialAnswer.empty()) {
            // Taken in while unplugged; an answer to it would come before the next step's.
            unit.send("c 1b\r\n");
            // The trace line shows the simulator took in "c 1b" while unplugged. The next step's
            // "c 34" must get the new unit's answer, so any reply to "c 1b" would make it fail.
            EXPECT_TRUE(waitForFileText(traceFile, "< c 1b (no unit on the line)"));
        } else
            EXPECT_EQ(unit.ask("c 34"), step.serialAnswer) << step.reported;
    }
    EXPECT_EQ(unit.ask("c 67 33"), "r 0 0f07 0371"); // unit 1 as it was left

    // The end of standard input leaves the simulator running; a signal still ends it.
    close(c.in);
    // After its standard input reaches end of file the simulator still answers, here with the
    // firmware it uses when none is given.
    EXPECT_EQ(unit.ask("c 1b"), "r 0 F6.04.17");
    // SIGTERM still ends it with status 0 after its input has closed.
    kill(c.pid, SIGTERM);
    EXPECT_EQ(waitExit(c.pid), 0);
    close(c.out);
    close(c.err);
    std::filesystem::remove(traceFile);
}

TEST(DevsimProgram, RefusesAMalformedUnitList) {
    const std::string list = testing::TempDir() + "devsim_units_" + std::to_string(getpid());
    {
        std::ofstream f(list);
        f << "# two units\npsn=00001\npsn=00002 firmware\n";
    }
    Child c = spawn({"--units", list});
    EXPECT_EQ(readLineFrom(c.err),
              "quillon-sim: " + list + ":3: firmware needs a value: firmware=TEXT");
    EXPECT_EQ(waitExit(c.pid), 2);
    EXPECT_EQ(readLineFrom(c.out), "") << "nothing on standard output";
    close(c.out);
    close(c.err);
    std::filesystem::remove(list);
}

// A station of three adapters: each port its own line, units and trace; commands with a port number
// act on that port alone, the others on every port.
TEST(DevsimProgram, PlaysSeveralPortsEachWithItsOwnUnits) {
    const std::string dir = testing::TempDir();
    const std::string portFile = dir + "devsim_ports_" + std::to_string(getpid());
    const std::string traceFile = dir + "devsim_ports_trace_" + std::to_string(getpid());
    // With several ports the trace goes to traceFile.1 to .3 and the base name is never made. All
    // four are removed so the checks at the end see only this run.
    for (const std::string& f : {traceFile, traceFile + ".1", traceFile + ".2", traceFile + ".3"})
        std::filesystem::remove(f);
    // Six units over three ports, so each port gets two.
    Child c = spawn({"--ports", "3", "--unit-count", "6", "--psn", "00010", "--port-file", portFile,
                     "--trace", traceFile},
                    true);
    std::vector<std::string> paths;
    // Three standard output lines come first, one pty path per port in port order, and all must
    // differ. The port file then lists the same paths in the same order.
    for (int k = 0; k < 3; ++k) {
        paths.push_back(readLineFrom(c.out));
        ASSERT_EQ(paths.back().rfind("/dev/pts/", 0), 0u) << "line " << k + 1 << ": " << paths.back();
    }
    EXPECT_NE(paths[0], paths[1]);
    EXPECT_NE(paths[1], paths[2]);
    EXPECT_NE(paths[0], paths[2]);
    {
        std::ifstream f(portFile);
        std::vector<std::string> written;
        for (std::string line; std::getline(f, line);)
            written.push_back(line);
        EXPECT_EQ(written, paths);
    }
    // Unit K of the six on port (K - 1) % 3 + 1.
    for (const char* reported : {"port 1: unit 1 of 2 (IPEI 0012300010) on the line",
                                 "port 2: unit 1 of 2 (IPEI 0012300011) on the line",
                                 "port 3: unit 1 of 2 (IPEI 0012300012) on the line"})
        EXPECT_EQ(readLineFrom(c.err), std::string("quillon-sim: ") + reported);

    devsim_test::SimClient port1(paths[0]), port2(paths[1]), port3(paths[2]);
    // lines[k] is port k + 1's client, indexed alongside step.serials.
    devsim_test::SimClient* lines[] = {&port1, &port2, &port3};
    auto command = [&](const std::string& line) {
        ASSERT_EQ(write(c.in, (line + "\n").data(), line.size() + 1), static_cast<ssize_t>(line.size() + 1));
    };
    // A command with a leading port number acts on that port only; one without it, and SIGUSR1,
    // act on every port. A bad port, unit or command changes no port. The bare "next" moves port 1
    // to unit 4 (0012300013), port 2 from unit 5 back to unit 2 (0012300011), and port 3 to unit 6
    // (0012300015).
    const struct {
        std::function<void()> act;
        std::vector<std::string> reported;
        std::array<const char*, 3> serials; // each port's answer to "c 34" afterwards
    } steps[] = {
        {[] {}, {}, {"0012300010", "0012300011", "0012300012"}},
        {[&] { command("2 next"); },
         {"port 2: unit 2 of 2 (IPEI 0012300014) on the line"},
         {"0012300010", "0012300014", "0012300012"}},
        {[&] { command("next"); },
         {"port 1: unit 2 of 2 (IPEI 0012300013) on the line",
          "port 2: unit 1 of 2 (IPEI 0012300011) on the line",
          "port 3: unit 2 of 2 (IPEI 0012300015) on the line"},
         {"0012300013", "0012300011", "0012300015"}},
        {[&] { command(" 3   unit 1"); },
         {"port 3: unit 1 of 2 (IPEI 0012300012) on the line"},
         {"0012300013", "0012300011", "0012300012"}},
        {[&] { kill(c.pid, SIGUSR1); },
         {"port 1: unit 1 of 2 (IPEI 0012300010) on the line",
          "port 2: unit 2 of 2 (IPEI 0012300014) on the line",
          "port 3: unit 2 of 2 (IPEI 0012300015) on the line"},
         {"0012300010", "0012300014", "0012300015"}},
        {[&] { command("1 unit 3"); },
         {"port 1: no unit \"3\": the list has units 1 to 2"},
         {"0012300010", "0012300014", "0012300015"}},
        {[&] { command("4 next"); },
         {"no port \"4\": the simulator has ports 1 to 3"},
         {"0012300010", "0012300014", "0012300015"}},
        {[&] { command("2 eject"); },
         {"unknown command \"2 eject\" ([PORT] next, unit K, unplug, plug)"},
         {"0012300010", "0012300014", "0012300015"}},
    };
    // The first step's empty action checks the start state. Report lines are read in port order,
    // then every port is asked for its serial.
    for (const auto& step : steps) {
        step.act();
        for (const std::string& reported : step.reported)
            EXPECT_EQ(readLineFrom(c.err), "quillon-sim: " + reported);
        for (std::size_t k = 0; k < 3; ++k)
            EXPECT_EQ(lines[k]->ask("c 34"), std::string("r 0 ") + step.serials[k])
                << "port " << k + 1 << " after " << (step.reported.empty() ? "start" : step.reported[0]);
    }

    // Unplugged, port 3 swallows what it gets; the other ports answer on.
    command("3 unplug");
    // Only port 3 is unplugged, so only port 3 reports.
    EXPECT_EQ(readLineFrom(c.err),
              "quillon-sim: port 3: no unit on the line: unit 2 of 2 (IPEI 0012300015) unplugged");
    port3.send("c 1b\r\n");
    // Port 3's own trace file records the swallowed line, and port 1 answering meanwhile shows the
    // other ports go on.
    EXPECT_TRUE(waitForFileText(traceFile + ".3", "< c 1b (no unit on the line)"));
    EXPECT_EQ(port1.ask("c 1b"), "r 0 F6.04.17");
    // "plug" without a port reports once per port, 1 to 3, including the two that were never
    // unplugged. Only the prefix is checked.
    command("plug");
    for (int k = 1; k <= 3; ++k)
        EXPECT_EQ(readLineFrom(c.err).rfind("quillon-sim: port " + std::to_string(k) + ": unit ", 0), 0u);
    EXPECT_EQ(port3.ask("c 34"), "r 0 0012300015"); // an answer to the swallowed "c 1b" would come first

    kill(c.pid, SIGTERM);
    EXPECT_EQ(waitExit(c.pid), 0);
    // The port file is removed on exit, with several ports as with one.
    EXPECT_FALSE(std::filesystem::exists(portFile));
    // Each port traced what its own line carried, and only that.
    EXPECT_FALSE(std::filesystem::exists(traceFile));
    // Each of these is a serial its own port answered at some point and no other port ever did:
    // 0012300013 on port 1, 0012300011 on port 2, 0012300012 on port 3. Each trace must hold its
    // own port's serial and neither of the others.
    const char* serials[] = {"0012300013", "0012300011", "0012300012"};
    for (int k = 0; k < 3; ++k) {
        std::ifstream f(traceFile + "." + std::to_string(k + 1));
        const std::string trace((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        for (int other = 0; other < 3; ++other)
            EXPECT_EQ(trace.find(serials[other]) != std::string::npos, other == k)
                << "port " << k + 1 << " trace, serial of port " << other + 1;
    }
    close(c.in);
    close(c.out);
    close(c.err);
    for (const std::string& f : {traceFile + ".1", traceFile + ".2", traceFile + ".3"})
        std::filesystem::remove(f);
}
