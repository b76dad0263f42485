// quillon-sim: a Quillon unit on a pseudo-terminal, for training, demos and end-to-end tests.
#include "devsim/cli.h"
#include "devsim/quillon_sim.h"

#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <pthread.h>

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

    // The signals are taken by sigwait below; block them before the simulator thread starts so
    // that it inherits the mask and never handles them itself.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // A reader of the printed path that has gone away must not end the simulator.
    std::signal(SIGPIPE, SIG_IGN);

    devsim::QuillonSim sim(cl.options);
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

    int signal = 0;
    sigwait(&stopSignals, &signal);
    sim.stop();
    if (!cl.portFile.empty())
        std::remove(cl.portFile.c_str());
    return 0;
}
