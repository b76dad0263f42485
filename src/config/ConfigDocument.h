// The configuration document: a flat snapshot of the window's parameter
// controls. One table names every element with the controls it comes from,
// its value form, when it is written, whether a template carries it, its
// place in the loading order and the write button of its group. The writer
// produces the document's exact bytes; the lenient reader finds each
// element's value in a file as the field has it (any letter case, with or
// without byte-order mark, UTF-8 or UTF-16).
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace config {

enum class ValueForm {
    Text,  // the control's text
    Flag,  // "true" / "false" of a check box or radio button
    Index, // the selected item index of a combo box, "-1" for none
};

enum class Written {
    Always,
    FullViewOnly, // not in a document saved in the Lumo view, ignored when loading there
};

struct ConfigElement {
    const char* element;     // element name as written
    const char* lumoControl; // object name of the control in the Lumo view
    const char* fullControl; // ... and in the full view
    ValueForm form;
    Written written;
    bool inTemplate; // loaded by a template too (else only by a configuration)
    int loadStep;    // position in the loading order (1..54; 17 and 36 are action steps)
    // The write button of the group this value belongs to, per view (nullptr:
    // none, the value is identity data or its own rule decides).
    const char* lumoWriteButton;
    const char* fullWriteButton;

    const char* control(bool lumoView) const { return lumoView ? lumoControl : fullControl; }
    const char* writeButton(bool lumoView) const { return lumoView ? lumoWriteButton : fullWriteButton; }
    bool writtenIn(bool lumoView) const { return written == Written::Always || !lumoView; }
};

inline constexpr std::size_t kElementCount = 52;

// The elements in the order written.
const std::array<ConfigElement, kElementCount>& elementTable();

// Steps of the loading order that are actions, not elements.
enum class LoadAction { None, ApplyFeaturePackage, ApplyOptionsWord, EnableTemplateButtons };
inline constexpr int kLoadStepCount = 55;
// What a loading step does: the row index of its element (action None), or
// an action with row -1.
struct LoadStep {
    int row;
    LoadAction action;
    bool inConfiguration;
    bool inTemplate;
};
const std::array<LoadStep, kLoadStepCount>& loadSteps();

// ------------------------------------------------------------------ writing

// The attribute value with the five XML entities; TAB, LF and CR as
// character references (&#9; &#10; &#13;), since a reader turns them into
// blanks where they stand in an attribute value as they are.
std::string escapeValue(std::string_view text);
inline const char* flagText(bool checked) {
    return checked ? "true" : "false";
}
// The whole document. values holds one value per table row (in table order,
// already in the row's form); rows not written in the view are left out.
std::string buildDocument(std::span<const std::string, kElementCount> values, bool lumoView);
// "config_%07d.xml" of the serial number.
std::string proposedFileName(int serialNumber);

// ------------------------------------------------------------------ reading

enum class ReadStatus {
    Ok,
    CannotRead,         // missing or unreadable
    NotRegularFile,     // a folder, pipe, device or socket (never opened for reading)
    TooLarge,           // more than kMaxDocumentBytes
    BadEncoding,        // bytes that are no UTF-8 (UTF-16, UTF-32) text; detail: the byte's offset
    ForbiddenCharacter, // a character XML does not allow, as it is or as &#N;; detail: "U+0000"
    NotXml,             // no XML document, one the parser refuses, or an element with
                        // the same attribute twice
    OutsideRoot,        // a second top-level element, or text beside the root
    WrongRoot,          // XML without the root wurzelQUILLON
};

struct DocumentValues {
    ReadStatus status = ReadStatus::CannotRead;
    std::string detail; // what the fault names (see ReadStatus)
    // Per table row: the value attribute of the first element of that name,
    // nullopt when the element or its attribute is missing.
    std::array<std::optional<std::string>, kElementCount> values;
};

// Largest file the reader accepts; a configuration is a few kilobytes.
inline constexpr std::size_t kMaxDocumentBytes = 1u << 20;

// A document is taken only whole: when any of the faults of ReadStatus is
// found, no value is.
DocumentValues parseDocument(std::string_view bytes);
// Reads a regular file of at most kMaxDocumentBytes. Anything else (a pipe,
// a device, a folder) is refused before it is opened for reading, and the
// file is opened without blocking, so nothing can stop the caller.
DocumentValues readDocumentFile(const std::string& path);

// A flag value checks its control only when it is exactly "true".
inline bool flagValue(std::string_view value) {
    return value == "true";
}
// The ring type's decimal index: leading white space skipped, reading stops
// at the first non-digit. A value without digits or a negative one gives -1
// (no selection).
int indexValue(std::string_view value);

// A file's value that gives the unit nothing: no selection in a list (a
// negative index), or an empty speech phrase. A file saved in a view that
// never read those groups holds them so; the command line's load keeps what
// the unit has there.
bool holdsNoValue(std::size_t row, std::string_view value);

} // namespace config
