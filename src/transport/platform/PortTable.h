// The table of serial ports and the choice of the expected USB-to-serial adapter.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Lists the serial ports found under <sysfsRoot>/class/tty: every tty whose
// "device/driver" link exists. Each entry reads "<tty name>(<driver><index>)",
// e.g. "ttyUSB0(cp210x0)", where index counts the ports of that driver in list
// order. Ttys without a driver (virtual consoles, pseudo-terminals) are not
// serial ports, nor are port slots whose "type" reads 0 (no UART behind them).
// Entries are in natural order of the tty names (ttyUSB2 before ttyUSB10). A
// missing or unreadable directory gives an empty list.
std::vector<std::string> ListSerialPorts(const std::string& sysfsRoot = "/sys");

// Natural order: runs of decimal digits compare by their numeric value, all
// other characters by their byte value. Ties (e.g. "a01" and "a1") fall back
// to plain comparison so that the order stays strict.
bool NaturalLess(std::string_view a, std::string_view b);

// The driver name that marks the expected adapter: "cp210x" in the 19200-baud
// mode, "cdc_acm" in the 9600-baud mode.
const char* AdapterDriver(bool highBaud);

// Index of the last entry that contains the expected adapter's driver name
// (case-sensitive), or none.
std::optional<std::size_t> MatchAdapter(const std::vector<std::string>& entries, bool highBaud);

// The device path opened for a port name: the name is cut at the first "(";
// a path beginning with "/" is used unchanged, anything else is taken as a
// name under /dev. An empty name stays empty.
std::string PortPath(std::string_view portName);

} // namespace platform
