// Several simulated adapters in one simulator: the units of a run dealt out to the ports.
//
// A station with N adapters programs N units at once. Each port gets a QuillonSim of its own; the
// units of the list go round the ports in turn (unit 1 to port 1, unit 2 to port 2, ..., unit N+1
// to port 1 again), so every unit, with its serial number, sits on exactly one port.
#pragma once

#include "devsim/quillon_sim.h"

#include <string>
#include <vector>

namespace devsim {

// Most ports one simulator plays.
constexpr int kMaxPorts = 16;

// What one port's QuillonSim is made of: its port and trace settings (and, without a unit list,
// its one unit) in `options`, its own units in `units` (empty: the one unit of `options`).
struct PortSetup {
    SimOptions options;
    std::vector<SimOptions> units;
};

// Deals `units` out to `ports` ports. Without units every port gets the one unit of `options`, its
// PSN counting up from the options' PSN (port k: PSN + k - 1) so that no two ports show the same
// serial number. With more than one port, port k traces to "TRACE.k" (k from 1); a single port
// keeps the options as they are. False with a message when there are fewer units than ports, or
// the PSNs counted up pass FFFFF; `out` is then unchanged.
bool dealToPorts(const SimOptions& options, const std::vector<SimOptions>& units, int ports,
                 std::vector<PortSetup>& out, std::string& error);

} // namespace devsim
