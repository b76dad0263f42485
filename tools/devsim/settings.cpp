/*
 * Turns one named setting and its text value into changes on SimOptions, checking each value's
 * syntax and range before anything is stored. applySetting looks the name up in the static table
 * from settingTable, then dispatches on the name to small parsers: parseNumber for decimal or
 * hexadecimal text, inRange for bounds with a uniform "--NAME:" message, keyValue for "KEY=VALUE"
 * parts, dialNumber for call numbers and unescapeBytes for the noise bytes. Settings are applied
 * one at a time to the same SimOptions, so a later setting of the same name overwrites its earlier
 * value, while lacks, refuse-write, alter-write and query-first append to lists instead.
 */
#include "devsim/settings.h"

#include <algorithm>
#include <cctype>
#include <optional>

namespace devsim {

namespace {

// Accepts at most 12 characters, so even twelve hexadecimal F's (2^48 - 1) or twelve nines stay
// far inside long long and the loop needs no overflow check.
std::optional<long long> parseNumber(std::string_view text, int base) {
    if (text.empty() || text.size() > 12)
        return std::nullopt;
    bool negative = false;
    // A minus sign is taken only in base 10; in hexadecimal it fails below as a non-digit, and a
    // lone "-" is refused.
    if (text[0] == '-' && base == 10) {
        negative = true;
        text.remove_prefix(1);
        if (text.empty())
            return std::nullopt;
    }
    long long value = 0;
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        int digit;
        // Letters a to f map to 10 to 15 regardless of case; the check against base then refuses
        // them in decimal, e.g. "1a" in base 10.
        if (std::isdigit(c))
            digit = c - '0';
        else if (std::isxdigit(c))
            digit = std::tolower(c) - 'a' + 10;
        else
            return std::nullopt;
        if (digit >= base)
            return std::nullopt;
        // Example: "1A" in base 16 gives 0*16+1 = 1, then 1*16+10 = 26.
        value = value * base + digit;
    }
    return negative ? -value : value;
}

bool inRange(std::string_view name, std::string_view text, int base, long long min, long long max,
             long long& out, std::string& error) {
    const auto v = parseNumber(text, base);
    // A parse failure and an out-of-range value share one message naming the option with "--", the
    // text as given and the bounds; e.g. battery "70000" fails because it exceeds 65535.
    if (!v || *v < min || *v > max) {
        error = "--" + std::string(name) + ": \"" + std::string(text) + "\" is not " +
                (base == 16 ? "a hexadecimal" : "a decimal") + " number from " + (base == 16 ? "0x" : "") +
                std::to_string(min) + " to " + std::to_string(max);
        return false;
    }
    // out is written only on success, so a caller's old value survives a false result.
    out = *v;
    return true;
}

bool dialNumber(std::string_view name, std::string_view text, std::string& error) {
    // An empty number passes both checks.
    if (text.size() > 30) {
        error = "--" + std::string(name) + ": a call number has at most 30 characters";
        return false;
    }
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c)) && c != '*' && c != '#') {
            error = "--" + std::string(name) + ": \"" + std::string(text) +
                    "\" may hold only the digits 0 to 9, * and #";
            return false;
        }
    return true;
}

// "KEY=VALUE" split at the last "=".
bool keyValue(std::string_view name, std::string_view text, std::string_view& key, std::string_view& value,
              std::string& error) {
    // Splitting at the last "=" lets the key hold "=" but not the value: "c 67 33=2" gives key "c
    // 67 33" and value "2". Either part may be empty; the callers check that.
    const std::size_t eq = text.rfind('=');
    if (eq == std::string_view::npos) {
        error = "--" + std::string(name) + ": expected KEY=VALUE, got \"" + std::string(text) + "\"";
        return false;
    }
    key = text.substr(0, eq);
    value = text.substr(eq + 1);
    return true;
}

bool positiveCount(std::string_view name, std::string_view text, int& out, std::string& error) {
    long long v = 0;
    // Accepts 0 to 1000000 in decimal; 0 passes, so a caller that needs a count from 1 checks that
    // itself, as unplug-at does.
    if (!inRange(name, text, 10, 0, 1000000, v, error))
        return false;
    out = static_cast<int>(v);
    return true;
}

} // namespace

const std::vector<SettingInfo>& settingTable() {
    // Built once on first call as a function-local static and returned by reference, so the
    // pointers findSetting hands out stay valid for the rest of the program. An entry with an
    // empty argument is a switch.
    static const std::vector<SettingInfo> table = {
        {"emc", "HEX", "equipment manufacturer code of the IPEI, up to 5 hexadecimal digits (default 00123)"},
        {"psn", "HEX", "portable serial number of the IPEI, up to 5 hexadecimal digits (default 12345)"},
        {"firmware", "TEXT", "firmware version text answered to \"c 1b\" (default F6.04.17)"},
        {"feature-package", "HEX", "feature package, 4 hexadecimal digits (default F0FF)"},
        {"battery", "MV", "battery level in millivolts, 0 to 65535 (default 4100)"},
        {"temperature", "DEGREES", "temperature in degrees Celsius, -41 to 86 (default 24)"},
        {"register", "REG=WORD,WORD",
         "start value of a parameter register, e.g. 33=1a03,0251 (registers 0 27 28 29 2a 2b 2c 33 35 38 39 "
         "3a 43)"},
        {"ac", "DIGITS", "authentication code, up to 8 decimal digits (empty: none)"},
        {"factory-ac", "DIGITS", "factory authentication code, up to 8 decimal digits"},
        {"park", "HEX", "PARK of the base station the unit is subscribed to (default 00001234)"},
        {"no-park", "", "the unit is not subscribed: the PARK read answers \"r 0\" alone"},
        {"sari", "HEX|off",
         "SARI value as carried by \"c 127\" (up to 8 hexadecimal digits), or off (default)"},
        {"alarm-number", "NUMBER", "alarm number: digits, * and #"},
        {"alarm-flag", "c|d", "flag in front of the alarm number (default d)"},
        {"pc-number", "NUMBER", "PC number: digits, * and #"},
        {"busy-number", "K=NUMBER", "busy number K (0 to 3): digits, * and #"},
        {"lacks", "GROUP",
         "a group the unit lacks, answered \"r 1\": shock, phrase, ring, temperature, or a register number "
         "in "
         "hexadecimal; may be repeated"},
        {"refuse-write", "REG", "writes of this register (hexadecimal) are refused (\"r 1\"), reads answered "
                                "as usual; may be repeated"},
        {"alter-write", "REG",
         "writes of this register (hexadecimal) are confirmed as sent but stored with the lowest bit of the "
         "first word flipped; may be repeated"},
        {"silent", "", "the unit never answers"},
        {"ignore-wakeups", "N", "the first N connect commands (wake-up, c 9, c 3, C 4) get no answer"},
        {"query-first", "COMMAND=N",
         "the first N commands starting with COMMAND (e.g. \"c 67 33=2\") are answered \"= ?\"; may be "
         "repeated"},
        {"r6-after", "N",
         "the Nth command (counting from 1, connect commands included) gets \"r6\" CR LF instead"},
        {"silent-after-reset", "N",
         "the unit restarts after a restart or factory reset: the next N commands get no answer"},
        {"unplug-at", "COMMAND[=N]",
         "the adapter cable is pulled out at the Nth (default first) command starting with COMMAND: "
         "it and all later ones go unanswered until a unit is plugged in again"},
        {"delay", "MS", "every answer leaves MS milliseconds after its command"},
        {"noise", "BYTES", "bytes sent after every answer; escapes \\r \\n \\t \\\\ \\xNN (e.g. \"\\r\\n\")"},
        {"overlong-after", "N", "the Nth command gets a line without CR LF instead of its answer"},
        {"overlong-length", "N", "length of that line (default 250)"},
    };
    return table;
}

const SettingInfo* findSetting(std::string_view name) {
    // Linear search by exact, case-sensitive name.
    for (const SettingInfo& s : settingTable())
        if (s.name == name)
            return &s;
    return nullptr;
}

bool unescapeBytes(std::string_view text, std::string& bytes, std::string& error) {
    // The output is cleared first; on an error it keeps the bytes decoded before the broken
    // escape.
    bytes.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            bytes += text[i];
            continue;
        }
        // Advancing i consumes the backslash, so the switch reads the character after it.
        if (++i >= text.size()) {
            error = "a backslash ends the text";
            return false;
        }
        switch (text[i]) {
        case 'r':
            bytes += '\r';
            break;
        case 'n':
            bytes += '\n';
            break;
        case 't':
            bytes += '\t';
            break;
        case '\\':
            bytes += '\\';
            break;
        case 'x': {
            // i points at the x, so two digits need positions i+1 and i+2: "\x0d" yields byte 13,
            // and i moves onto the second digit, which the loop's ++i then passes.
            const auto v = i + 2 < text.size() ? parseNumber(text.substr(i + 1, 2), 16) : std::nullopt;
            if (!v) {
                error = "\\x needs two hexadecimal digits";
                return false;
            }
            bytes += static_cast<char>(*v);
            i += 2;
            break;
        }
        // Any other escaped character is an error rather than being kept as it is.
        default:
            error = std::string("unknown escape \\") + text[i];
            return false;
        }
    }
    return true;
}

bool applySetting(SimOptions& o, std::string_view name, std::string_view value, std::string& error) {
    // The name is checked against the table before any branch, so an unknown name fails without
    // touching the options.
    const SettingInfo* info = findSetting(name);
    if (info == nullptr) {
        error = "unknown option --" + std::string(name);
        return false;
    }
    long long n = 0;
    DeviceValues& v = o.values;
    // emc and psn share the range 0 to 0xFFFFF, five hexadecimal digits each.
    if (name == "emc" || name == "psn") {
        if (!inRange(name, value, 16, 0, 0xFFFFF, n, error))
            return false;
        (name == "emc" ? o.emc : o.psn) = static_cast<std::uint32_t>(n);
    } else if (name == "firmware") {
        o.firmware = std::string(value);
    } else if (name == "feature-package") {
        if (!inRange(name, value, 16, 0, 0xFFFF, n, error))
            return false;
        o.featurePackage = static_cast<std::uint16_t>(n);
    } else if (name == "battery") {
        if (!inRange(name, value, 10, 0, 0xFFFF, n, error))
            return false;
        o.batteryMillivolts = static_cast<unsigned>(n);
    } else if (name == "temperature") {
        if (!inRange(name, value, 10, -41, 86, n, error))
            return false;
        o.temperatureC = static_cast<int>(n);
    } else if (name == "register") {
        std::string_view reg, words;
        // The register number is hexadecimal up to 0xFFF and must be a key of
        // DeviceValues::delivery().registers, so only registers the delivered unit has can be
        // preset.
        if (!keyValue(name, value, reg, words, error) || !inRange(name, reg, 16, 0, 0xFFF, n, error))
            return false;
        const int r = static_cast<int>(n);
        // Register 0x34 is refused even when present, with a hint to use --ac.
        if (r == 0x34 || !DeviceValues::delivery().registers.contains(r)) {
            error = "--register: the unit has no register " + std::string(reg) +
                    (r == 0x34 ? " of that kind (use --ac)" : "");
            return false;
        }
        // The two words are split at the first comma or blank: "1a03,0251" gives 0x1a03 and
        // 0x0251; with no separator the value is refused.
        const std::size_t sep = words.find_first_of(", ");
        long long first = 0, second = 0;
        if (sep == std::string_view::npos) {
            error = "--register: expected two words, e.g. 33=1a03,0251";
            return false;
        }
        if (!inRange(name, words.substr(0, sep), 16, 0, 0xFFFF, first, error) ||
            !inRange(name, words.substr(sep + 1), 16, 0, 0xFFFF, second, error))
            return false;
        // Stored only after both words passed, so a bad word leaves the register as it was.
        v.registers[r] = {static_cast<std::uint16_t>(first), static_cast<std::uint16_t>(second)};
    } else if (name == "ac" || name == "factory-ac") {
        // Only decimal digits, at most 8; an empty value passes.
        if (value.size() > 8 || !std::all_of(value.begin(), value.end(), [](char c) {
                return std::isdigit(static_cast<unsigned char>(c)) != 0;
            })) {
            error = "--" + std::string(name) + ": up to 8 decimal digits";
            return false;
        }
        (name == "ac" ? v.ac : v.factoryAc) = acRecord(value);
    } else if (name == "park") {
        // The PARK is kept as the hexadecimal text given, 1 to 32 characters, with its case
        // unchanged.
        if (value.empty() || value.size() > 32 || !std::all_of(value.begin(), value.end(), [](char c) {
                return std::isxdigit(static_cast<unsigned char>(c)) != 0;
            })) {
            error = "--park: 1 to 32 hexadecimal characters";
            return false;
        }
        v.park = std::string(value);
    } else if (name == "no-park") {
        // Whichever of park and no-park comes last decides whether a PARK is set.
        v.park.clear();
    } else if (name == "sari") {
        // "off" switches SARI off but leaves the stored sari number; any other value must be
        // hexadecimal up to 0xFFFFFFFF and switches it on.
        if (value == "off") {
            v.sariOn = false;
        } else {
            if (!inRange(name, value, 16, 0, 0xFFFFFFFFLL, n, error))
                return false;
            v.sariOn = true;
            v.sari = static_cast<std::uint32_t>(n);
        }
    } else if (name == "alarm-number") {
        if (!dialNumber(name, value, error))
            return false;
        // The record's first character is its flag: an existing one is kept, so an earlier
        // alarm-flag survives; without a record the flag is 'd'.
        v.alarmRecord = dialRecord(v.alarmRecord.empty() ? 'd' : v.alarmRecord[0], value);
    } else if (name == "alarm-flag") {
        if (value != "c" && value != "d" && value != "C" && value != "D") {
            error = "--alarm-flag: c or d";
            return false;
        }
        // A record not 32 bytes long is first rebuilt with flag d and no number, so index 0 exists
        // before the flag is written; otherwise only the flag changes and the number stays.
        if (v.alarmRecord.size() != 32)
            v.alarmRecord = dialRecord('d', "");
        // Upper-case C and D are accepted and stored in lower case.
        v.alarmRecord[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(value[0])));
    } else if (name == "pc-number") {
        if (!dialNumber(name, value, error))
            return false;
        // The PC record is built with flag character 0, not a letter.
        v.pcRecord = dialRecord(0, value);
    } else if (name == "busy-number") {
        std::string_view k, number;
        // "2=0815" splits at the last "=" into K 2 and number 0815; K is decimal from 0 to 3.
        if (!keyValue(name, value, k, number, error) || !inRange(name, k, 10, 0, 3, n, error) ||
            !dialNumber(name, number, error))
            return false;
        // K also becomes the record's flag character: K 2 gives '2'.
        v.busyRecords[static_cast<std::size_t>(n)] = dialRecord(static_cast<char>('0' + n), number);
    } else if (name == "lacks") {
        // Named groups are matched first; anything else must be a hexadecimal register up to
        // 0xFFF, appended on each repeat, duplicates included.
        if (value == "shock")
            o.lacksShockSensor = true;
        else if (value == "phrase")
            o.lacksSpeechPhrase = true;
        else if (value == "ring")
            o.lacksRing = true;
        else if (value == "temperature")
            o.lacksTemperature = true;
        else if (const auto reg = parseNumber(value, 16); reg && *reg <= 0xFFF)
            o.lacksRegisters.push_back(static_cast<int>(*reg));
        else {
            error = "--lacks: \"" + std::string(value) +
                    "\" is none of shock, phrase, ring, temperature or a register number";
            return false;
        }
    } else if (name == "refuse-write") {
        // Unlike register, refuse-write and alter-write do not check that the unit has the
        // register; any hexadecimal number up to 0xFFF is appended.
        const auto reg = parseNumber(value, 16);
        if (!reg || *reg > 0xFFF) {
            error = "--refuse-write: \"" + std::string(value) + "\" is no register number in hexadecimal";
            return false;
        }
        o.refusesWriteRegisters.push_back(static_cast<int>(*reg));
    } else if (name == "alter-write") {
        const auto reg = parseNumber(value, 16);
        if (!reg || *reg > 0xFFF) {
            error = "--alter-write: \"" + std::string(value) + "\" is no register number in hexadecimal";
            return false;
        }
        o.altersWriteRegisters.push_back(static_cast<int>(*reg));
    } else if (name == "silent") {
        o.silent = true;
    } else if (name == "ignore-wakeups") {
        // Count settings return positiveCount's result directly; it writes the field only on
        // success.
        return positiveCount(name, value, o.ignoreWakeups, error);
    } else if (name == "query-first") {
        std::string_view command, count;
        int c = 0;
        if (!keyValue(name, value, command, count, error) || !positiveCount(name, count, c, error))
            return false;
        // A command made only of blanks and tabs counts as empty.
        if (command.find_first_not_of(" \t") == std::string_view::npos) {
            error = "--query-first: the command is empty";
            return false;
        }
        // Example: "c 67 33=2" appends command "c 67 33" with count 2.
        o.queryRepeats.push_back({std::string(command), c});
    } else if (name == "r6-after") {
        return positiveCount(name, value, o.r6AfterCommand, error);
    } else if (name == "silent-after-reset") {
        return positiveCount(name, value, o.silentAfterReset, error);
    } else if (name == "unplug-at") {
        // Without "=" the whole value is the command and the count is 1; with one, the split is at
        // the last "=".
        std::string_view command = value, count = "1";
        if (value.find('=') != std::string_view::npos && !keyValue(name, value, command, count, error))
            return false;
        int c = 0;
        if (!positiveCount(name, count, c, error))
            return false;
        // A count of 0 passes positiveCount and is refused here. A later unplug-at replaces the
        // earlier one, since unplugAt holds a single entry.
        if (c == 0 || command.find_first_not_of(" \t") == std::string_view::npos) {
            error = "--unplug-at: needs a command and a count from 1, e.g. \"c 66 33=1\"";
            return false;
        }
        o.unplugAt = {std::string(command), c};
    } else if (name == "delay") {
        // The delay ranges from 0 to 60000 milliseconds.
        if (!inRange(name, value, 10, 0, 60000, n, error))
            return false;
        o.answerDelayMs = static_cast<int>(n);
    } else if (name == "noise") {
        std::string bytes;
        // The unescape message gets the option prefixed, e.g. "--noise: a backslash ends the
        // text"; o.noise is replaced, not extended.
        if (!unescapeBytes(value, bytes, error)) {
            error = "--noise: " + error;
            return false;
        }
        o.noise = bytes;
    } else if (name == "overlong-after") {
        return positiveCount(name, value, o.overlongAfterCommand, error);
    } else if (name == "overlong-length") {
        // The length must be from 201 to 65536.
        if (!inRange(name, value, 10, 201, 65536, n, error))
            return false;
        o.overlongLength = static_cast<int>(n);
    }
    return true;
}

} // namespace devsim
