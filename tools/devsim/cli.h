// The command line of quillon-sim.
#pragma once

#include "devsim/port_units.h"
#include "devsim/quillon_sim.h"

#include <string>
#include <vector>

namespace devsim {

struct CommandLine {
    SimOptions options;
    std::string portFile; // --port-file: the port paths are also written there, one a line
    // --units or --unit-count: the units to swap, each made of `options` and its own settings;
    // empty for the one unit `options` describes.
    std::vector<SimOptions> units;
    int portCount = 1; // --ports
    // What each port's simulator is made of: `options` and `units` dealt out to the ports (see
    // dealToPorts); one entry for a single port, which then holds `options` and `units` as they are.
    std::vector<PortSetup> ports;
    bool help = false;
};

// Parses the arguments (without the program name) in order, so later settings override earlier
// ones and a --scenario file applies where it stands. A unit list is read after all other options:
// its units start from them, and then they are dealt out to the ports. "--name value" and
// "--name=value" both work.
bool parseCommandLine(const std::vector<std::string>& args, CommandLine& out, std::string& error);

std::string helpText(const std::string& program);

} // namespace devsim
