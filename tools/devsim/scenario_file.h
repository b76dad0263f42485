// Scenario files: XML documents whose elements are the simulator's settings.
//
//   <quillon-scenario>
//     <firmware value="F4.02.11"/>
//     <register id="33" value="1a03,0251"/>
//     <busy-number index="1" value="0815"/>
//     <query-first command="c 67 33" count="2"/>
//     <lacks value="shock"/>
//     <silent/>
//   </quillon-scenario>
//
// Every setting of the command line is an element of the same name; its value is the attribute
// "value". Three settings take their parts as attributes instead: register (id, value), busy-number
// (index, value) and query-first (command, count). Switches have no attributes.
#pragma once

#include "devsim/quillon_sim.h"

#include <string>
#include <string_view>

namespace devsim {

// Applies a scenario document to `options`. On failure `error` reads "NAME:LINE: problem".
bool applyScenarioText(std::string_view xml, const std::string& name, SimOptions& options,
                       std::string& error);
// Reads and applies a scenario file.
bool applyScenarioFile(const std::string& path, SimOptions& options, std::string& error);

} // namespace devsim
