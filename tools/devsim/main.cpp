// quillon-sim: a Quillon unit on a pseudo-terminal, for training, demos and end-to-end tests.
#include "devsim/cli.h"
#include "devsim/quillon_sim.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <poll.h>
#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace {

// Longest swap command worth keeping; anything longer is no command.
constexpr std::size_t kMaxCommand = 64;

// One write per line: the simulator thread reports a pulled cable while this one may report too.
void report(const std::string& text) {
    std::cerr << ("quillon-sim: " + text + "\n") << std::flush;
}

std::string trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// One command line from standard input: next, unit K (counted from 1), unplug, plug.
void swapCommand(devsim::QuillonSim& sim, const std::string& line) {
    const std::string command = trimmed(line);
    if (command.empty())
        return;
    if (command == "next") {
        sim.next();
    } else if (command == "unplug") {
        sim.unplug();
    } else if (command == "plug") {
        sim.plug();
    } else if (command.rfind("unit ", 0) == 0) {
        const std::string k = trimmed(command.substr(5));
        const bool digits =
            !k.empty() && k.size() < 7 && k.find_first_not_of("0123456789") == std::string::npos;
        const std::size_t unit = digits ? std::stoul(k) : 0;
        if (unit == 0 || !sim.present(unit - 1))
            report("no unit \"" + k + "\": the list has units 1 to " + std::to_string(sim.unitCount()));
    } else {
        report("unknown command \"" + command + "\" (next, unit K, unplug, plug)");
    }
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    devsim::CommandLine cl;
    std::string error;
    if (!devsim::parseCommandLine(args, cl, error)) {
        std::cerr << "quillon-sim: " << error << "\n";
        return 2;
    }
    if (cl.help) {
        std::cout << devsim::helpText("quillon-sim");
        return 0;
    }

    // The signals are read from a signalfd below, so no handler runs inside the simulator; block
    // them before the simulator thread starts so that it inherits the mask and never takes them.
    // SIGUSR1 swaps in the next unit; the others end the simulator.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    sigaddset(&signals, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    const int signalFd = signalfd(-1, &signals, SFD_CLOEXEC);
    if (signalFd < 0) {
        std::perror("quillon-sim: signalfd");
        return 1;
    }
    // A reader of the printed path that has gone away must not end the simulator.
    std::signal(SIGPIPE, SIG_IGN);
    // Started in the background of a shell, reading the terminal fails instead of stopping us.
    std::signal(SIGTTIN, SIG_IGN);

    devsim::QuillonSim sim(cl.options, cl.units);
    sim.onSwap(report);
    if (!sim.start()) {
        std::cerr << "quillon-sim: " << sim.lastError() << "\n";
        return 1;
    }
    // The port file appears complete (written aside, then renamed) before the path is printed, so a
    // script may wait for either.
    if (!cl.portFile.empty()) {
        const std::string temporary = cl.portFile + ".tmp";
        std::ofstream f(temporary, std::ios::trunc);
        f << sim.portPath() << "\n";
        f.close();
        if (!f || std::rename(temporary.c_str(), cl.portFile.c_str()) != 0) {
            std::cerr << "quillon-sim: cannot write " << cl.portFile << "\n";
            std::remove(temporary.c_str());
            sim.stop();
            return 1;
        }
    }
    std::cout << sim.portPath() << std::endl;
    if (sim.unitCount() > 1)
        report(sim.describeLine());

    // Standard input is read while it is open; its end (or a shell's /dev/null) leaves the signals.
    bool readInput = true;
    std::string input;
    bool overlong = false;
    for (;;) {
        pollfd fds[2] = {{signalFd, POLLIN, 0}, {readInput ? STDIN_FILENO : -1, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            std::perror("quillon-sim: poll");
            break;
        }
        if (fds[0].revents & POLLIN) {
            signalfd_siginfo info{};
            if (read(signalFd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
                if (info.ssi_signo != SIGUSR1)
                    break;
                sim.next();
            }
        }
        if (fds[1].revents != 0) {
            char buf[256];
            const ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
            if (n < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            if (n <= 0) {
                readInput = false;
                continue;
            }
            for (ssize_t i = 0; i < n; ++i) {
                if (buf[i] != '\n') {
                    if (input.size() < kMaxCommand)
                        input += buf[i];
                    else
                        overlong = true;
                    continue;
                }
                if (overlong)
                    report("a command line of more than " + std::to_string(kMaxCommand) +
                           " characters was ignored");
                else
                    swapCommand(sim, input);
                input.clear();
                overlong = false;
            }
        }
    }
    sim.stop();
    close(signalFd);
    if (!cl.portFile.empty())
        std::remove(cl.portFile.c_str());
    return 0;
}
