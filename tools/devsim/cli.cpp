/*
 * Turns the simulator's argument list into a CommandLine and builds the matching help text. Each
 * argument, written as "--name", "--name=value" or "--name value", is looked up first among the
 * program options in kProgramOptions and then among the unit settings; settings go through
 * applySetting in the order given, while program options fill fields of CommandLine. After the
 * loop the code checks which options may not be combined, builds the unit list from --units or
 * --unit-count, and hands everything to dealToPorts. helpText walks the same two tables, so every
 * option the parser accepts is listed.
 */
#include "devsim/cli.h"

#include "devsim/scenario_file.h"
#include "devsim/settings.h"
#include "devsim/sim_port.h"
#include "devsim/unit_list.h"

#include <optional>
#include <sstream>

namespace devsim {

namespace {

// One program option: the name without its leading "--", a value placeholder that is empty for a
// flag, and its help line.
struct ProgramOption {
    const char* name;
    const char* argument;
    const char* help;
};

// A non-empty argument field is what makes the parser demand a value for that option; the table
// order is also the order of the help listing.
const ProgramOption kProgramOptions[] = {
    {"help", "", "show this text and exit"},
    {"device", "PATH",
     "serve a real serial port instead of a new pseudo-terminal; its settings are restored at exit"},
    {"baud", "N", "baud rate of --device: 9600 or 19200 (others: 1200 to 115200); default 19200"},
    {"ports", "N",
     "play N adapters at once, 1 to 16 (default 1): N pseudo-terminals, each with its own units"},
    {"port-file", "FILE", "also write the port paths to FILE, one a line (removed again at exit)"},
    {"trace", "FILE",
     "append every received line and every answer, with a millisecond time stamp; with --ports N, "
     "port K traces to FILE.K"},
    {"scenario", "FILE", "apply a scenario file (XML, see tools/devsim/scenarios/)"},
    {"units", "FILE",
     "the units to swap on the line, one per line as NAME=VALUE settings on top of the other options "
     "(see the README)"},
    {"unit-count", "N", "N units to swap, PSNs counting up from --psn, otherwise alike"},
};

// Linear search by exact, case-sensitive name; returns null when the name is no program option, so
// the caller then tries the settings.
const ProgramOption* findProgramOption(const std::string& name) {
    for (const ProgramOption& o : kProgramOptions)
        if (name == o.name)
            return &o;
    return nullptr;
}

} // namespace

bool parseCommandLine(const std::vector<std::string>& args, CommandLine& out, std::string& error) {
    // These two are only recorded during the loop and used afterwards, so the units are built from
    // out.options once every setting on the line has been applied, including settings written
    // after --units.
    std::optional<std::string> unitsFile;
    std::optional<std::string> unitCount;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        // "-h" is the only short form; every other argument must use the "--" prefix.
        if (arg == "-h")
            arg = "--help";
        // Rejects anything not starting with "--", and also a bare "--".
        if (arg.rfind("--", 0) != 0 || arg.size() == 2) {
            error = "unexpected argument \"" + arg + "\" (see --help)";
            return false;
        }
        std::string name = arg.substr(2);
        std::string value;
        bool hasValue = false;
        // Splits at the first '=', so "--a=b=c" gives the name "a" and the value "b=c"; "--psn="
        // counts as having a value, the empty one.
        if (const std::size_t eq = name.find('='); eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
            hasValue = true;
        }
        const ProgramOption* program = findProgramOption(name);
        // Program options are looked up first, so a setting with the same name could never be
        // reached.
        const SettingInfo* setting = program == nullptr ? findSetting(name) : nullptr;
        if (program == nullptr && setting == nullptr) {
            error = "unknown option --" + name + " (see --help)";
            return false;
        }
        const bool needsValue = program != nullptr ? *program->argument != '\0' : !setting->argument.empty();
        if (needsValue && !hasValue) {
            if (i + 1 >= args.size()) {
                error = "--" + name + " needs a value";
                return false;
            }
            // The next argument is taken as the value even if it starts with "--": "--trace
            // --help" traces to a file named "--help".
            value = args[++i];
        } else if (!needsValue && hasValue) {
            error = "--" + name + " takes no value";
            return false;
        }
        if (setting != nullptr) {
            if (!applySetting(out.options, name, value, error))
                return false;
        } else if (name == "help") {
            out.help = true;
        } else if (name == "device") {
            out.options.devicePath = value;
        } else if (name == "baud") {
            // Accepting at most six digits keeps std::stoi in range; baudConstant returning B0
            // marks a rate the port cannot use.
            const bool digits = !value.empty() && value.size() < 7 &&
                                value.find_first_not_of("0123456789") == std::string::npos;
            if (!digits || baudConstant(std::stoi(value)) == B0) {
                error = "--baud: unsupported rate \"" + value + "\"";
                return false;
            }
            out.options.baud = std::stoi(value);
        } else if (name == "port-file") {
            out.portFile = value;
        } else if (name == "trace") {
            out.options.tracePath = value;
        } else if (name == "scenario") {
            // The scenario is applied at its place in the argument order, so options after it
            // override its settings and options before it are overridden.
            if (!applyScenarioFile(value, out.options, error))
                return false;
        } else if (name == "units") {
            unitsFile = value;
        } else if (name == "unit-count") {
            unitCount = value;
        } else if (name == "ports") {
            // At most two digits, so std::stoi cannot overflow; a non-numeric value becomes 0 and
            // then fails the range check below.
            const bool digits = !value.empty() && value.size() < 3 &&
                                value.find_first_not_of("0123456789") == std::string::npos;
            out.portCount = digits ? std::stoi(value) : 0;
            if (out.portCount < 1 || out.portCount > kMaxPorts) {
                error = "--ports: from 1 to " + std::to_string(kMaxPorts) + " ports";
                return false;
            }
        }
    }
    if (unitsFile && unitCount) {
        error = "--units and --unit-count exclude each other";
        return false;
    }
    // A real serial port is one adapter; several are pseudo-terminals the simulator opens itself.
    if (out.portCount > 1 && !out.options.devicePath.empty()) {
        error = "--device and --ports " + std::to_string(out.portCount) +
                " exclude each other: several ports are always pseudo-terminals";
        return false;
    }
    if (unitsFile && !readUnitListFile(*unitsFile, out.options, out.units, error))
        return false;
    if (unitCount) {
        // A value that is not all digits, or has seven or more, is passed on as -1, and
        // countedUnits reports the error.
        const bool digits = !unitCount->empty() && unitCount->size() < 7 &&
                            unitCount->find_first_not_of("0123456789") == std::string::npos;
        if (!countedUnits(out.options, digits ? std::stoll(*unitCount) : -1, out.units, error))
            return false;
    }
    // The final result comes from dealToPorts, which fills out.ports for out.portCount ports from
    // the units built above.
    return dealToPorts(out.options, out.units, out.portCount, out.ports, error);
}

std::string helpText(const std::string& program) {
    std::ostringstream s;
    s << "Usage: " << program << " [OPTION]...\n"
      << "Simulates a Quillon unit on a pseudo-terminal (or a real serial port): prints the port path as "
         "the\n"
      << "first line of standard output, then answers the unit's commands (\"c 67 33\" CR LF and so on)\n"
      << "until SIGINT or SIGTERM. Settings apply in the order given; later ones override earlier ones.\n"
      << "Lines on standard input swap the unit on the line (see --units): \"next\" (also SIGUSR1),\n"
      << "\"unit K\" (K counted from 1), \"unplug\" (nothing answers) and \"plug\"; each swap is reported "
         "on\n"
      << "standard error.\n"
      << "With --ports N it plays N adapters and prints their N port paths, one a line in port order. The\n"
      << "units of --units or --unit-count are dealt out in turn (unit 1 to port 1, unit 2 to port 2, ...,\n"
      << "unit N+1 to port 1 again), so there must be N units at least; without them port K plays the unit\n"
      << "of the options with the PSN --psn + K - 1. A command may start with a port number (\"2 next\",\n"
      << "\"3 unit 2\"); without one it acts on every port, as SIGUSR1 does. Reports name the port.\n\n"
      << "Program options:\n";
    // Pads each option head to a 28-column help column: "  --port-file FILE" (18 characters) is
    // padded to 28, while a head of 28 characters or more gets its help on the next line, indented
    // by 28 spaces.
    auto line = [&s](const std::string& name, const std::string& argument, const std::string& help) {
        std::string head = "  --" + name + (argument.empty() ? "" : " " + argument);
        if (head.size() < 28)
            head.resize(28, ' ');
        else
            head += "\n" + std::string(28, ' ');
        s << head << help << "\n";
    };
    for (const ProgramOption& o : kProgramOptions)
        line(o.name, o.argument, o.help);
    s << "\nUnit settings (also the elements of a scenario file):\n";
    // The unit settings are listed from settingTable with the same layout, after the program
    // options.
    for (const SettingInfo& info : settingTable())
        line(info.name, info.argument, info.help);
    s << "\nExample: " << program << " --firmware F4.02.11 --lacks phrase --query-first 'c 67 33=2'\n"
      << "Talk to it by hand: picocom -b 19200 --echo <the printed path>\n";
    return s.str();
}

} // namespace devsim
