// Unit lists: the units a production run swaps on the adapter, one unit per line.
//
//   # serial numbers and what sets each unit apart; everything else comes from the command line
//   psn=00001
//   psn=00002 firmware=F4.02.11 lacks=phrase
//   psn=00003 scenario=trivane-unit.xml          # a scenario file, relative to this list
//   psn=00004 query-first="c 67 33=2" unplug-at="c 66 33"
//
// A line holds the unit's settings as NAME=VALUE words (a switch is its NAME alone); the names are
// the simulator's setting names, plus "scenario" for a scenario file. Double quotes keep blanks in
// a value; "#" starts a comment; blank lines are skipped. Each unit starts from the base settings
// and its line applies on top, in order. No two units may share a serial number (EMC and PSN).
#pragma once

#include "devsim/quillon_sim.h"

#include <string>
#include <string_view>
#include <vector>

namespace devsim {

// Reads a unit list. Relative scenario paths are taken from `folder`. On failure `error` reads
// "NAME:LINE: problem" (or "NAME: problem" for the list as a whole) and `units` is unchanged.
bool readUnitList(std::string_view text, const std::string& name, const std::string& folder,
                  const SimOptions& base, std::vector<SimOptions>& units, std::string& error);
bool readUnitListFile(const std::string& path, const SimOptions& base, std::vector<SimOptions>& units,
                      std::string& error);

// `count` units made of `base` whose PSNs count up from the base's PSN.
bool countedUnits(const SimOptions& base, long long count, std::vector<SimOptions>& units,
                  std::string& error);

// Most units a list or a count may give.
constexpr std::size_t kMaxUnits = 10000;

} // namespace devsim
