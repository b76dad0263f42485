// The language file languages.xml: reading it, the blocks per language and
// the table of fixed user-interface texts. Putting a block onto the controls
// of a widget tree is app/LanguageWidgets.h.
//
// Typical use by the main window's load-language operation:
//
//     LanguageFile file;
//     int code = file.load(findLanguageFile());      // result code, see XmlResult
//     // debug output: xmlResultText(code); when code != 0 record it as the XML error
//     LanguageBlock block = file.block(languageCode); // empty when missing/not loaded
//     applyLanguageBlock(this, block);                // captions, hints, dialog titles
//     fillTextTable(block, texts);                    // the fixed texts
//
// The file is read whole at load time and not kept open. Names of the root,
// blocks, keys and attributes and the language code are compared without
// regard to case; where two elements match, the first one wins.
#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

class TextTable; // app/TextTable.h

// Result codes of the XML reader with their fixed texts (xmlResultText).
// Codes 1 and 2 are warnings: the parsed part of the file is still used.
// Every other non-zero code is an error and nothing of the file is used.
namespace XmlResult {
enum : int {
    NoError = 0,
    WarnUnmatchedEndTag = 1,
    WarnNoXmlTag = 2,
    NoXmlData = 3,
    MissingStartTagName = 4,
    MissingEndTagName = 5,
    UnmatchedEndTag = 6,
    UnmatchedClearTagEnd = 7,
    UnexpectedToken = 8,
    NoElements = 9,
    FileNotFound = 10,
    FirstTagNotFound = 11,
    UnknownEntity = 12,
    ConversionFailed = 13,
    CannotOpenForWriting = 14,
    CannotWrite = 15,
    Base64LengthWarning = 16,
    Base64IllegalChar = 17,
    Base64Truncated = 18,
    Base64BufferTooSmall = 19,
    // Failures that none of the codes above describes (out of memory, an
    // internal reader fault); its text is "Unknown".
    Other = 99,
};
} // namespace XmlResult

// The text of a result code: "No error", "Error: File not found", ...;
// "Unknown" for a code outside 0..19.
QString xmlResultText(int code);

// True when the code lets the parsed file be used (no error or a warning).
bool xmlResultUsable(int code);

// One key element of a language block.
struct LanguageEntry {
    // Character data between the element's child elements, each piece trimmed
    // of blanks, tabs, CR and LF; pieces that are only such characters dropped.
    QStringList pieces;
    // The element has a child element Hint ...
    bool hasHint = false;
    // ... with these text pieces (may be empty).
    QStringList hintPieces;
};

// The key elements of one language element, looked up by key without regard
// to case. A default-constructed block is empty: every lookup finds nothing.
class LanguageBlock {
public:
    // The entry of the first element named `key`, or nullptr.
    const LanguageEntry* find(QStringView key) const;
    bool isEmpty() const { return order_.isEmpty(); }
    // Key names as written in the file, first occurrences only, in file order.
    const QStringList& keys() const { return order_; }

private:
    friend class LanguageFile;
    void add(const QString& key, LanguageEntry entry);

    QHash<QString, LanguageEntry> entries_; // by lower-case key
    QStringList order_;
};

// The parsed language file: every language block of its `languages` root.
// The whole file is parsed (a fault anywhere makes it unusable), but the
// texts of a block are taken out of the parsed file only when block() asks
// for it: a load for one language builds that language's texts alone.
class LanguageFile {
public:
    LanguageFile();
    ~LanguageFile();
    LanguageFile(LanguageFile&&) noexcept;
    LanguageFile& operator=(LanguageFile&&) noexcept;

    // Reads and parses the file at `path` and returns the result code (also
    // kept in resultCode()). UTF-8 with or without byte-order mark and UTF-16
    // with byte-order mark are accepted. With an error code no block is kept.
    int load(const QString& path);
    // Same, from bytes already in memory (the bytes of a file).
    int loadData(const QByteArray& bytes);

    int resultCode() const { return result_; }

    // The first language element whose `name` attribute equals `code`
    // without regard to case; an empty block when there is none.
    LanguageBlock block(QStringView code) const;
    // The language codes of the file in file order (all blocks, duplicates kept).
    QStringList languageCodes() const;

private:
    struct Parsed; // the parsed document and its language elements
    int parse(QByteArray bytes);
    int result_ = XmlResult::FileNotFound;
    std::unique_ptr<Parsed> parsed_;
};

// For each fixed key that `block` has: entry := its first text piece (empty
// when it has none). Keys the block lacks keep their previous text.
void fillTextTable(const LanguageBlock& block, TextTable& table);

// Where a data file of the program (languages.xml, help.html) is found: the
// current directory first, then beside the executable (its folder and its
// data/ subfolder), then the install prefix's share folder
// (<executable>/../share/tarvo-programmer). When none has the file, the path
// in the current directory is returned, so loading it reports the missing file.
QString findDataFile(const QString& fileName);
inline QString findLanguageFile() {
    return findDataFile(QStringLiteral("languages.xml"));
}
