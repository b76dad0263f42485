#include "transport/platform/PortTable.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <system_error>

namespace platform {

namespace fs = std::filesystem;

bool NaturalLess(std::string_view a, std::string_view b) {
    std::size_t i = 0, j = 0;
    auto isDigit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            // Compare digit runs by value: skip leading zeros, then longer is
            // greater, then the first differing digit decides.
            std::size_t ei = i, ej = j;
            while (ei < a.size() && isDigit(a[ei]))
                ++ei;
            while (ej < b.size() && isDigit(b[ej]))
                ++ej;
            std::size_t si = i, sj = j;
            while (si + 1 < ei && a[si] == '0')
                ++si;
            while (sj + 1 < ej && b[sj] == '0')
                ++sj;
            std::string_view da = a.substr(si, ei - si), db = b.substr(sj, ej - sj);
            if (da.size() != db.size())
                return da.size() < db.size();
            if (da != db)
                return da < db;
            i = ei;
            j = ej;
            continue;
        }
        if (a[i] != b[j])
            return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
        ++i;
        ++j;
    }
    if ((i < a.size()) != (j < b.size()))
        return j < b.size();
    return a < b;
}

namespace {

// The driver behind a tty: the target name of "device/driver". Newer kernels
// put the serial core's own "port" device (bus serial-base) between the tty
// and the UART; its driver says nothing, so the walk goes up to the parent
// device until a driver of another bus appears. "" when the tty has none.
std::string DriverOf(const fs::path& ttyDir) {
    fs::path device = ttyDir / "device";
    std::string fallback;
    for (int depth = 0; depth < 4; ++depth) {
        std::error_code ec;
        fs::path target = fs::read_symlink(device / "driver", ec);
        if (ec)
            break;
        if (target.parent_path().parent_path().filename() != "serial-base")
            return target.filename().string();
        if (fallback.empty())
            fallback = target.filename().string();
        device /= "..";
    }
    return fallback;
}

} // namespace

std::vector<std::string> ListSerialPorts(const std::string& sysfsRoot) {
    struct Port {
        std::string tty;
        std::string driver;
    };
    std::vector<Port> ports;
    std::error_code ec;
    fs::directory_iterator it(fs::path(sysfsRoot) / "class" / "tty", ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::string driver = DriverOf(it->path());
        if (driver.empty())
            continue;
        // Serial-core ports name their UART type; 0 means no UART answers there
        // (the driver's unused port slots, such as ttyS4 to ttyS31).
        std::ifstream type(it->path() / "type");
        int uart = -1;
        if (type >> uart && uart == 0)
            continue;
        ports.push_back({it->path().filename().string(), driver});
    }
    std::sort(ports.begin(), ports.end(),
              [](const Port& x, const Port& y) { return NaturalLess(x.tty, y.tty); });

    std::vector<std::string> entries;
    entries.reserve(ports.size());
    std::map<std::string, int> perDriver;
    for (const Port& p : ports) {
        int index = perDriver[p.driver]++;
        entries.push_back(p.tty + "(" + p.driver + std::to_string(index) + ")");
    }
    return entries;
}

const char* AdapterDriver(bool highBaud) {
    return highBaud ? "cp210x" : "cdc_acm";
}

std::optional<std::size_t> MatchAdapter(const std::vector<std::string>& entries, bool highBaud) {
    const std::string_view needle = AdapterDriver(highBaud);
    for (std::size_t k = entries.size(); k-- > 0;) {
        if (entries[k].find(needle) != std::string::npos)
            return k;
    }
    return std::nullopt;
}

std::string PortPath(std::string_view portName) {
    std::string_view name = portName.substr(0, portName.find('('));
    if (name.empty())
        return {};
    if (name.front() == '/')
        return std::string(name);
    return "/dev/" + std::string(name);
}

} // namespace platform
