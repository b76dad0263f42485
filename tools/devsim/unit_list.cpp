/*
 * Builds the list of simulated units, either from a text list with one unit per line or by
 * counting up serial numbers. splitUnitLine splits each list line into words, and applyUnitWord
 * hands each word, NAME or NAME=VALUE, to applySetting, or for scenario=FILE to applyScenarioFile,
 * all on a fresh copy of the base options. readUnitList refuses two units with the same IPEI text
 * from ipeiText and hands the units over only once the whole list has passed.
 */
#include "devsim/unit_list.h"

#include "devsim/scenario_file.h"
#include "devsim/settings.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace devsim {

namespace {

// A list this large is no list of units (and reading on would only cost memory).
constexpr std::uintmax_t kMaxListBytes = 1 << 20;

std::string ipeiText(const SimOptions& o) {
    char buf[16];
    // EMC and PSN are masked to 20 bits and printed as five upper-case hex digits each: emc 0x123
    // and psn 0x12345 give "0012312345".
    std::snprintf(buf, sizeof buf, "%05X%05X", o.emc & 0xFFFFFu, o.psn & 0xFFFFFu);
    return buf;
}

// Splits a line into its words: blanks and tabs separate them, double quotes keep blanks inside a
// word (the quotes themselves are dropped), "#" outside quotes ends the line.
bool splitUnitLine(std::string_view line, std::vector<std::string>& words, std::string& error) {
    words.clear();
    std::string word;
    bool inWord = false, quoted = false;
    for (char c : line) {
        if (quoted) {
            if (c == '"')
                quoted = false;
            else
                word += c;
        } else if (c == '"') {
            // A quote also starts a word, so "" alone yields an empty word and a"b c"d yields "ab
            // cd".
            quoted = inWord = true;
        } else if (c == '#') {
            // A "#" inside quotes is kept as text.
            break;
        } else if (c == ' ' || c == '\t' || c == '\r') {
            if (inWord)
                words.push_back(std::move(word));
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (quoted) {
        error = "a double quote is not closed";
        return false;
    }
    if (inWord)
        words.push_back(std::move(word));
    return true;
}

bool applyUnitWord(const std::string& word, const std::string& folder, SimOptions& unit, std::string& error) {
    // Split at the first "=", so the value keeps any later ones: query-first="c 67 33=2" gives
    // value c 67 33=2, which applySetting splits at its last "=".
    const std::size_t eq = word.find('=');
    const std::string name = word.substr(0, eq);
    const bool hasValue = eq != std::string::npos;
    const std::string value = hasValue ? word.substr(eq + 1) : std::string();
    if (name == "scenario") {
        if (value.empty()) {
            error = "scenario needs a file, e.g. scenario=trivane-unit.xml";
            return false;
        }
        const std::filesystem::path path(value);
        // A relative scenario path is taken from the list's folder, not the working directory; the
        // scenario applies at its place among the words, so words after it override it.
        const std::string resolved =
            path.is_absolute() ? value : (std::filesystem::path(folder) / path).string();
        return applyScenarioFile(resolved, unit, error);
    }
    const SettingInfo* info = findSetting(name);
    if (info == nullptr) {
        error = "unknown setting \"" + name + "\"" +
                (name.rfind("--", 0) == 0 ? " (write the names without \"--\")" : "");
        return false;
    }
    // "ac=" counts as a value, an empty one, which ac accepts.
    if (info->argument.empty() && hasValue) {
        error = name + " is a switch and takes no value";
        return false;
    }
    if (!info->argument.empty() && !hasValue) {
        error = name + " needs a value: " + name + "=" + info->argument;
        return false;
    }
    if (!applySetting(unit, name, value, error)) {
        // The messages name the command-line form; in a list the bare name is meant.
        if (error.rfind("--" + name, 0) == 0)
            error.erase(0, 2);
        return false;
    }
    return true;
}

} // namespace

bool readUnitList(std::string_view text, const std::string& name, const std::string& folder,
                  const SimOptions& base, std::vector<SimOptions>& units, std::string& error) {
    std::vector<SimOptions> read;
    std::map<std::string, long> lineOfIpei;
    std::vector<std::string> words;
    long lineNumber = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        // A last line without '\n' is still read; a final '\n' ends the loop without an extra
        // empty line.
        const std::size_t end = std::min(text.find('\n', pos), text.size());
        const std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        // Blank and comment lines are counted too, so error line numbers match the file.
        ++lineNumber;
        auto fail = [&](const std::string& problem) {
            error = name + ":" + std::to_string(lineNumber) + ": " + problem;
            return false;
        };
        std::string problem;
        if (line.find('\0') != std::string_view::npos)
            return fail("a NUL byte: this is no unit list");
        if (!splitUnitLine(line, words, problem))
            return fail(problem);
        if (words.empty())
            continue;
        // Checked only when another non-empty line arrives, so exactly kMaxUnits units are
        // allowed.
        if (read.size() == kMaxUnits)
            return fail("more than " + std::to_string(kMaxUnits) + " units");
        // Each line starts from base, so settings never carry over from one line to the next.
        SimOptions unit = base;
        for (const std::string& word : words)
            if (!applyUnitWord(word, folder, unit, problem))
                return fail(problem);
        const std::string ipei = ipeiText(unit);
        // The map keeps the first line of each IPEI: two lines with the same emc and psn=00001
        // fail at the second, naming the first.
        if (const auto [it, added] = lineOfIpei.emplace(ipei, lineNumber); !added)
            return fail("the serial number " + ipei + " is already the unit's of line " +
                        std::to_string(it->second) + " (give each unit its own psn)");
        read.push_back(std::move(unit));
    }
    if (read.empty()) {
        error = name + ": lists no unit (one unit per line, e.g. \"psn=00001\")";
        return false;
    }
    // units is replaced only on success; on any error it keeps its old content.
    units = std::move(read);
    return true;
}

bool readUnitListFile(const std::string& path, const SimOptions& base, std::vector<SimOptions>& units,
                      std::string& error) {
    std::error_code ec;
    // The error_code form keeps a missing path from throwing; the open below then reports it.
    if (std::filesystem::is_directory(path, ec)) {
        error = path + ": is a folder, not a unit list";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot be read";
        return false;
    }
    std::string text;
    char buf[8192];
    // read fails on the last partial chunk but gcount still holds its bytes, so they are appended
    // and the next round stops with gcount 0; reading stops as soon as more than 1 MiB is held.
    while (in.read(buf, sizeof buf) || in.gcount() > 0) {
        text.append(buf, static_cast<std::size_t>(in.gcount()));
        if (text.size() > kMaxListBytes) {
            error = path + ": larger than 1 MiB; this is no unit list";
            return false;
        }
    }
    // A bare file name has an empty parent path, so "." is used instead.
    const std::string folder = std::filesystem::path(path).parent_path().string();
    return readUnitList(text, path, folder.empty() ? "." : folder, base, units, error);
}

bool countedUnits(const SimOptions& base, long long count, std::vector<SimOptions>& units,
                  std::string& error) {
    if (count < 1 || count > static_cast<long long>(kMaxUnits)) {
        error = "--unit-count: from 1 to " + std::to_string(kMaxUnits) + " units";
        return false;
    }
    // The last PSN is base.psn + count - 1: psn FFFFE with count 3 reaches 100000 and fails.
    if (base.psn + static_cast<unsigned long long>(count - 1) > 0xFFFFF) {
        // substr(5) takes the PSN's five hex digits from the IPEI text.
        error = "--unit-count: counting up from PSN " + ipeiText(base).substr(5) + ", " +
                std::to_string(count) + " units pass the largest PSN FFFFF";
        return false;
    }
    // units is cleared only after both checks pass; the copies keep base's emc, so their IPEIs
    // differ in the PSN alone.
    units.clear();
    for (long long k = 0; k < count; ++k) {
        units.push_back(base);
        units.back().psn = base.psn + static_cast<std::uint32_t>(k);
    }
    return true;
}

} // namespace devsim
