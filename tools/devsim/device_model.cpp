/*
 * Simulates one unit's command set. DeviceModel holds a DeviceValues copy plus identity, battery
 * and temperature figures, and turns each command line into the text the unit sends back. answer
 * splits the line and picks a handler by the lower-cased code and the argument count. Register
 * reads and writes go through readRegister and writeRegister, and service commands through
 * serviceCommand and factoryReset. Writes reply by re-running the matching read, so a confirmation
 * shows the stored value before any scenario alteration. The constructor reshapes the start values
 * so that the register map holds exactly the delivery registers and every record has its fixed
 * nibble length, which the handlers rely on.
 */
#include "devsim/device_model.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <optional>

namespace devsim {

namespace {

// These are the three answer shapes: success, refusal by the unit, and a command it did not take.
// Handlers append their data to kSuccess after one blank.
constexpr std::string_view kSuccess = "r 0";
constexpr std::string_view kRefusal = "r 1";
constexpr std::string_view kNotAccepted = "= ?";

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Gives false for empty text, so callers reject an empty argument or record through this check
// alone.
bool isHexText(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return std::isxdigit(static_cast<unsigned char>(c)) != 0;
    });
}

// A hexadecimal word of at most `maxDigits` digits.
std::optional<std::uint32_t> hexValue(std::string_view text, std::size_t maxDigits = 4) {
    // Digits are counted before conversion. With the default of 4 the result is at most 0xffff and
    // fits a 16-bit word; register addresses are read with 3, giving at most 0xfff.
    if (!isHexText(text) || text.size() > maxDigits)
        return std::nullopt;
    std::uint32_t value = 0;
    for (char c : text)
        value = value * 16 +
                static_cast<std::uint32_t>(std::isdigit(static_cast<unsigned char>(c))
                                               ? c - '0'
                                               : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10);
    return value;
}

// Formats a register's two words as a read answer shows them, e.g. {0x003c, 0x0000} as "003c
// 0000".
std::string words(RegisterWords w) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04x %04x", w.first, w.second);
    return buf;
}

// Record nibbles as the unit answers them: upper case, groups of four separated by a blank.
std::string showRecord(std::string_view nibbles) {
    std::string out;
    for (std::size_t i = 0; i < nibbles.size(); ++i) {
        // For example, nibbles "d0c1ffff" come out as "D0C1 FFFF".
        if (i != 0 && i % 4 == 0)
            out += ' ';
        out += static_cast<char>(std::toupper(static_cast<unsigned char>(nibbles[i])));
    }
    return out;
}

// The nibbles of a written record (the words after the command code): 1 to `size` hexadecimal
// characters in any grouping; missing trailing positions hold f.
std::optional<std::string> parseRecord(const std::vector<std::string>& args, std::size_t from,
                                       std::size_t size) {
    std::string nibbles;
    // Words are joined before checking, so "d1 2345" and "d12345" give the same nibbles. An empty
    // result fails isHexText, and more than `size` nibbles is rejected rather than cut.
    for (std::size_t i = from; i < args.size(); ++i)
        nibbles += args[i];
    if (!isHexText(nibbles) || nibbles.size() > size)
        return std::nullopt;
    nibbles = lower(nibbles);
    // Padding is on the right: "d12345" becomes d12345 followed by 26 f for size 32.
    nibbles.resize(size, 'f');
    return nibbles;
}

// Lists every register the model can answer: the delivery registers plus 0x34, which readRegister
// and writeRegister handle apart from the register map. The list is built once, on first use.
const std::vector<int>& knownRegisters() {
    static const std::vector<int> regs = [] {
        std::vector<int> r;
        for (const auto& [reg, w] : DeviceValues::delivery().registers)
            r.push_back(reg);
        r.push_back(0x34);
        return r;
    }();
    return regs;
}

} // namespace

DeviceValues DeviceValues::delivery() {
    DeviceValues v;
    v.registers = {
        {0x00, {0x0000, 0xffff}}, // PIN 0000
        {0x27, {0x0000, 0x000a}}, // shock mode 1 off, 20 s
        {0x28, {0x0000, 0x0000}}, // dial pause off
        {0x29, {0x003c, 0x0000}}, // pre-alarm 0, horizontal 20 s, no sensor
        {0x2a, {0x0000, 0x0016}}, // DTMF protocol off, 1 base station, PARK length 6
        {0x2b, {0x0000, 0x0020}}, // range alarm off, RSSI threshold 32
        {0x2c, {0x0a06, 0x0004}}, // DTMF pulse 100 ms, pause 60 ms, volume 4
        {0x33, {0x1a03, 0x0251}}, // auto gain, mic gain 10, volume 3 / beep 2, level 5, signal 1
        {0x35, {0x0000, 0x000a}}, // off-hook mode 0, on-hook time 10
        {0x38, {0x0001, 0x0004}}, // confirmation on, busy timer 45 s
        {0x39, {0x0001, 0x0002}}, // group ring on, ring type 2
        {0x3a, {0x0010, 0x0000}}, // options: only the always-set bit 4
        {0x43, {0x0001, 0x0000}}, // speech phrase 2 (index 1)
    };
    v.ac = "ffff0000";
    v.factoryAc = "ffff0000";
    v.park.clear();
    v.sariOn = false;
    v.sari = 0;
    // The alarm record starts with d and each busy record k with the digit k; dialRecord pads the
    // rest with f.
    v.alarmRecord = dialRecord('d', "");
    // The PC record gets no leading marker nibble, because first is 0.
    v.pcRecord = dialRecord(0, "");
    for (int k = 0; k < 4; ++k)
        v.busyRecords[static_cast<std::size_t>(k)] = dialRecord(static_cast<char>('0' + k), "");
    return v;
}

DeviceValues DeviceValues::subscribed() {
    DeviceValues v = delivery();
    v.park = "00001234";
    return v;
}

// Builds a 32-nibble call record: an optional first nibble, then the number's digits, with *
// stored as c and # as d; any other character is skipped. Example: dialRecord('d', "0*1") gives
// "d0c1" followed by 28 f.
std::string dialRecord(char first, std::string_view number) {
    std::string record;
    if (first != 0)
        record += static_cast<char>(std::tolower(static_cast<unsigned char>(first)));
    for (char c : number) {
        // Numbers longer than the record are cut once 32 nibbles are filled.
        if (record.size() >= 32)
            break;
        if (std::isdigit(static_cast<unsigned char>(c)))
            record += c;
        else if (c == '*')
            record += 'c';
        else if (c == '#')
            record += 'd';
    }
    record.resize(32, 'f');
    return record;
}

// Keeps only decimal digits, keeps the last 8 when there are more, and fills the left with f:
// "12345" gives "fff12345" and "123456789" gives "23456789".
std::string acRecord(std::string_view digits) {
    std::string clean;
    for (char c : digits)
        if (std::isdigit(static_cast<unsigned char>(c)))
            clean += c;
    if (clean.size() > 8)
        clean.erase(0, clean.size() - 8);
    return std::string(8 - clean.size(), 'f') + clean;
}

std::vector<std::string> splitWords(std::string_view line) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t')
            ++i;
        if (i > start)
            out.emplace_back(line.substr(start, i - start));
    }
    return out;
}

std::string normalizeCommand(std::string_view line) {
    std::string out;
    for (const std::string& w : splitWords(line)) {
        if (!out.empty())
            out += ' ';
        out += lower(w);
    }
    return out;
}

// Lower-case c opens with 9 or 3. Capital C also opens with 4, while lower-case "c 4" is the
// disconnect and gives false.
bool isConnectCommand(std::string_view line) {
    const auto w = splitWords(line);
    if (w.size() != 2 || (w[0] != "c" && w[0] != "C"))
        return false;
    return w[1] == "9" || w[1] == "3" || (w[0] == "C" && w[1] == "4");
}

// EMC and PSN are cut to 20 bits, which the c 34 answer prints as five hex digits each.
DeviceModel::DeviceModel(const SimOptions& options)
    : values_(options.values), emc_(options.emc & 0xFFFFF), psn_(options.psn & 0xFFFFF),
      firmware_(options.firmware), featurePackage_(options.featurePackage),
      batteryMillivolts_(options.batteryMillivolts), temperatureC_(options.temperatureC),
      lacking_(options.lacksRegisters), refusingWrites_(options.refusesWriteRegisters),
      alteringWrites_(options.altersWriteRegisters),
      lacksTemperature_(options.lacksTemperature) {
    // Scenario switches add registers to the lacking list; lacks() then refuses their reads and
    // writes.
    if (options.lacksShockSensor) {
        lacking_.push_back(0x27);
        lacking_.push_back(0x29);
    }
    if (options.lacksSpeechPhrase)
        lacking_.push_back(0x43);
    if (options.lacksRing)
        lacking_.push_back(0x39);
    // Start values given from outside are brought into the shape the unit stores.
    const DeviceValues delivery = DeviceValues::delivery();
    // Missing registers get their delivery words and unknown ones are dropped, so the map holds
    // exactly the delivery keys. readRegister's at() relies on this, because lacks() has already
    // refused any other address.
    for (const auto& [reg, w] : delivery.registers)
        values_.registers.try_emplace(reg, w);
    std::erase_if(values_.registers,
                  [&](const auto& entry) { return !delivery.registers.contains(entry.first); });
    // Lower-cases, turns any non-hex character into f, cuts to `size` from the front, then pads
    // with f on the left (right-aligned) or on the right. Example: an AC "12ab" becomes
    // "ffff12ab".
    auto clean = [](std::string& nibbles, std::size_t size, bool rightAligned) {
        for (char& c : nibbles) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (!std::isxdigit(static_cast<unsigned char>(c)))
                c = 'f';
        }
        if (nibbles.size() > size)
            nibbles.resize(size);
        if (rightAligned)
            nibbles.insert(0, size - nibbles.size(), 'f');
        else
            nibbles.resize(size, 'f');
    };
    clean(values_.ac, 8, true);
    clean(values_.factoryAc, 8, true);
    clean(values_.pcRecord, 32, false);
    clean(values_.alarmRecord, 32, false);
    // After clean() the record has 32 nibbles, so index 0 exists. A first nibble other than c or d
    // is replaced with d, the same form that command 69 insists on.
    if (values_.alarmRecord[0] != 'c' && values_.alarmRecord[0] != 'd')
        values_.alarmRecord[0] = 'd';
    // Each busy record's first nibble is forced to its slot digit, which command 79 uses to pick
    // the slot.
    for (std::size_t k = 0; k < values_.busyRecords.size(); ++k) {
        clean(values_.busyRecords[k], 32, false);
        values_.busyRecords[k][0] = static_cast<char>('0' + k);
    }
    // The PARK number only loses non-hex characters and its length stays free; an empty one makes
    // command 32 answer a bare r 0.
    std::erase_if(values_.park, [](char c) { return !std::isxdigit(static_cast<unsigned char>(c)); });
}

// True for addresses the scenario removed and for any address outside knownRegisters.
bool DeviceModel::lacks(int reg) const {
    return std::find(lacking_.begin(), lacking_.end(), reg) != lacking_.end() ||
           std::find(knownRegisters().begin(), knownRegisters().end(), reg) == knownRegisters().end();
}

std::string DeviceModel::answer(std::string_view line) {
    const std::vector<std::string> w = splitWords(line);
    // Only c or C opens a command. The code is matched lower-case, but the first word is compared
    // as sent.
    if (w.size() < 2 || (w[0] != "c" && w[0] != "C"))
        return std::string(kNotAccepted);
    const std::string code = lower(w[1]);
    // argc counts the arguments after the code. Each branch checks it, so a known code with the
    // wrong count falls through to "= ?".
    const std::size_t argc = w.size() - 2;
    auto arg = [&](std::size_t i) { return lower(w[i + 2]); };

    // Connect (c 9, c 3, the wake-up C 3, the retry C 4) and disconnect (c 4).
    if ((code == "9" || code == "3" || code == "4") && argc == 0)
        return std::string(kSuccess);
    if (code == "1b" && argc == 0)
        return std::string(kSuccess) + " " + firmware_;
    if (code == "34" && argc == 0) {
        char buf[32];
        // Each value is printed as five upper-case hex digits, e.g. emc 0x12 and psn 0xabcde give
        // "r 0 00012ABCDE".
        std::snprintf(buf, sizeof buf, "r 0 %05X%05X", static_cast<unsigned>(emc_),
                      static_cast<unsigned>(psn_));
        return buf;
    }
    if (code == "254" && argc == 0) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "r 0 %04x", featurePackage_);
        return buf;
    }
    if (code == "253" && argc == 1) {
        const auto v = hexValue(arg(0));
        if (!v)
            return std::string(kNotAccepted);
        // The new package is confirmed by answering as the read command 254 would.
        featurePackage_ = static_cast<std::uint16_t>(*v);
        return answer("c 254");
    }
    // Battery and temperature answer only their one supported selector, 1 and 8. Other selectors
    // are refused, and so is temperature on a unit lacking it.
    if (code == "123" && argc == 1)
        return arg(0) == "1" ? batteryAnswer() : std::string(kRefusal);
    if (code == "6c" && argc == 1)
        return arg(0) == "8" && !lacksTemperature_ ? temperatureAnswer() : std::string(kRefusal);
    if ((code == "67" || code == "102") && argc == 1) {
        // Register addresses take at most three hex digits; codes 102 and 101 address the factory
        // bank.
        const auto reg = hexValue(arg(0), 3);
        return reg ? readRegister(static_cast<int>(*reg), code == "102") : std::string(kNotAccepted);
    }
    if ((code == "66" || code == "101") && argc >= 2) {
        const auto reg = hexValue(arg(0), 3);
        if (!reg)
            return std::string(kNotAccepted);
        // Passes on the words after the register address, still in the case they were sent.
        return writeRegister(static_cast<int>(*reg), code == "101",
                             std::vector<std::string>(w.begin() + 3, w.end()));
    }
    if (code == "32" && argc == 0)
        return values_.park.empty() ? std::string(kSuccess) : std::string(kSuccess) + " " + values_.park;
    if (code == "128" && argc == 0) {
        if (!values_.sariOn)
            return std::string(kSuccess);
        char buf[24];
        std::snprintf(buf, sizeof buf, "r 0 %04x", static_cast<unsigned>(values_.sari));
        return buf;
    }
    if (code == "127" && argc == 3) {
        const std::string off = arg(0);
        const auto high = hexValue(arg(1));
        const auto low = hexValue(arg(2));
        if ((off != "0" && off != "1") || !high || !low)
            return std::string(kNotAccepted);
        // An off flag of 0 switches SARI on. The two 16-bit words form one value, e.g. 0001 0002
        // gives 0x00010002, which 128 then prints as 10002.
        values_.sariOn = off == "0";
        values_.sari = (*high << 16) | *low;
        return answer("c 128");
    }
    if (code == "6a" && argc == 0)
        return std::string(kSuccess) + " " + showRecord(values_.alarmRecord);
    if (code == "69" && argc >= 1) {
        const auto rec = parseRecord(w, 2, 32);
        // Alarm records must start with c or d; shorter input has already been padded with f by
        // parseRecord.
        if (!rec || ((*rec)[0] != 'c' && (*rec)[0] != 'd'))
            return std::string(kNotAccepted);
        values_.alarmRecord = *rec;
        return answer("c 6a");
    }
    if (code == "6f" && argc == 0)
        return std::string(kSuccess) + " " + showRecord(values_.pcRecord);
    if (code == "6e" && argc >= 1) {
        const auto rec = parseRecord(w, 2, 32);
        if (!rec)
            return std::string(kNotAccepted);
        values_.pcRecord = *rec;
        return answer("c 6f");
    }
    if (code == "7a" && argc == 1) {
        const std::string k = arg(0);
        // Only a single digit 0 to 3 selects a busy record. Anything else is refused, not rejected
        // as malformed.
        if (k.size() != 1 || k[0] < '0' || k[0] > '3')
            return std::string(kRefusal);
        return std::string(kSuccess) + " " +
               showRecord(values_.busyRecords[static_cast<std::size_t>(k[0] - '0')]);
    }
    if (code == "79" && argc >= 1) {
        const auto rec = parseRecord(w, 2, 32);
        if (!rec)
            return std::string(kNotAccepted);
        // The record's own first nibble is its slot, so a well-formed record with any other first
        // nibble gets r 1.
        if ((*rec)[0] < '0' || (*rec)[0] > '3')
            return std::string(kRefusal);
        values_.busyRecords[static_cast<std::size_t>((*rec)[0] - '0')] = *rec;
        return answer(std::string("c 7a ") + (*rec)[0]);
    }
    // Service commands need exactly three arguments, which are compared as one lower-case string.
    if (code == "126" && argc == 3)
        return serviceCommand(std::vector<std::string>{arg(0), arg(1), arg(2)});
    return std::string(kNotAccepted);
}

std::string DeviceModel::readRegister(int reg, bool factoryBank) const {
    // 0x34 holds the AC in both banks and is handled before the lacks check, so it never answers r
    // 1.
    if (reg == 0x34) {
        const std::string& ac = factoryBank ? values_.factoryAc : values_.ac;
        return std::string(kSuccess) + " " + showRecord(ac);
    }
    // All other registers exist only in the normal bank.
    if (factoryBank || lacks(reg))
        return std::string(kRefusal);
    return std::string(kSuccess) + " " + words(values_.registers.at(reg));
}

std::string DeviceModel::writeRegister(int reg, bool factoryBank, const std::vector<std::string>& args) {
    if (reg == 0x34) {
        // The AC: 8 nibbles, decimal digits and f for positions without a digit, right-aligned.
        std::string nibbles;
        for (const std::string& a : args)
            nibbles += lower(a);
        // Only decimal digits and f pass, 1 to 8 of them in any grouping. The value is padded with
        // f on the left, so "12 34" stores "ffff1234".
        if (nibbles.empty() || nibbles.size() > 8 || !std::all_of(nibbles.begin(), nibbles.end(), [](char c) {
                return std::isdigit(static_cast<unsigned char>(c)) || c == 'f';
            }))
            return std::string(kNotAccepted);
        (factoryBank ? values_.factoryAc : values_.ac) = std::string(8 - nibbles.size(), 'f') + nibbles;
        return readRegister(reg, factoryBank);
    }
    // Factory-bank writes, lacking registers and registers the scenario refuses all get r 1 before
    // their arguments are checked.
    if (factoryBank || lacks(reg) ||
        std::find(refusingWrites_.begin(), refusingWrites_.end(), reg) != refusingWrites_.end())
        return std::string(kRefusal);
    RegisterWords w;
    if (args.size() == 2) {
        const auto a = hexValue(args[0]);
        const auto b = hexValue(args[1]);
        if (!a || !b)
            return std::string(kNotAccepted);
        w = {static_cast<std::uint16_t>(*a), static_cast<std::uint16_t>(*b)};
    } else if (args.size() == 3 && reg == 0x29) {
        // "%2x%2x %x" pads a byte below 16 with a blank, which splits the first word in two.
        const auto hi = hexValue(args[0], 2);
        const auto lo = hexValue(args[1], 2);
        const auto b = hexValue(args[2]);
        if (!hi || !lo || !b)
            return std::string(kNotAccepted);
        // Example: the parts "a", "3c", "0" give the words 0x0a3c and 0x0000.
        w = {static_cast<std::uint16_t>((*hi << 8) | *lo), static_cast<std::uint16_t>(*b)};
    } else {
        return std::string(kNotAccepted);
    }
    values_.registers[reg] = w;
    // The answer is read before the scenario's alteration. The reply therefore echoes the sent
    // words, while a later read shows the first word with bit 0 flipped.
    const std::string answer = readRegister(reg, false);
    if (std::find(alteringWrites_.begin(), alteringWrites_.end(), reg) != alteringWrites_.end())
        values_.registers[reg].first ^= 0x0001; // confirmed as sent, stored otherwise
    return answer;
}

std::string DeviceModel::serviceCommand(const std::vector<std::string>& args) {
    const std::string cmd = args[0] + " " + args[1] + " " + args[2];
    // These four only answer r 0 and change nothing in the model; the interpreter adds its restart
    // silence for 1 0 0.
    if (cmd == "1 0 0" || cmd == "2 1 1" || cmd == "2 0 0" || cmd == "4 1 0")
        return std::string(kSuccess); // restart, test-loop steps
    // d with 0, 1 or 2 selects the factory, parameter or complete reset.
    if (cmd == "d 0 0")
        factoryReset(Reset::Factory);
    else if (cmd == "d 1 0")
        factoryReset(Reset::Parameters);
    else if (cmd == "d 2 0")
        factoryReset(Reset::Complete);
    else
        return std::string(kNotAccepted);
    return std::string(kSuccess);
}

void DeviceModel::factoryReset(Reset kind) {
    const DeviceValues delivery = DeviceValues::delivery();
    // Every reset restores the parameter registers.
    for (const auto& [reg, w] : delivery.registers)
        values_.registers[reg] = w;
    if (kind == Reset::Parameters)
        return;
    // The factory reset also clears the call numbers ...
    values_.alarmRecord = delivery.alarmRecord;
    values_.pcRecord = delivery.pcRecord;
    values_.busyRecords = delivery.busyRecords;
    if (kind == Reset::Factory)
        return;
    // ... and the complete one the subscription too.
    values_.ac = delivery.ac;
    values_.factoryAc = delivery.factoryAc;
    values_.park = delivery.park;
    values_.sariOn = delivery.sariOn;
    values_.sari = delivery.sari;
}

std::string DeviceModel::batteryAnswer() const {
    // Status words, then the level at positions 25 to 28 and the charge in percent at 30 and 31.
    const unsigned mv = std::min(batteryMillivolts_, 0xFFFFu);
    // Maps 3400 to 4200 mV onto 0 to 100 before clamping: 3800 mV gives 50, 4200 mV gives 100 and
    // is shown as 99, and anything under 3400 shows as 0.
    int percent = (static_cast<int>(mv) - 3400) * 100 / 800;
    percent = std::clamp(percent, 0, 99);
    char buf[48];
    std::snprintf(buf, sizeof buf, "r 0 0001 0000 0000 0000  %04X %02d", mv, percent);
    return buf;
}

std::string DeviceModel::temperatureAnswer() const {
    // The unit reports 2 x degrees - 46 as a signed byte.
    const int t = std::clamp(temperatureC_, -41, 86);
    const unsigned raw = static_cast<unsigned>(2 * t - 46) & 0xFFu;
    char buf[16];
    std::snprintf(buf, sizeof buf, "r 0 08:%02X", raw);
    return buf;
}

} // namespace devsim
