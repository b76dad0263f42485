/*
 * Builds and reads the configuration document from one static table of 52 element rows.
 * buildDocument walks the table in row order and writes each row the view allows as an escaped
 * value attribute. parseDocument decodes the bytes and parses them with pugixml. It refuses a
 * damaged document, a duplicate attribute, content beside the root or a wrong root, and only then
 * fills the values by row. readDocumentFile checks the path's kind and size before and after
 * opening, then hands the bytes to parseDocument, and loadSteps turns each row's loadStep into a
 * slot of the loading order, with three action slots added.
 */
#include "config/ConfigDocument.h"

#include "config/DocumentText.h"
#include "vartype/StrToInt.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string_view>
#include <vector>

namespace config {

namespace {

// XML forbids an element to carry the same attribute twice; the parser takes
// such a document without a word (and a reader would pick one of the two
// values), so the tree is checked after parsing. Names are compared exactly,
// as XML does: "value" and "VALUE" are two attributes.
class DuplicateAttributeFinder : public pugi::xml_tree_walker {
public:
    // Called by traverse for each node below the document, and every non-element node passes. The
    // attribute names are sorted so that equal names sit side by side: for attributes b, a, b the
    // sorted list a, b, b gives adjacent_find a hit.
    bool for_each(pugi::xml_node& node) override {
        if (node.type() != pugi::node_element)
            return true;
        // The vector is kept across elements and only cleared, and its views point into the tree's
        // own name strings, so its entries are valid only while the walked document lives.
        names_.clear();
        for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute())
            names_.emplace_back(a.name());
        std::sort(names_.begin(), names_.end());
        found = std::adjacent_find(names_.begin(), names_.end()) != names_.end();
        // Returning false ends traverse, so found is never reset to false once an element has set
        // it.
        return !found; // the walk stops at the first
    }
    // Read by hasDuplicateAttribute after the walk; true means some element carries one name
    // twice.
    bool found = false;

private:
    std::vector<std::string_view> names_;
};

bool hasDuplicateAttribute(pugi::xml_document& doc) {
    // A fresh finder per document, so found starts false and the name list starts empty.
    DuplicateAttributeFinder finder;
    // traverse calls for_each for each descendant of the document in document order, until
    // for_each returns false.
    doc.traverse(finder);
    return finder.found;
}

using F = ValueForm;
// Short names that keep each table row on one line: A and FULL for Written, T and C for the
// template column. Rows are in written order, not loading order, and each row's loadStep must be
// distinct and within 1..54 without 17 and 36, since makeLoadSteps places every row by it.
constexpr Written A = Written::Always;
constexpr Written FULL = Written::FullViewOnly;
constexpr bool T = true;  // template carries it
constexpr bool C = false; // configuration only (identity of the unit)

// clang-format off
const std::array<ConfigElement, kElementCount> kTable{{
    // element             Lumo-view control        full-view control        form     written tmpl step Lumo write button        full write button
    {"serialnumber",       "EditSerialNumberLumo",  "EditSerialNumber",      F::Text,  A,    C,  1,  nullptr,                 nullptr},
    {"firmware",           "EditFirmwareLumo",      "EditFirmware",          F::Text,  A,    C,  2,  nullptr,                 nullptr},
    {"feature_package",    "EditFeaturePack",       "EditFeaturePack",       F::Text,  A,    C,  3,  nullptr,                 nullptr},
    {"pre_alarm",          "EditPreAlarm",          "EditPreAlarm",          F::Text,  A,    T,  4,  "ButtonShocksBronda_W",  "ButtonShocksBronda_W"},
    {"spkr_gain",          "EditNiveau",            "EditNiveau",            F::Text,  A,    T,  5,  "ButtonLsVol_W",         "ButtonLsVol_W"},
    {"beep_volume",        "EditBeep",              "EditBeep",              F::Text,  A,    T,  6,  "ButtonLsVol_W",         "ButtonLsVol_W"},
    {"mic_gain",           "EditMic",               "EditMic",               F::Text,  A,    T,  8,  "ButtonLsVol_W",         "ButtonLsVol_W"},
    {"mic_autogain",       "CheckBoxMic",           "CheckBoxMic",           F::Flag,  A,    T,  7,  "ButtonLsVol_W",         "ButtonLsVol_W"},
    {"dtmf_protocol",      "CheckBoxTVProtokoll",   "CheckBoxTVProtokoll",   F::Flag,  A,    T,  11, "ButtonTV_W",            "ButtonTV_W"},
    {"BS_quantity",        "EditTV_BS_Anzahl",      "EditTV_BS_Anzahl",      F::Text,  A,    T,  12, "ButtonTV_W",            "ButtonTV_W"},
    {"BS_width",           "EditTV_BS_Laenge",      "EditTV_BS_Laenge",      F::Text,  A,    T,  13, "ButtonTV_W",            "ButtonTV_W"},
    {"dtmf_pulse",         "EditTV_DTMF_On",        "EditTV_DTMF_On",        F::Text,  A,    T,  14, "ButtonTV_W",            "ButtonTV_W"},
    {"dtmf_pause",         "EditTV_DTMF_Off",       "EditTV_DTMF_Off",       F::Text,  A,    T,  15, "ButtonTV_W",            "ButtonTV_W"},
    {"dtmf_volume",        "EditTV_DTMF_Vol",       "EditTV_DTMF_Vol",       F::Text,  A,    T,  16, "ButtonTV_W",            "ButtonTV_W"},
    {"ring_type",          "ComboBoxRingType",      "ComboBoxRingType",      F::Index, A,    T,  9,  "ButtonGroupRing_W",     "ButtonGroupRing_W"},
    {"group_ring",         "CheckBoxGroupRing",     "CheckBoxGroupRing",     F::Flag,  A,    T,  10, "ButtonGroupRing_W",     "ButtonGroupRing_W"},
    {"phrase",             "EditPhrase",            "EditPhrase",            F::Text,  A,    T,  18, "ButtonPhrase_W",        "ButtonPhrase_W"},
    {"pin",                "EditPin",               "EditPin",               F::Text,  A,    T,  19, "ButtonPin_W",           "ButtonPin_W"},
    {"ac",                 "EditAc",                "EditAc",                F::Text,  A,    T,  20, "ButtonAc_W",            "ButtonAc_W"},
    {"cb_ac_factory",      "CheckBoxACFactory",     "CheckBoxACFactory",     F::Flag,  A,    T,  21, "ButtonAc_W",            "ButtonAc_W"},
    {"lsvol",              "EditLsVol",             "EditLsVol",             F::Text,  A,    T,  22, "ButtonLsVol_W",         "ButtonLsVol_W"},
    {"sigvol",             "EditSigVol",            "EditSigVol",            F::Text,  A,    T,  23, "ButtonLsVol_W",         "ButtonLsVol_W"},
    {"cb_range_off",       "CheckBoxRangeOff",      "CheckBoxRangeOff",      F::Flag,  A,    T,  24, "ButtonRangeAl_W",       "ButtonRangeAl_W"},
    {"rangeal",            "EditRangeAl",           "EditRangeAl",           F::Text,  A,    T,  25, "ButtonRangeAl_W",       "ButtonRangeAl_W"},
    {"rangerssi",          "EditRangeRssi",         "EditRangeRssi",         F::Text,  A,    T,  26, "ButtonRangeAl_W",       "ButtonRangeAl_W"},
    {"alarmnr",            "EditAlarmNrLumo",       "EditAlarmNr",           F::Text,  A,    T,  27, "ButtonBusyNoLumo_W",    "ButtonAlarmNr_W"},
    {"cb_alarm_no",        "CheckBoxAlarmNrLumo",   "CheckBoxAlarmNr",       F::Flag,  A,    T,  28, "ButtonBusyNoLumo_W",    "ButtonAlarmNr_W"},
    {"cb_dial_pause",      "CheckBoxDialPause",     "CheckBoxDialPause",     F::Flag,  FULL, T,  29, nullptr,                 "ButtonDialPause_W"},
    {"cb_sari_off",        "CheckBoxSariOff",       "CheckBoxSariOff",       F::Flag,  A,    T,  30, "ButtonSari_W",          "ButtonSari_W"},
    {"showsari",           "ShowSARI",              "ShowSARI",              F::Text,  A,    T,  31, "ButtonSari_W",          "ButtonSari_W"},
    {"editpark",           "EditPark",              "EditPark",              F::Text,  A,    C,  32, nullptr,                 nullptr},
    {"editparklen",        "EditParkLen",           "EditParkLen",           F::Text,  A,    C,  33, nullptr,                 nullptr},
    {"editparkcs",         "EditParkCS",            "EditParkCS",            F::Text,  A,    C,  34, nullptr,                 nullptr},
    {"optionsBronda",      "EditOptionsBronda",     "EditOptionsBronda",     F::Text,  A,    T,  35, "ButtonOptionsBronda_W", "ButtonOptionsBronda_W"},
    {"shockssecBronda",    "EditShocksSecBronda",   "EditShocksSecBronda",   F::Text,  A,    T,  37, "ButtonShocksBronda_W",  "ButtonShocksBronda_W"},
    {"horizontalsec",      "EditHorizontalSec",     "EditHorizontalSec",     F::Text,  A,    T,  38, "ButtonShocksBronda_W",  "ButtonShocksBronda_W"},
    {"cb_shocks1",         "CheckBoxShocks1",       "CheckBoxShocks1",       F::Flag,  A,    T,  44, "ButtonShocksBronda_W",  "ButtonShocksBronda_W"},
    {"cb_shocks2",         "CheckBoxShocks2",       "CheckBoxShocks2",       F::Flag,  A,    T,  45, "ButtonShocksBronda_W",  "ButtonShocksBronda_W"},
    {"cb_horizontal",      "CheckBoxHorizontal",    "CheckBoxHorizontal",    F::Flag,  A,    T,  46, "ButtonShocksBronda_W",  "ButtonShocksBronda_W"},
    {"cb_accelerometer",   "CheckBoxAccelerometer", "CheckBoxAccelerometer", F::Flag,  A,    T,  47, "ButtonShocksBronda_W",  "ButtonShocksBronda_W"},
    {"busynoone",          "EditBusyNoOneLumo",     "EditBusyNoOne",         F::Text,  A,    T,  39, "ButtonBusyNoLumo_W",    "ButtonBusyNo_W"},
    {"busynotwo",          "EditBusyNoTwoLumo",     "EditBusyNoTwo",         F::Text,  A,    T,  40, "ButtonBusyNoLumo_W",    "ButtonBusyNo_W"},
    {"busynothree",        "EditBusyNoThreeLumo",   "EditBusyNoThree",       F::Text,  A,    T,  41, "ButtonBusyNoLumo_W",    "ButtonBusyNo_W"},
    {"busynofour",         "EditBusyNoFourLumo",    "EditBusyNoFour",        F::Text,  A,    T,  42, "ButtonBusyNoLumo_W",    "ButtonBusyNo_W"},
    // The Lumo view's busy write sends the numbers and the alarm number only.
    {"busytimer",          "EditBusyTimer",         "EditBusyTimer",         F::Text,  A,    T,  43, nullptr,                 "ButtonBusyNo_W"},
    {"pcnummer",           "EditPCNummer",          "EditPCNummer",          F::Text,  A,    T,  48, "ButtonPCNr_W",          "ButtonPCNr_W"},
    {"rb_offhook_0",       "RadioButtonOffHook_0",  "RadioButtonOffHook_0",  F::Flag,  A,    T,  49, "ButtonOffHook_W",       "ButtonOffHook_W"},
    {"rb_offhook_1",       "RadioButtonOffHook_1",  "RadioButtonOffHook_1",  F::Flag,  A,    T,  50, "ButtonOffHook_W",       "ButtonOffHook_W"},
    {"rb_offhook_2",       "RadioButtonOffHook_2",  "RadioButtonOffHook_2",  F::Flag,  A,    T,  51, "ButtonOffHook_W",       "ButtonOffHook_W"},
    {"rb_offhook_3",       "RadioButtonOffHook_3",  "RadioButtonOffHook_3",  F::Flag,  A,    T,  52, "ButtonOffHook_W",       "ButtonOffHook_W"},
    {"cb_confirmation",    "CheckBoxConfirmation",  "CheckBoxConfirmation",  F::Flag,  A,    T,  53, nullptr,                 "ButtonBusyNo_W"},
    {"onhook",             "EditOnHook",            "EditOnHook",            F::Text,  A,    T,  54, "ButtonOffHook_W",       "ButtonOffHook_W"},
}};
// clang-format on

std::array<LoadStep, kLoadStepCount> makeLoadSteps() {
    // Every slot starts as an inert step (row -1, no action, in neither kind of load), so a slot
    // that no row or action fills does nothing.
    std::array<LoadStep, kLoadStepCount> steps{};
    for (auto& s : steps)
        s = {-1, LoadAction::None, false, false};
    for (std::size_t i = 0; i < kTable.size(); ++i) {
        const ConfigElement& e = kTable[i];
        // Row i goes to slot loadStep - 1, for example mic_gain, row 6 with step 8, lands in slot
        // 7. Every row is loaded by a configuration, and by a template only when its inTemplate is
        // set.
        steps[static_cast<std::size_t>(e.loadStep - 1)] = {static_cast<int>(i), LoadAction::None, true,
                                                           e.inTemplate};
    }
    // Written after the rows so that slots 17, 36 and 55 hold actions: the feature package is
    // applied only by a configuration, the options word by both, and the template buttons are
    // enabled only by a template.
    steps[16] = {-1, LoadAction::ApplyFeaturePackage, true, false};
    steps[35] = {-1, LoadAction::ApplyOptionsWord, true, true};
    steps[54] = {-1, LoadAction::EnableTemplateButtons, false, true};
    return steps;
}

// Letter case is folded byte by byte with std::tolower, so "Value" equals "value". "values"
// against "value" fails when b runs out inside the loop, and "valu" against "value" fails on the
// length check at the end.
bool equalNoCase(const char* a, std::string_view b) {
    std::size_t i = 0;
    for (; a[i] != '\0'; ++i) {
        if (i >= b.size() ||
            std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    // Reached only when all of a matched; b must end at exactly the same place.
    return i == b.size();
}

} // namespace

const std::array<ConfigElement, kElementCount>& elementTable() {
    return kTable;
}

const std::array<LoadStep, kLoadStepCount>& loadSteps() {
    // Built on the first call and kept; a function-local static is initialized once, even when
    // several threads call.
    static const std::array<LoadStep, kLoadStepCount> steps = makeLoadSteps();
    return steps;
}

// ------------------------------------------------------------------ writing

std::string escapeValue(std::string_view text) {
    // Reserves the input's size only; each escaped character adds more bytes, so the string can
    // still grow.
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        // Each markup character becomes an entity, for example a<b"c becomes a&lt;b&quot;c.
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        case '\t':
            out += "&#9;";
            break;
        case '\n':
            out += "&#10;";
            break;
        case '\r':
            out += "&#13;";
            break;
        // Every other byte, including each byte of a multi-byte UTF-8 sequence, is copied
        // unchanged.
        default:
            out += c;
        }
    }
    return out;
}

std::string buildDocument(std::span<const std::string, kElementCount> values, bool lumoView) {
    // Opens with the UTF-8 byte-order mark (EF BB BF), then the declaration and the root's start
    // tag, each line ending in LF.
    std::string doc = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<wurzelQUILLON>\n";
    for (std::size_t i = 0; i < kTable.size(); ++i) {
        // In the Lumo view only cb_dial_pause, the single FullViewOnly row, is skipped, giving 51
        // elements against 52 in the full view.
        if (!kTable[i].writtenIn(lumoView))
            continue;
        doc += '\t';
        doc += '<';
        doc += kTable[i].element;
        doc += " value=\"";
        // The value is escaped but not checked against the row's form; the caller supplies it
        // already in that form.
        doc += escapeValue(values[i]);
        doc += "\"/>\n";
    }
    doc += "</wurzelQUILLON>\n";
    return doc;
}

std::string proposedFileName(int serialNumber) {
    char name[48];
    // Zero-padded to seven characters: 42 gives config_0000042.xml, a longer number is printed
    // whole, and a negative one keeps its sign inside the width (-5 gives config_-000005.xml). The
    // 48-byte buffer holds any int.
    std::snprintf(name, sizeof name, "config_%07d.xml", serialNumber);
    return name;
}

// ------------------------------------------------------------------ reading

DocumentValues parseDocument(std::string_view bytes) {
    // status starts as CannotRead and every fault returns before any value is set, so on a fault
    // all values stay nullopt.
    DocumentValues out;
    const DecodedText text = decodeDocumentText(bytes);
    // Encoding faults end the read before pugixml runs; detail receives the byte offset or the
    // character's name.
    switch (text.fault) {
    case DecodedText::Fault::None:
        break;
    case DecodedText::Fault::BadEncoding:
        out.status = ReadStatus::BadEncoding;
        out.detail = std::to_string(text.offset);
        return out;
    case DecodedText::Fault::ForbiddenCharacter:
        out.status = ReadStatus::ForbiddenCharacter;
        out.detail = characterName(text.character);
        return out;
    }
    pugi::xml_document doc;
    // As a fragment, so that a second top-level element or text beside the
    // root is kept in the tree and seen below (as a document, the parser
    // passes over it).
    const pugi::xml_parse_result parsed = doc.load_buffer(
        text.utf8.data(), text.utf8.size(), pugi::parse_default | pugi::parse_fragment, pugi::encoding_utf8);
    if (!parsed || hasDuplicateAttribute(doc)) {
        // A partly parsed tree is not used: a damaged file loads nothing.
        out.status = ReadStatus::NotXml;
        return out;
    }
    // Only element and text nodes at the top level count: the first element becomes the root, and
    // any further element or any text marks the document as OutsideRoot.
    pugi::xml_node root;
    bool outside = false;
    for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling()) {
        if (n.type() == pugi::node_element) {
            if (root)
                outside = true;
            else
                root = n;
        } else if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) {
            outside = true; // white space alone makes no node
        }
    }
    // The order of checks decides the status: no element at all is NotXml, content beside a root
    // is OutsideRoot, and only then is the root's name compared.
    if (!root) {
        out.status = ReadStatus::NotXml;
        return out;
    }
    if (outside) {
        out.status = ReadStatus::OutsideRoot;
        return out;
    }
    // The root name is compared without regard to case, so WURZELquillon is accepted too.
    if (!equalNoCase(root.name(), "wurzelQUILLON")) {
        out.status = ReadStatus::WrongRoot;
        return out;
    }
    // Ok from here on, even when no child matches; a root without known children gives all values
    // nullopt.
    out.status = ReadStatus::Ok;
    std::array<bool, kElementCount> seen{};
    // Only direct children of the root are looked at; unknown names and deeper elements are passed
    // over.
    for (pugi::xml_node n = root.first_child(); n; n = n.next_sibling()) {
        if (n.type() != pugi::node_element)
            continue;
        // Each child is compared with every row not yet seen, so <PIN value="2"/> after <pin
        // value="1"/> is skipped because the pin row is already seen.
        for (std::size_t i = 0; i < kTable.size(); ++i) {
            if (seen[i] || !equalNoCase(n.name(), kTable[i].element))
                continue;
            // The first element of a name counts, with or without its attribute.
            seen[i] = true;
            for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
                // Matched without regard to case. The exact duplicate check lets value and VALUE
                // both stand on one element, and the first of them in attribute order wins.
                if (equalNoCase(a.name(), "value")) {
                    out.values[i] = a.value();
                    break;
                }
            }
            break;
        }
    }
    return out;
}

DocumentValues readDocumentFile(const std::string& path) {
    DocumentValues refused;
    // Looked at before opening: opening a device can act on it (a serial
    // port's modem lines), opening a pipe can wait for a writer.
    struct stat st {};
    // A path that cannot be looked at leaves the status at its default, CannotRead.
    if (::stat(path.c_str(), &st) != 0)
        return refused;
    auto kindOf = [&](const struct stat& s) {
        if (!S_ISREG(s.st_mode))
            return ReadStatus::NotRegularFile;
        // kMaxDocumentBytes is 1 MiB (1048576), so a file of 1048577 bytes is TooLarge.
        if (static_cast<std::uintmax_t>(s.st_size) > kMaxDocumentBytes)
            return ReadStatus::TooLarge;
        return ReadStatus::Ok;
    };
    if (refused.status = kindOf(st); refused.status != ReadStatus::Ok)
        return refused;
    // The name may name something else by now: opened without blocking and
    // looked at again through the open file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    // A failed open is CannotRead, even though stat had just accepted the path.
    if (fd < 0) {
        refused.status = ReadStatus::CannotRead;
        return refused;
    }
    if (::fstat(fd, &st) != 0) {
        refused.status = ReadStatus::CannotRead;
    } else {
        // The open file is checked by the same rule, so a name swapped between stat and open for a
        // pipe, a device or a larger file is refused.
        refused.status = kindOf(st);
    }
    std::string bytes;
    if (refused.status == ReadStatus::Ok) {
        // One byte more than allowed tells a file that grew since.
        bytes.resize(kMaxDocumentBytes + 1);
        std::size_t got = 0;
        while (got < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
            // A read interrupted by a signal is retried; any other error ends the loop as
            // CannotRead.
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                refused.status = ReadStatus::CannotRead;
                break;
            }
            // End of file ends the loop with the bytes read so far.
            if (n == 0)
                break;
            got += static_cast<std::size_t>(n);
        }
        bytes.resize(got);
        // Having read more than 1048576 bytes means the file grew after fstat.
        if (refused.status == ReadStatus::Ok && got > kMaxDocumentBytes)
            refused.status = ReadStatus::TooLarge;
    }
    ::close(fd);
    // On every refusal the descriptor is already closed and no bytes are parsed.
    if (refused.status != ReadStatus::Ok)
        return refused;
    return parseDocument(bytes);
}

// Leading white space is skipped and one sign is allowed, but a digit must follow it. Only then is
// the text from the sign on passed to StrToInt32. An empty value, " +" or "x" return -1 without
// any conversion.
int indexValue(std::string_view value) {
    std::size_t i = 0;
    while (i < value.size() && std::isspace(static_cast<unsigned char>(value[i])))
        ++i;
    std::size_t d = i;
    if (d < value.size() && (value[d] == '+' || value[d] == '-'))
        ++d;
    if (d >= value.size() || !std::isdigit(static_cast<unsigned char>(value[d])))
        return -1;
    const std::int32_t n = vartype::StrToInt32(value.substr(i), 10);
    // Any negative result means no selection and is reported as -1.
    return n < 0 ? -1 : n;
}

// A row number past the table gives false.
bool holdsNoValue(std::size_t row, std::string_view value) {
    if (row >= kTable.size())
        return false;
    // Only the Index row and the phrase row can hold no value. An Index row holds none when
    // indexValue gives -1.
    if (kTable[row].form == ValueForm::Index)
        return indexValue(value) < 0;
    // A phrase that is empty or only white space counts as none: " \t" gives true, " a" gives
    // false.
    if (std::string_view(kTable[row].element) == "phrase") {
        for (char c : value)
            if (!std::isspace(static_cast<unsigned char>(c)))
                return false;
        return true;
    }
    // Every other row holds a value, even an empty text.
    return false;
}

} // namespace config
