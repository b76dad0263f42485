// The command line of quillon-sim.
#pragma once

#include "devsim/quillon_sim.h"

#include <string>
#include <vector>

namespace devsim {

struct CommandLine {
    SimOptions options;
    std::string portFile; // --port-file: the port path is also written there
    bool help = false;
};

// Parses the arguments (without the program name) in order, so later settings override earlier
// ones and a --scenario file applies where it stands. "--name value" and "--name=value" both work.
bool parseCommandLine(const std::vector<std::string>& args, CommandLine& out, std::string& error);

std::string helpText(const std::string& program);

} // namespace devsim
