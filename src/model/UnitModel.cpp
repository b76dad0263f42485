#include "model/UnitModel.h"

#include "params/Options.h"
#include "params/Sensors.h"

#include <algorithm>
#include <cctype>

namespace model {

namespace {

using config::elementTable;
using config::ValueForm;

std::size_t rowNumber(const FlagRef& ref) {
    return static_cast<std::size_t>(ref.row);
}

std::string_view stripped(std::string_view t) {
    while (!t.empty() && std::isspace(static_cast<unsigned char>(t.front())))
        t.remove_prefix(1);
    while (!t.empty() && std::isspace(static_cast<unsigned char>(t.back())))
        t.remove_suffix(1);
    return t;
}

// The options word of a text the way the model keeps it: the flags of the
// word (bits without a flag dropped, the always-set bit on).
std::string optionsText(std::uint16_t word) {
    return params::optionsWordText(params::optionsWordFromBoxes(params::boxesFromOptionsWord(word)));
}

const std::size_t kOptionsRow = *rowOf("optionsBronda");
const std::size_t kRangeOffRow = *rowOf("cb_range_off");
const std::size_t kRangeRow = *rowOf("rangeal");
const std::size_t kSariOffRow = *rowOf("cb_sari_off");
const std::size_t kSariRow = *rowOf("showsari");
const std::size_t kShockTimeRow = *rowOf("shockssecBronda");
const std::size_t kHorizontalTimeRow = *rowOf("horizontalsec");
const std::size_t kConfirmationRow = *rowOf("cb_confirmation");
const std::size_t kRingTypeRow = *rowOf("ring_type");
const std::size_t kParkLengthRow = *rowOf("editparklen");

// The numbers a confirmation confirms: the alarm number and the busy numbers.
bool isNumberRow(std::size_t row) {
    static const std::array<std::size_t, 5> rows = {*rowOf("alarmnr"), *rowOf("busynoone"), *rowOf("busynotwo"),
                                                    *rowOf("busynothree"), *rowOf("busynofour")};
    return std::find(rows.begin(), rows.end(), row) != rows.end();
}

// The write buttons of the table, each once, in table order.
std::vector<std::string> makeGroups() {
    std::vector<std::string> groups;
    auto add = [&groups](const char* b) {
        if (b && std::find(groups.begin(), groups.end(), b) == groups.end())
            groups.emplace_back(b);
    };
    for (const auto& e : elementTable()) {
        add(e.lumoWriteButton);
        add(e.fullWriteButton);
    }
    // The feature package is written by a group of its own too, though its
    // element names no write button (the package is not among the values a
    // write is checked for).
    add(kFeaturePackWriteButton);
    return groups;
}

std::size_t groupIndex(std::string_view writeButton) {
    const auto& groups = CUnitModel::groups();
    return static_cast<std::size_t>(std::find(groups.begin(), groups.end(), writeButton) - groups.begin());
}

} // namespace

// ------------------------------------------------------------------ values

std::string documentText(const Value& value) {
    if (const auto* t = std::get_if<std::string>(&value))
        return *t;
    if (const auto* f = std::get_if<bool>(&value))
        return config::flagText(*f);
    if (const auto* i = std::get_if<int>(&value))
        return std::to_string(*i);
    return {};
}

Value fromDocumentText(std::size_t row, const std::string& text) {
    switch (elementTable()[row].form) {
    case ValueForm::Flag:
        return config::flagValue(text);
    case ValueForm::Index: {
        const int i = config::indexValue(text);
        const FieldRule& rule = fieldRules()[row];
        return i >= 0 && i < rule.max ? i : -1;
    }
    case ValueForm::Text:
        break;
    }
    return text;
}

bool sameValue(const std::string& a, const std::string& b) {
    const std::string_view x = stripped(a), y = stripped(b);
    return x.size() == y.size() && std::equal(x.begin(), x.end(), y.begin(), [](char p, char q) {
               return std::tolower(static_cast<unsigned char>(p)) == std::tolower(static_cast<unsigned char>(q));
           });
}

// ------------------------------------------------------------------ the model

CUnitModel::CUnitModel(QObject* parent) : QObject(parent), marks_(groups().size(), false) {
    reset();
}

const std::vector<std::string>& CUnitModel::groups() {
    static const std::vector<std::string> groups = makeGroups();
    return groups;
}

bool CUnitModel::store(std::size_t row, const Value& value) {
    if (current_[row] == value)
        return false;
    current_[row] = value;
    emit valueChanged(static_cast<int>(row));
    return true;
}

bool CUnitModel::set(std::size_t row, const Value& given, Origin origin) {
    Value value = given;
    // A text ends at its first NUL, as the unit and a document see it.
    if (auto* t = std::get_if<std::string>(&value); t && t->find('\0') != std::string::npos)
        t->resize(t->find('\0'));
    // A unit's answer is shown as decoded. It becomes the value read only
    // when the group's read is complete (takeAsRead): the answer to a write
    // echoes what was sent, and a read may still end refused.
    if (origin == Origin::Unit)
        return store(row, value);
    if (row == kOptionsRow) {
        // A text that names no word leaves the options as they are.
        const auto* t = std::get_if<std::string>(&value);
        const auto word = t ? params::optionsWordFromText(*t) : std::nullopt;
        return word && applyOptionsWord(*word, origin);
    }
    if (const auto* t = std::get_if<std::string>(&value))
        value = normalisedText(row, *t);
    if (!store(row, value))
        return false;
    applyRules(row, origin);
    if (origin == Origin::Technician)
        markRow(row);
    return true;
}

// A technician's change marks the row's groups while a unit is connected; a
// field that needs a minimum length unmarks its group while shorter.
void CUnitModel::markRow(std::size_t row) {
    if (!connected_)
        return;
    const auto& e = elementTable()[row];
    const int minLength = fieldRules()[row].markMinLength;
    const bool mark = minLength == 0 || static_cast<int>(text(row).size()) >= minLength;
    for (const char* b : {e.lumoWriteButton, e.fullWriteButton})
        if (b)
            setMarked(b, mark);
}

void CUnitModel::switchOff(const FlagRef& ref, Origin origin) {
    if (ref.row < 0 && ref.bit == 0)
        return;
    if (!flag(ref))
        return;
    setFlag(ref, false, origin);
}

void CUnitModel::applyRules(std::size_t row, Origin origin) {
    const auto* on = std::get_if<bool>(&current_[row]);
    if (on && *on) {
        for (const Exclusion& x : exclusions())
            if (x.on.row == static_cast<int>(row))
                for (const FlagRef& off : x.off)
                    switchOff(off, origin);
        // A sensor switched on without a time starts at the shortest.
        const std::string_view e = elementTable()[row].element;
        if ((e == "cb_shocks1" || e == "cb_shocks2") && stripped(text(kShockTimeRow)).empty())
            set(kShockTimeRow, std::to_string(params::kShockSecondsMin), origin);
        if (e == "cb_horizontal" && stripped(text(kHorizontalTimeRow)).empty())
            set(kHorizontalTimeRow, std::to_string(params::kHorizontalSecondsMin), origin);
    }
    if (row == kRangeRow) {
        // A range of 0 is the range alarm switched off; any other range
        // given switches it on, also one that is no number: that one is then
        // refused when written, rather than the alarm written off unasked.
        const auto v = params::decimalFromText(text(kRangeRow));
        if (v && *v == 0)
            set(kRangeOffRow, true, origin);
        else if (flag({static_cast<int>(kRangeOffRow), 0}))
            set(kRangeOffRow, false, origin);
    }
    if (row == kSariOffRow)
        set(kSariRow, std::string(), origin);
    // No number to confirm: the confirmation goes off.
    if (isNumberRow(row)) {
        bool any = false;
        for (std::size_t r = 0; r < current_.size(); ++r)
            any = any || (isNumberRow(r) && !text(r).empty());
        if (!any)
            switchOff({static_cast<int>(kConfirmationRow), 0}, origin);
    }
}

std::uint16_t CUnitModel::optionsWord() const {
    return params::optionsWordFromText(text(kOptionsRow)).value_or(params::kOptionAlwaysSet);
}

bool CUnitModel::option(std::uint16_t bit) const {
    return (optionsWord() & bit) != 0;
}

bool CUnitModel::setOption(std::uint16_t bit, bool on, Origin origin) {
    // The hospital mode has no personal alarm: a technician cannot choose it.
    if (on && bit == OptPersonalAlarm && origin == Origin::Technician && option(OptHospital))
        return false;
    if (!setOptionBit(bit, on, origin))
        return false;
    if (origin == Origin::Technician)
        markRow(kOptionsRow);
    return true;
}

// One flag of the options word; one that comes on excludes others (not in a
// unit's answer, which shows the unit's own combination).
bool CUnitModel::setOptionBit(std::uint16_t bit, bool on, Origin origin) {
    const std::uint16_t word = optionsWord();
    const std::string now = optionsText(on ? static_cast<std::uint16_t>(word | bit)
                                           : static_cast<std::uint16_t>(word & ~bit));
    if (origin == Origin::Unit)
        read_[kOptionsRow] = now;
    if (!store(kOptionsRow, now))
        return false;
    if (on && origin != Origin::Unit)
        for (const Exclusion& x : exclusions())
            if (x.on.row < 0 && x.on.bit == bit)
                for (const FlagRef& off : x.off)
                    switchOff(off, origin);
    return true;
}

// A whole word, as a file or a typed word gives it: the flags are set one
// after the other, lowest bit first, each as if switched by hand; so of two
// flags that exclude each other, the higher wins.
bool CUnitModel::applyOptionsWord(std::uint16_t word, Origin origin) {
    if (origin == Origin::Unit) {
        read_[kOptionsRow] = optionsText(word);
        return store(kOptionsRow, optionsText(word));
    }
    const std::string before = text(kOptionsRow);
    for (std::uint16_t bit = 1; bit != 0; bit = static_cast<std::uint16_t>(bit << 1))
        if (((word & bit) != 0) != option(bit))
            setOptionBit(bit, (word & bit) != 0, origin);
    if (text(kOptionsRow) == before)
        return false;
    if (origin == Origin::Technician)
        markRow(kOptionsRow);
    return true;
}

bool CUnitModel::flag(const FlagRef& ref) const {
    if (ref.row >= 0) {
        const auto* f = std::get_if<bool>(&current_[rowNumber(ref)]);
        return f && *f;
    }
    return option(ref.bit);
}

bool CUnitModel::setFlag(const FlagRef& ref, bool on, Origin origin) {
    return ref.row >= 0 ? set(rowNumber(ref), on, origin) : setOption(ref.bit, on, origin);
}

// ------------------------------------------------------------------ groups

bool CUnitModel::marked(std::string_view writeButton) const {
    const std::size_t i = groupIndex(writeButton);
    return i < marks_.size() && marks_[i];
}

void CUnitModel::setMarked(std::string_view writeButton, bool marked) {
    const std::size_t i = groupIndex(writeButton);
    if (i >= marks_.size() || marks_[i] == marked)
        return;
    marks_[i] = marked;
    emit markChanged(QString::fromLatin1(writeButton.data(), static_cast<qsizetype>(writeButton.size())), marked);
}

void CUnitModel::clearMarks() {
    for (const std::string& g : groups())
        setMarked(g, false);
}

std::vector<std::string> CUnitModel::markedGroups() const {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < marks_.size(); ++i)
        if (marks_[i])
            out.push_back(groups()[i]);
    return out;
}

// ------------------------------------------------------------------ the unit

void CUnitModel::setIdentity(const Identity& identity) {
    identity_ = identity;
    emit identityChanged();
}

void CUnitModel::forgetUnit() {
    read_.fill(Value{});
    setIdentity({});
}

void CUnitModel::reset() {
    for (std::size_t row = 0; row < current_.size(); ++row) {
        const std::string_view e = elementTable()[row].element;
        switch (elementTable()[row].form) {
        case ValueForm::Flag:
            // The off-hook mode is one of four and stays chosen.
            if (e.substr(0, 11) != "rb_offhook_" || std::holds_alternative<std::monostate>(current_[row]))
                store(row, false);
            break;
        case ValueForm::Index:
            store(row, row == kRingTypeRow ? 0 : -1);
            break;
        case ValueForm::Text:
            store(row, std::string());
            break;
        }
    }
    store(kParkLengthRow, std::string("31"));
    store(kOptionsRow, optionsText(0));
    clearMarks();
}

// ------------------------------------------------------------------ files

std::array<std::string, config::kElementCount> CUnitModel::documentValues() const {
    std::array<std::string, config::kElementCount> values;
    for (std::size_t row = 0; row < values.size(); ++row)
        values[row] = text(row);
    return values;
}

std::string CUnitModel::document(bool lumoView) const {
    return config::buildDocument(documentValues(), lumoView);
}

int CUnitModel::load(const config::DocumentValues& doc, LoadKind kind, bool lumoView, bool keepWhereNoValue) {
    const auto& table = elementTable();
    const bool asTemplate = kind == LoadKind::Template;
    loadMarks_.clear();
    const auto markLoaded = [this](const char* button) {
        setMarked(button, true);
        if (std::find(loadMarks_.begin(), loadMarks_.end(), button) == loadMarks_.end())
            loadMarks_.emplace_back(button);
    };
    // Nothing the load would take: the model stays as it is.
    int taking = 0;
    for (std::size_t row = 0; row < table.size(); ++row) {
        if (!doc.values[row] || !table[row].writtenIn(lumoView) || (asTemplate && !table[row].inTemplate))
            continue;
        if (keepWhereNoValue && config::holdsNoValue(row, *doc.values[row]))
            continue;
        ++taking;
    }
    if (taking == 0)
        return 0;

    const auto before = documentValues();
    for (const config::LoadStep& step : config::loadSteps()) {
        if (asTemplate ? !step.inTemplate : !step.inConfiguration)
            continue;
        if (step.action == config::LoadAction::EnableTemplateButtons) {
            // A template marks the groups it is made for, changed or not.
            markLoaded("ButtonOffHook_W");
            markLoaded("ButtonShocksBronda_W");
            continue;
        }
        if (step.row < 0)
            continue; // the other steps act on the window's view only
        const auto row = static_cast<std::size_t>(step.row);
        const auto& given = doc.values[row];
        if (!given || !table[row].writtenIn(lumoView))
            continue;
        if (keepWhereNoValue && config::holdsNoValue(row, *given))
            continue;
        setText(row, *given, Origin::File);
    }
    // Every group whose values the load changed has something to write.
    for (std::size_t row = 0; row < table.size(); ++row) {
        if (!table[row].writtenIn(lumoView) || text(row) == before[row])
            continue;
        for (const char* b : {table[row].lumoWriteButton, table[row].fullWriteButton})
            if (b)
                markLoaded(b);
    }
    return taking;
}

// ------------------------------------------------------------------ changes

std::vector<Change> CUnitModel::changes(const std::vector<std::string>& writeButtons, bool lumoView) const {
    std::vector<Change> out;
    const auto& table = elementTable();
    for (const std::string& button : writeButtons) {
        for (std::size_t row = 0; row < table.size(); ++row) {
            const char* b = table[row].writeButton(lumoView);
            if (!b || button != b || !table[row].writtenIn(lumoView))
                continue;
            const std::string now = text(row);
            if (std::holds_alternative<std::monostate>(read_[row])) {
                out.push_back({row, std::nullopt, now});
            } else if (const std::string was = documentText(read_[row]); !sameValue(was, now)) {
                out.push_back({row, was, now});
            }
        }
    }
    return out;
}

} // namespace model
