/*
 * Reads a scenario XML document and applies each element under its root as one setting, through
 * the same applySetting used for command-line options. For each element, partsOf lists the
 * attributes that are joined into the value text the setting expects. The first problem stops the
 * loop and is reported as name:line: message, with the line counted from the byte offset pugixml
 * reports; settings applied earlier stay in options. applyScenarioFile reads a whole file into
 * memory and passes its path as the name.
 */
#include "devsim/scenario_file.h"

#include "devsim/settings.h"

#include <algorithm>
#include <fstream>
#include <pugixml.hpp>
#include <sstream>

namespace devsim {

namespace {

constexpr const char* kRoot = "quillon-scenario";

// Line (from 1) of a byte offset into the document.
long lineOf(std::string_view text, std::ptrdiff_t offset) {
    if (offset < 0)
        return 1;
    const auto end =
        text.begin() + std::min<std::ptrdiff_t>(offset, static_cast<std::ptrdiff_t>(text.size()));
    return 1 + static_cast<long>(std::count(text.begin(), end, '\n'));
}

struct Parts {
    std::vector<const char*> attributes; // in the order they make up the value
    const char* joiner = "";             // between them
};

// How an element's attributes make up the setting's value text.
Parts partsOf(const std::string& name, bool isSwitch) {
    if (name == "register")
        return {{"id", "value"}, "="};
    if (name == "busy-number")
        return {{"index", "value"}, "="};
    if (name == "query-first")
        return {{"command", "count"}, "="};
    if (isSwitch)
        return {{}, ""};
    return {{"value"}, ""};
}

} // namespace

bool applyScenarioText(std::string_view xml, const std::string& name, SimOptions& options,
                       std::string& error) {
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_buffer(xml.data(), xml.size(), pugi::parse_default);
    auto fail = [&](std::ptrdiff_t offset, const std::string& problem) {
        error = name + ":" + std::to_string(lineOf(xml, offset)) + ": " + problem;
        return false;
    };
    // parsed.offset points at the place the parser gave up, so the reported line is where the XML
    // breaks.
    if (!parsed)
        return fail(parsed.offset, std::string("not well-formed XML: ") + parsed.description());
    const pugi::xml_node root = doc.document_element();
    if (std::string(root.name()) != kRoot)
        return fail(root.offset_debug(),
                    std::string("the root element must be <") + kRoot + ">, not <" + root.name() + ">");
    // The root may carry no attributes; the first one found is named in the message.
    if (const pugi::xml_attribute a = root.first_attribute())
        return fail(root.offset_debug(),
                    std::string("<") + kRoot + "> takes no attribute \"" + a.name() + "\"");

    for (const pugi::xml_node node : root.children()) {
        if (node.type() == pugi::node_comment)
            continue;
        // Text, CDATA and other non-element nodes are allowed only when blank; the offset is moved
        // to the first non-blank character so the line points at the stray text.
        if (node.type() != pugi::node_element) {
            const std::string text = node.value();
            const std::size_t first = text.find_first_not_of(" \t\r\n");
            if (first == std::string::npos)
                continue;
            const std::size_t last = text.find_last_not_of(" \t\r\n");
            return fail(node.offset_debug() + static_cast<std::ptrdiff_t>(first),
                        "text \"" + text.substr(first, last - first + 1) + "\" outside of any setting");
        }
        const std::string element = node.name();
        const SettingInfo* info = findSetting(element);
        if (info == nullptr)
            return fail(node.offset_debug(), "unknown setting <" + element + ">");
        if (node.first_child())
            return fail(node.offset_debug(),
                        "<" + element + "> takes its value in attributes, not in content");
        const Parts parts = partsOf(element, info->argument.empty());
        // Unknown attributes are checked before missing ones, so a misspelled attribute is
        // reported by its own name.
        for (const pugi::xml_attribute a : node.attributes()) {
            const bool known = std::any_of(parts.attributes.begin(), parts.attributes.end(),
                                           [&](const char* n) { return std::string(a.name()) == n; });
            if (!known)
                return fail(node.offset_debug(), "<" + element + "> has no attribute \"" + a.name() + "\"");
        }
        std::string value;
        for (std::size_t i = 0; i < parts.attributes.size(); ++i) {
            const pugi::xml_attribute a = node.attribute(parts.attributes[i]);
            if (!a)
                return fail(node.offset_debug(),
                            "<" + element + "> needs the attribute \"" + parts.attributes[i] + "\"");
            // Attributes are joined in the order partsOf lists them, not the order they appear in
            // the element.
            if (i > 0)
                value += parts.joiner;
            value += a.value();
        }
        std::string problem;
        // A message beginning with --busy-number is rewritten to begin with <busy-number>, the
        // rest unchanged; other messages pass through as they are.
        if (!applySetting(options, element, value, problem)) {
            // The messages name the command-line form; in a file the element is meant.
            if (problem.rfind("--" + element, 0) == 0)
                problem = "<" + element + ">" + problem.substr(element.size() + 2);
            return fail(node.offset_debug(), problem);
        }
    }
    return true;
}

bool applyScenarioFile(const std::string& path, SimOptions& options, std::string& error) {
    // Binary mode passes the bytes to the parser unchanged, so the offsets it reports match the
    // text lineOf counts.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot be read";
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return applyScenarioText(text.str(), path, options, error);
}

} // namespace devsim
