// In-process Quillon unit simulator: a pseudo-terminal (or a real serial port) served by its own
// thread, answering the unit's line protocol from a register model.
//
//     devsim::SimOptions options;
//     options.values.registers[0x33] = {0x1a03, 0x0251};
//     options.lacksSpeechPhrase = true;
//     devsim::QuillonSim sim(options);
//     if (!sim.start()) { ... sim.lastError() ... }
//     open(sim.portPath().c_str(), ...);   // talk to it like to a unit
//     sim.stop();
//
// A production run (units swapped on the adapter) gives the simulator a list of units, each with
// its own settings and registers; the line holds one of them at a time, or none:
//
//     devsim::QuillonSim sim(options, {first, second, third});
//     sim.start();           // the first unit (index 0) is on the line
//     sim.next();            // the second one; the first keeps what was written to it
//     sim.unplug();          // nothing answers; sim.plug() brings the same unit back
//     sim.present(0);        // the first unit again, with its registers as they were left
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace devsim {

// The two 16-bit words of a parameter register ("r 0 WWWW VVVV").
struct RegisterWords {
    std::uint16_t first = 0;
    std::uint16_t second = 0;
    bool operator==(const RegisterWords&) const = default;
};

// Everything the unit stores and a factory reset can change. Digit records are 32 lower-case nibble
// characters without the separating blanks: 0-9 digits, c for "*", d for "#", f for no digit.
struct DeviceValues {
    std::map<int, RegisterWords> registers; // register number (e.g. 0x33) -> words; not 0x34
    std::string ac;                         // 8 nibbles of the authentication code ("ffff1234")
    std::string factoryAc;                  // 8 nibbles of the factory authentication code
    std::string park;                       // hex characters of the PARK; empty: not subscribed
    bool sariOn = false;                    // false: SARI switched off
    std::uint32_t sari = 0;                 // SARI value as carried by "c 127"
    std::string alarmRecord;                // position 0: flag c or d, digits from 1
    std::string pcRecord;                   // digits from position 0
    std::array<std::string, 4> busyRecords; // position 0: index digit, digits from 1

    // The values a unit leaves the factory with (restored by the complete factory reset).
    static DeviceValues delivery();
    // A delivered unit subscribed to a base station (PARK 00001234): the simulator's default.
    static DeviceValues subscribed();
    bool operator==(const DeviceValues&) const = default;
};

// Builds a 32-nibble record from a dialled number: `first` (if not 0) goes to position 0 and the
// digits follow; "*" becomes c, "#" d, other characters are dropped; the rest is f.
std::string dialRecord(char first, std::string_view number);
// Builds the 8 AC nibbles for a decimal code of up to eight digits, right-aligned, f in front.
std::string acRecord(std::string_view digits);

// "= ?" for the first `count` answers to commands that start with `command` (e.g. "c 67 33").
struct QueryRepeat {
    std::string command;
    int count = 0;
};

struct SimOptions {
    // Port: empty devicePath opens a new pseudo-terminal; otherwise the real port at `baud`.
    std::string devicePath;
    int baud = 19200;
    std::string tracePath; // every received line and every answer with a ms time stamp

    // Identity: IPEI (EMC five, PSN five hexadecimal digits), firmware text, feature package.
    std::uint32_t emc = 0x00123;
    std::uint32_t psn = 0x12345;
    std::string firmware = "F6.04.17";
    std::uint16_t featurePackage = 0xF0FF;
    unsigned batteryMillivolts = 4100; // shown by the unit as four hexadecimal digits
    int temperatureC = 24;             // -41 .. 86

    // Register model at start. A factory reset restores DeviceValues::delivery(), not these.
    DeviceValues values = DeviceValues::subscribed();

    // Groups the unit lacks: their commands are answered "r 1".
    bool lacksShockSensor = false;   // registers 27 and 29
    bool lacksSpeechPhrase = false;  // register 43
    bool lacksRing = false;          // register 39
    bool lacksTemperature = false;   // "c 6c 8"
    std::vector<int> lacksRegisters; // any further registers
    // Registers that are read normally but whose writes are refused ("r 1"):
    // the unit keeps its value.
    std::vector<int> refusesWriteRegisters;
    // Registers whose writes are confirmed as sent but stored altered: the
    // lowest bit of the first word flipped (a unit that keeps another value
    // than it was given; a read shows the stored value).
    std::vector<int> altersWriteRegisters;

    // Behaviour scenarios.
    bool silent = false;   // never answers
    int ignoreWakeups = 0; // the first N connect commands get no answer
    std::vector<QueryRepeat> queryRepeats;
    int r6AfterCommand = 0;       // the Nth command (counting from 1) gets "r6" CR LF instead
    int silentAfterReset = 0;     // restarting after a restart or factory reset: the next N commands
                                  // get no answer
    int answerDelayMs = 0;        // every answer leaves this much later
    std::string noise;            // bytes sent after every answer
    int overlongAfterCommand = 0; // the Nth command gets a line without CR LF instead
    int overlongLength = 250;     // length of that line

    // The adapter cable is pulled out as the unit receives the `count`th command starting with
    // `command` (count 0: never): that command and every one after it go unanswered until a unit
    // is plugged in again.
    QueryRepeat unplugAt;
};

class QuillonSim {
public:
    explicit QuillonSim(SimOptions options = {});
    // A list of units to swap: `units[0]` is on the line at start. The port and trace settings come
    // from `options`; each unit's own settings (identity, registers, behaviour) from its entry.
    // An empty list means the one unit `options` describes.
    QuillonSim(SimOptions options, std::vector<SimOptions> units);
    ~QuillonSim(); // stops the thread and closes the port
    QuillonSim(const QuillonSim&) = delete;
    QuillonSim& operator=(const QuillonSim&) = delete;

    // Opens the port and starts answering. Every unit starts with the registers of its settings;
    // the unit chosen on the line (and whether it is plugged in) stays as last set. False (with lastError())
    // when the port cannot be opened or the trace file cannot be created. Calling start() on a running
    // simulator returns true.
    bool start();
    // Stops the thread and closes the port; safe to call repeatedly.
    void stop();
    bool running() const;

    std::string portPath() const; // the pty's slave path (or the real device path) once started
    std::string lastError() const;

    // Snapshot of the register model of the unit on the line (or of the one last on it while no
    // unit is plugged in); thread-safe.
    DeviceValues values() const;
    // Snapshot of the register model of unit `index` (0-based); delivery values for a bad index.
    DeviceValues unitValues(std::size_t index) const;

    // Swapping units (thread-safe; takes effect before the call returns: answers the old unit has
    // not sent yet are dropped, and a command line cut by the swap is discarded).
    std::size_t unitCount() const;
    std::size_t currentUnit() const; // 0-based index of the unit on the line, or last on it
    bool plugged() const;            // false while no unit is on the line
    // The next unit of the list (after the last one the first again), plugged in.
    void next();
    // Unit `index` (0-based), plugged in; false (nothing changes) when there is no such unit.
    bool present(std::size_t index);
    // No unit on the line: received bytes are swallowed, nothing answers.
    void unplug();
    // The current unit answers again.
    void plug();
    // What is on the line, e.g. "unit 2 of 5 (IPEI 0012312346) on the line" or "no unit on the line:
    // unit 2 of 5 (IPEI 0012312346) unplugged" (units counted from 1).
    std::string describeLine() const;
    // Called with describeLine() after every swap, also the ones an unplugAt setting makes; it runs
    // on the thread that made the swap (for unplugAt the simulator's own) and must not call back
    // into the simulator.
    void onSwap(std::function<void(const std::string&)> report);
    // Every command line received so far, as received (without CR/LF).
    std::vector<std::string> receivedLines() const;
    // Waits until a received line starts with `prefix` (blanks collapsed, leading ones dropped);
    // true when one arrived within timeoutMs (lines received before the call count too).
    bool waitForLine(std::string_view prefix, int timeoutMs) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace devsim
