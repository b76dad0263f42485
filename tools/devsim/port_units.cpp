/*
 * Validates the port count against kMaxPorts, the length of the unit list and the five-hex-digit
 * PSN range, then builds one PortSetup per port from copies of the shared options. A move into
 * `out` happens only after every check has passed.
 */
#include "devsim/port_units.h"

#include <cstdio>

namespace devsim {

bool dealToPorts(const SimOptions& options, const std::vector<SimOptions>& units, int ports,
                 std::vector<PortSetup>& out, std::string& error) {
    if (ports < 1 || ports > kMaxPorts) {
        error = "--ports: from 1 to " + std::to_string(kMaxPorts) + " ports";
        return false;
    }
    const auto count = static_cast<std::size_t>(ports);
    if (!units.empty() && units.size() < count) {
        error = "--ports " + std::to_string(ports) + " needs a unit for every port, but there " +
                (units.size() == 1 ? "is 1 unit" : "are " + std::to_string(units.size()) + " units");
        return false;
    }
    // Example: PSN 0xFFFFE with 3 ports would reach 0x100000 and fails; with 2 ports the last PSN
    // is 0xFFFFF and passes.
    if (units.empty() && options.psn + (count - 1) > 0xFFFFF) {
        char psn[8];
        std::snprintf(psn, sizeof psn, "%05X", options.psn & 0xFFFFFu);
        error = "--ports: counting up from PSN " + std::string(psn) + ", " + std::to_string(ports) +
                " ports pass the largest PSN FFFFF";
        return false;
    }
    std::vector<PortSetup> dealt(count);
    for (std::size_t k = 0; k < count; ++k) {
        dealt[k].options = options;
        if (units.empty())
            dealt[k].options.psn = options.psn + static_cast<std::uint32_t>(k);
        // The suffix counts from 1 while k counts from 0: port index 0 writes to TRACE.1.
        if (count > 1 && !options.tracePath.empty())
            dealt[k].options.tracePath = options.tracePath + "." + std::to_string(k + 1);
    }
    // Unit i goes to dealt[i % count]: 5 units on 2 ports give dealt[0] units 0, 2, 4 and dealt[1]
    // units 1, 3.
    for (std::size_t i = 0; i < units.size(); ++i)
        dealt[i % count].units.push_back(units[i]);
    out = std::move(dealt);
    return true;
}

} // namespace devsim
