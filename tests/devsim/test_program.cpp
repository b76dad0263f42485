// The quillon-sim program: its first output line is the port, it answers there, and a signal ends it
// cleanly.
#include "sim_client.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Child {
    pid_t pid = -1;
    int out = -1; // its standard output
    int err = -1; // its standard error
};

Child spawn(const std::vector<std::string>& args) {
    const char* binDir = std::getenv("TARVO_BINARY_DIR");
    EXPECT_NE(binDir, nullptr);
    const std::string program = std::string(binDir ? binDir : ".") + "/bin/quillon-sim";
    int out[2], err[2];
    EXPECT_EQ(pipe(out), 0);
    EXPECT_EQ(pipe(err), 0);
    Child c;
    c.pid = fork();
    if (c.pid == 0) {
        dup2(out[1], 1);
        dup2(err[1], 2);
        close(out[0]);
        close(err[0]);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    close(out[1]);
    close(err[1]);
    c.out = out[0];
    c.err = err[0];
    return c;
}

// Everything the descriptor delivers up to the first newline (or its end), within ms.
std::string readLineFrom(int fd, int ms) {
    std::string text;
    char ch;
    while (true) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, ms) <= 0 || read(fd, &ch, 1) != 1 || ch == '\n')
            return text;
        text += ch;
    }
}

int waitExit(pid_t pid) {
    int status = 0;
    for (int i = 0; i < 500; ++i) {
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        usleep(10000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

} // namespace

TEST(DevsimProgram, PrintsItsPortAnswersAndEndsCleanlyOnSignals) {
    for (const int signal : {SIGTERM, SIGINT}) {
        const std::string dir = testing::TempDir();
        const std::string portFile = dir + "devsim_port_" + std::to_string(getpid());
        const std::string traceFile = dir + "devsim_trace_" + std::to_string(getpid());
        std::filesystem::remove(traceFile);
        Child c = spawn({"--port-file", portFile, "--trace", traceFile, "--firmware", "F4.02.11"});
        const std::string port = readLineFrom(c.out, 5000);
        ASSERT_EQ(port.rfind("/dev/pts/", 0), 0u) << "first line: " << port;
        {
            std::ifstream f(portFile);
            std::string written;
            std::getline(f, written);
            EXPECT_EQ(written, port);
        }
        {
            devsim_test::SimClient unit(port);
            EXPECT_EQ(unit.ask("c 1b"), "r 0 F4.02.11");
        }
        // A program still holding the port sees the line hang up once the simulator is gone.
        const int held = open(port.c_str(), O_RDWR | O_NOCTTY);
        ASSERT_GE(held, 0);
        kill(c.pid, signal);
        EXPECT_EQ(waitExit(c.pid), 0) << "signal " << signal;
        EXPECT_FALSE(std::filesystem::exists(portFile));
        pollfd p{held, POLLIN, 0};
        EXPECT_EQ(poll(&p, 1, 2000), 1);
        EXPECT_NE(p.revents & POLLHUP, 0) << "the pty outlived the simulator";
        close(held);

        std::ifstream trace(traceFile);
        std::string received, answered;
        std::getline(trace, received);
        std::getline(trace, answered);
        // "HH:MM:SS.mmm < line" and "HH:MM:SS.mmm > answer".
        EXPECT_EQ(received.size(), 12u + 7u) << received;
        EXPECT_EQ(received.substr(8, 1), ".");
        EXPECT_EQ(received.substr(12), " < c 1b");
        EXPECT_EQ(answered.substr(12), " > r 0 F4.02.11\\r\\n");
        close(c.out);
        close(c.err);
        std::filesystem::remove(traceFile);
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
    const Case cases[] = {
        {{"--no-such-option"}, 2, "quillon-sim: unknown option --no-such-option"},
        {{"--scenario", badXml},
         2,
         "quillon-sim: " + badXml + ":2: <delay>: \"soon\" is not a decimal number"},
        {{"--device", "/nonexistent/ttyUSB9"}, 1, "quillon-sim: cannot open /nonexistent/ttyUSB9"},
    };
    for (const Case& c : cases) {
        Child child = spawn(c.args);
        const std::string message = readLineFrom(child.err, 5000);
        EXPECT_EQ(waitExit(child.pid), c.exitCode) << c.args[0];
        EXPECT_EQ(message.rfind(c.message, 0), 0u) << message;
        EXPECT_EQ(readLineFrom(child.out, 100), "") << "nothing on standard output";
        close(child.out);
        close(child.err);
    }
    std::filesystem::remove(badXml);

    Child help = spawn({"--help"});
    EXPECT_EQ(readLineFrom(help.out, 5000).rfind("Usage: quillon-sim", 0), 0u);
    EXPECT_EQ(waitExit(help.pid), 0);
    close(help.out);
    close(help.err);
}
