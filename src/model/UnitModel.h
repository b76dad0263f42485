// The values of one unit, apart from any window: every parameter of the
// configuration document as a typed value, what was read from the unit, which
// groups have something to write, and who the unit is.
//
// Values arrive from three sides, and the rules differ by side:
// - the unit (a group's decoder): taken as decoded, no rule runs and nothing is
//   marked; it becomes the value read once the group's read is complete
//   (takeAsRead), not when it echoes a write;
// - a technician: brought into the field's form (limits, scales), options that
//   exclude the new one are switched off, and the group is marked (while a unit
//   is connected);
// - a file: as a technician's change, in the loading order; a template loads
//   only what a template carries. The groups whose values changed are marked.
//
// A group is named by its write button, as the element table names it; the
// two views have a write button each for some groups, and a change marks both.
#pragma once

#include "config/ConfigDocument.h"
#include "model/UnitFields.h"

#include <QObject>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace model {

// A value in its element's form: text, a flag or a list index; monostate
// stands for "no value" (not read, or nothing typed).
using Value = std::variant<std::monostate, std::string, bool, int>;

// The value as the configuration document writes it ("" for no value).
std::string documentText(const Value& value);
// The value of row for a document's text (a flag is on only for "true", an
// index without digits is -1).
Value fromDocumentText(std::size_t row, const std::string& text);
// Two values are one value to a technician: texts compared without the blanks
// around them and without regard to letter case (a unit's answer is shown
// right-aligned or in capitals where a typed value may not be).
bool sameValue(const std::string& a, const std::string& b);

// The group that writes the feature package (it has no element's write
// button): marked while a unit is connected and the package differs.
inline constexpr const char* kFeaturePackWriteButton = "ButtonFeaturePack_W";

enum class Origin { Unit, Technician, File };
enum class LoadKind { Configuration, Template };

// Who the unit is, as it identified itself (not what a loaded file shows).
struct Identity {
    int serialNumber = 0; // 0: not identified
    std::string firmware;
    int featurePackage = -1; // -1: not read
};

// One value that write-all would change on the unit.
struct Change {
    std::size_t row;
    std::optional<std::string> read; // as read from the unit (nothing: not read)
    std::string toWrite;
};

class CUnitModel : public QObject {
    Q_OBJECT
public:
    explicit CUnitModel(QObject* parent = nullptr);

    // ------------------------------------------------ values
    const Value& value(std::size_t row) const { return current_[row]; }
    std::string text(std::size_t row) const { return documentText(current_[row]); }
    // A flag row is on.
    bool on(std::size_t row) const {
        const bool* b = std::get_if<bool>(&current_[row]);
        return b != nullptr && *b;
    }
    // The value last read from this unit (monostate: not read).
    const Value& readValue(std::size_t row) const { return read_[row]; }
    // Sets a value from one side; returns false when nothing changed.
    bool set(std::size_t row, const Value& value, Origin origin);
    bool setText(std::size_t row, const std::string& text, Origin origin) {
        return set(row, fromDocumentText(row, text), origin);
    }

    // A value a view shows, already formed by the view's own rules: stored as
    // it is; no rule runs and no group is marked.
    void show(std::size_t row, const Value& value) { store(row, value); }
    // The value of row is what the unit holds (its group was just read).
    void takeAsRead(std::size_t row) { read_[row] = current_[row]; }

    // The option flags of the options word.
    bool option(std::uint16_t bit) const;
    std::uint16_t optionsWord() const;
    bool setOption(std::uint16_t bit, bool on, Origin origin);
    bool flag(const FlagRef& ref) const;
    bool setFlag(const FlagRef& ref, bool on, Origin origin);

    // ------------------------------------------------ groups
    // The group of a write button has something to write.
    bool marked(std::string_view writeButton) const;
    void setMarked(std::string_view writeButton, bool marked);
    // A group's values were read from the unit: nothing to write.
    void groupRead(std::string_view writeButton) { setMarked(writeButton, false); }
    void clearMarks();
    // The write buttons of the marked groups, in table order (each once).
    std::vector<std::string> markedGroups() const;
    // Every write button the element table names, in table order.
    static const std::vector<std::string>& groups();

    // A unit is connected: a technician's changes mark their groups only then.
    void setConnected(bool connected) { connected_ = connected; }
    bool connected() const { return connected_; }

    // ------------------------------------------------ the unit
    const Identity& identity() const { return identity_; }
    void setIdentity(const Identity& identity);
    // A new unit: what was read from the last one is forgotten.
    void forgetUnit();
    // Every value back to the start: texts empty, flags off (the off-hook mode
    // is kept), the first ring type, the PARK length 31, no option; nothing
    // marked. A factory reset and a change of view start from here.
    void reset();

    // ------------------------------------------------ files
    // The document's values, one per row in its form.
    std::array<std::string, config::kElementCount> documentValues() const;
    // The document a Save writes in the view.
    std::string document(bool lumoView) const;
    // Loads a read document in the loading order: a template only what a
    // template carries; rows not written in the view are passed by, and with
    // keepWhereNoValue a value that gives the unit nothing keeps what is
    // there. Returns the number of values taken (0: the model is unchanged).
    int load(const config::DocumentValues& doc, LoadKind kind, bool lumoView, bool keepWhereNoValue = false);
    // The write buttons the last load marked, in table order.
    const std::vector<std::string>& loadMarks() const { return loadMarks_; }

    // ------------------------------------------------ changes
    // The values the groups of writeButtons (in that order) would change on
    // the unit, in the view: each row of those groups whose value differs from
    // the value read (or was not read).
    std::vector<Change> changes(const std::vector<std::string>& writeButtons, bool lumoView) const;

signals:
    void valueChanged(int row);
    void markChanged(const QString& writeButton, bool marked);
    void identityChanged();

private:
    bool store(std::size_t row, const Value& value);
    void applyRules(std::size_t row, Origin origin);
    void markRow(std::size_t row);
    void switchOff(const FlagRef& ref, Origin origin);
    bool setOptionBit(std::uint16_t bit, bool on, Origin origin);
    bool applyOptionsWord(std::uint16_t word, Origin origin);

    std::array<Value, config::kElementCount> current_;
    std::array<Value, config::kElementCount> read_;
    std::vector<bool> marks_;
    std::vector<std::string> loadMarks_;
    Identity identity_;
    bool connected_ = false;
};

} // namespace model
