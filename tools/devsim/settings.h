// Named simulator settings: one table shared by the command line ("--name value") and the scenario
// file (<name value="..."/>), so both accept the same names and value syntax.
#pragma once

#include "devsim/quillon_sim.h"

#include <string>
#include <string_view>
#include <vector>

namespace devsim {

struct SettingInfo {
    std::string name;     // without the leading "--"
    std::string argument; // the value's syntax; empty for a switch
    std::string help;
};

// Every setting with its value syntax and its help text.
const std::vector<SettingInfo>& settingTable();
// Finds a setting by name; nullptr when unknown.
const SettingInfo* findSetting(std::string_view name);

// Applies one setting. Switches take an empty value. False with a message for an unknown name or
// a value that does not fit.
bool applySetting(SimOptions& options, std::string_view name, std::string_view value, std::string& error);

// C-style escapes for the noise bytes: \r \n \t \\ \xNN; false for a broken escape.
bool unescapeBytes(std::string_view text, std::string& bytes, std::string& error);

} // namespace devsim
