// quillon-sim: a Quillon unit on a pseudo-terminal, for training, demos and end-to-end tests; with
// --ports, several adapters side by side, each with a unit of its own.
#include "devsim/cli.h"
#include "devsim/quillon_sim.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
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

// One simulated adapter: its simulator and what its reports start with ("port 2: "; nothing while
// the simulator plays a single port, whose reports read as they always have).
struct Port {
    std::unique_ptr<devsim::QuillonSim> sim;
    std::string label;
};

// One swap command on one port: next, unit K (counted from 1), unplug, plug. False for any other
// command, before anything changes.
bool swapOn(Port& port, const std::string& command) {
    devsim::QuillonSim& sim = *port.sim;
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
            report(port.label + "no unit \"" + k + "\": the list has units 1 to " +
                   std::to_string(sim.unitCount()));
    } else {
        return false;
    }
    return true;
}

// One command line from standard input. With several ports it may start with a port number
// ("2 next") and acts on that port only; without one it acts on every port.
void swapCommand(std::vector<Port>& ports, const std::string& line) {
    const std::string whole = trimmed(line);
    if (whole.empty())
        return;
    std::string command = whole;
    std::size_t first = 0;
    std::size_t last = ports.size();
    if (ports.size() > 1) {
        const std::string word = command.substr(0, command.find_first_of(" \t"));
        if (word.find_first_not_of("0123456789") == std::string::npos) {
            const std::size_t k = word.size() < 7 ? std::stoul(word) : 0;
            if (k == 0 || k > ports.size()) {
                report("no port \"" + word + "\": the simulator has ports 1 to " +
                       std::to_string(ports.size()));
                return;
            }
            first = k - 1;
            last = k;
            command = trimmed(command.substr(word.size()));
        }
    }
    for (std::size_t k = first; k < last; ++k) {
        if (!swapOn(ports[k], command)) {
            // Unknown to every port alike: said once.
            report("unknown command \"" + whole + "\" (" + (ports.size() > 1 ? "[PORT] " : "") +
                   "next, unit K, unplug, plug)");
            return;
        }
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

    std::vector<Port> ports;
    for (const devsim::PortSetup& setup : cl.ports) {
        Port& port = ports.emplace_back();
        if (cl.ports.size() > 1)
            port.label = "port " + std::to_string(ports.size()) + ": ";
        port.sim = std::make_unique<devsim::QuillonSim>(setup.options, setup.units);
        port.sim->onSwap([label = port.label](const std::string& text) { report(label + text); });
        // The ports started so far stop as `ports` goes.
        if (!port.sim->start()) {
            report(port.label + port.sim->lastError());
            return 1;
        }
    }
    // The port file appears complete (written aside, then renamed) before the paths are printed, so
    // a script may wait for either.
    if (!cl.portFile.empty()) {
        const std::string temporary = cl.portFile + ".tmp";
        std::ofstream f(temporary, std::ios::trunc);
        for (const Port& port : ports)
            f << port.sim->portPath() << "\n";
        f.close();
        if (!f || std::rename(temporary.c_str(), cl.portFile.c_str()) != 0) {
            std::cerr << "quillon-sim: cannot write " << cl.portFile << "\n";
            std::remove(temporary.c_str());
            return 1;
        }
    }
    // All paths in one flush: a script reading N lines finds them all.
    for (const Port& port : ports)
        std::cout << port.sim->portPath() << "\n";
    std::cout << std::flush;
    for (const Port& port : ports)
        if (port.sim->unitCount() > 1)
            report(port.label + port.sim->describeLine());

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
                for (Port& port : ports)
                    port.sim->next();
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
                    swapCommand(ports, input);
                input.clear();
                overlong = false;
            }
        }
    }
    for (Port& port : ports)
        port.sim->stop();
    close(signalFd);
    if (!cl.portFile.empty())
        std::remove(cl.portFile.c_str());
    return 0;
}
