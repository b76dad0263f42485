#include "app/LanguageFile.h"
#include "app/TextTable.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <array>
#include <optional>

#include <pugixml.hpp>

namespace {

constexpr std::array<const char*, 20> kResultTexts = {
    "No error",
    "Warning: Unmatched end tag",
    "Warning: No XML tag found",
    "Error: No XML data",
    "Error: Missing start tag name",
    "Error: Missing end tag name",
    "Error: Unmatched end tag",
    "Error: Unmatched clear tag end",
    "Error: Unexpected token found",
    "Error: No elements found",
    "Error: File not found",
    "Error: First Tag not found",
    "Error: Unknown character entity",
    "Error: unable to convert between WideChar and MultiByte chars",
    "Error: unable to open file for writing",
    "Error: cannot write into file",
    "Warning: Base64-string length is not a multiple of 4",
    "Error: Base64-string contains an illegal character",
    "Warning: Base64-string is truncated",
    "Error: Base64 decode output buffer is too small",
};

// How pugixml's parse results map onto the reader's result codes. pugixml
// stops at the first fault, so every fault is an error (nothing of the file is
// used); the warnings 1 and 2 are never produced by this reader. Unknown
// entities are kept as written (pugixml does not report them), so code 12 is
// not produced either.
//
//   pugixml status                         code  text
//   status_ok                               0    No error
//   (file of zero length, only a byte-order
//    mark or only white space)              3    Error: No XML data
//   status_unrecognized_tag ("<>", "< a")   4    Error: Missing start tag name
//   status_bad_end_element (an end tag cut
//    short or with junk after its name)     5    Error: Missing end tag name
//   status_end_element_mismatch (a wrong
//    or excess end tag, an element left open
//    at the end of a truncated file)        6    Error: Unmatched end tag
//   status_bad_start_element, _attribute,
//    _pcdata, _pi, _comment, _cdata, _doctype 8  Error: Unexpected token found
//   status_no_document_element (content,
//    but no element at all)                 9    Error: No elements found
//   status_file_not_found, status_io_error 10    Error: File not found
//   (no top-level element "languages")     11    Error: First Tag not found
//   status_out_of_memory, _internal_error,
//    anything else                         99    Unknown
int mapParseStatus(pugi::xml_parse_status status) {
    switch (status) {
    case pugi::status_ok:
        return XmlResult::NoError;
    case pugi::status_file_not_found:
    case pugi::status_io_error:
        return XmlResult::FileNotFound;
    case pugi::status_unrecognized_tag:
        return XmlResult::MissingStartTagName;
    case pugi::status_bad_end_element:
        return XmlResult::MissingEndTagName;
    case pugi::status_end_element_mismatch:
        return XmlResult::UnmatchedEndTag;
    case pugi::status_bad_start_element:
    case pugi::status_bad_attribute:
    case pugi::status_bad_pcdata:
    case pugi::status_bad_pi:
    case pugi::status_bad_comment:
    case pugi::status_bad_cdata:
    case pugi::status_bad_doctype:
        return XmlResult::UnexpectedToken;
    case pugi::status_no_document_element:
        return XmlResult::NoElements;
    default:
        return XmlResult::Other;
    }
}

// True when the bytes hold nothing but a byte-order mark and white space
// (NUL bytes count as white space so UTF-16 blanks are recognised too).
bool isBlank(const QByteArray& bytes) {
    qsizetype start = 0;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        start = 3;
    else if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        start = 2;
    for (qsizetype i = start; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '\0')
            return false;
    }
    return true;
}

// A name or text of the document as written. QString::fromUtf8 would drop
// a leading U+FEFF, which XML allows at the start of a name: an element named
// so would become the empty key, listed by keys() and found by no lookup.
// Stateless: a sequence cut short at the end gives U+FFFD, not nothing.
QString fromDocument(const char* utf8) {
    QStringDecoder decode(QStringConverter::Utf8,
                          QStringConverter::Flag::ConvertInitialBom | QStringConverter::Flag::Stateless);
    return decode(QByteArrayView(utf8));
}

bool sameName(const char* a, QLatin1StringView b) {
    return fromDocument(a).compare(b, Qt::CaseInsensitive) == 0;
}

bool isPieceBlank(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

QString trimPiece(const QString& s) {
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && isPieceBlank(s[begin]))
        ++begin;
    while (end > begin && isPieceBlank(s[end - 1]))
        --end;
    return s.mid(begin, end - begin);
}

// The character data between the element's child elements, trimmed, blank
// pieces dropped.
QStringList textPieces(const pugi::xml_node& element) {
    QStringList pieces;
    for (const pugi::xml_node& child : element.children()) {
        if (child.type() != pugi::node_pcdata && child.type() != pugi::node_cdata)
            continue;
        QString piece = trimPiece(fromDocument(child.value()));
        if (!piece.isEmpty())
            pieces.append(piece);
    }
    return pieces;
}

pugi::xml_node firstChildElement(const pugi::xml_node& parent, QLatin1StringView name) {
    for (const pugi::xml_node& child : parent.children()) {
        if (child.type() == pugi::node_element && sameName(child.name(), name))
            return child;
    }
    return {};
}

QString attributeValue(const pugi::xml_node& element, QLatin1StringView name) {
    for (const pugi::xml_attribute& attr : element.attributes()) {
        if (sameName(attr.name(), name))
            return fromDocument(attr.value());
    }
    return {};
}

} // namespace

QString xmlResultText(int code) {
    if (code < 0 || code >= static_cast<int>(kResultTexts.size()))
        return QStringLiteral("Unknown");
    return QString::fromLatin1(kResultTexts[static_cast<size_t>(code)]);
}

bool xmlResultUsable(int code) {
    return code == XmlResult::NoError || code == XmlResult::WarnUnmatchedEndTag ||
           code == XmlResult::WarnNoXmlTag;
}

const LanguageEntry* LanguageBlock::find(QStringView key) const {
    if (key.isEmpty())
        return nullptr;
    auto it = entries_.constFind(key.toString().toLower());
    return it == entries_.constEnd() ? nullptr : &it.value();
}

void LanguageBlock::add(const QString& key, LanguageEntry entry) {
    const QString folded = key.toLower();
    if (entries_.contains(folded))
        return; // the first element of a name wins
    entries_.insert(folded, std::move(entry));
    order_.append(key);
}

// The parsed file: the bytes it was parsed from (pugixml parses them in
// place and points into them), the document, and the language elements in
// file order with their codes and, once asked for, their texts (kept, so a
// block handed out stays valid as long as the file, as the entries that
// find() points to).
struct LanguageFile::Parsed {
    struct Language {
        QString code;
        pugi::xml_node element;
        std::optional<LanguageBlock> texts;
    };
    QByteArray bytes;
    pugi::xml_document doc;
    std::vector<Language> languages;
};

LanguageFile::LanguageFile() = default;
LanguageFile::~LanguageFile() = default;
LanguageFile::LanguageFile(LanguageFile&&) noexcept = default;
LanguageFile& LanguageFile::operator=(LanguageFile&&) noexcept = default;

int LanguageFile::load(const QString& path) {
    parsed_.reset();
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        result_ = XmlResult::FileNotFound;
        return result_;
    }
    return parse(file.readAll());
}

int LanguageFile::loadData(const QByteArray& bytes) {
    return parse(bytes);
}

int LanguageFile::parse(QByteArray bytes) {
    parsed_.reset();
    if (isBlank(bytes)) {
        result_ = XmlResult::NoXmlData;
        return result_;
    }
    auto parsed = std::make_unique<Parsed>();
    parsed->bytes = std::move(bytes);
    char* data = parsed->bytes.data(); // parsing in place writes into the bytes (detached from the caller's)
    const pugi::xml_parse_result result = parsed->doc.load_buffer_inplace(
        data, static_cast<size_t>(parsed->bytes.size()), pugi::parse_default, pugi::encoding_auto);
    result_ = mapParseStatus(result.status);
    if (!xmlResultUsable(result_))
        return result_;

    const pugi::xml_node root = firstChildElement(parsed->doc, QLatin1StringView("languages"));
    if (!root) {
        result_ = XmlResult::FirstTagNotFound;
        return result_;
    }
    for (const pugi::xml_node& language : root.children()) {
        if (language.type() == pugi::node_element && sameName(language.name(), QLatin1StringView("language")))
            parsed->languages.push_back({attributeValue(language, QLatin1StringView("name")), language, {}});
    }
    parsed_ = std::move(parsed);
    return result_;
}

LanguageBlock LanguageFile::block(QStringView code) const {
    if (!parsed_)
        return {};
    for (Parsed::Language& language : parsed_->languages) {
        if (language.code.compare(code, Qt::CaseInsensitive) != 0)
            continue;
        if (language.texts)
            return *language.texts;
        LanguageBlock block;
        for (const pugi::xml_node& key : language.element.children()) {
            if (key.type() != pugi::node_element)
                continue;
            LanguageEntry entry;
            entry.pieces = textPieces(key);
            if (const pugi::xml_node hint = firstChildElement(key, QLatin1StringView("Hint"))) {
                entry.hasHint = true;
                entry.hintPieces = textPieces(hint);
            }
            block.add(fromDocument(key.name()), std::move(entry));
        }
        language.texts = block;
        return block;
    }
    return {};
}

QStringList LanguageFile::languageCodes() const {
    QStringList codes;
    if (parsed_) {
        for (const Parsed::Language& language : parsed_->languages)
            codes.append(language.code);
    }
    return codes;
}

void fillTextTable(const LanguageBlock& block, TextTable& table) {
    for (int i = 0; i < TextTable::Count; ++i) {
        if (const LanguageEntry* entry = block.find(QString::fromLatin1(TextTable::keyName(i))))
            table.at(i) = entry->pieces.value(0);
    }
}

QString findDataFile(const QString& fileName) {
    const QString inCurrent = QDir::current().absoluteFilePath(fileName);
    QStringList candidates{inCurrent};
    if (QCoreApplication::instance() != nullptr) {
        const QDir exeDir(QCoreApplication::applicationDirPath());
        candidates << exeDir.filePath(fileName) << exeDir.filePath(QStringLiteral("data/") + fileName)
                   << exeDir.filePath(QStringLiteral("../share/tarvo-programmer/") + fileName);
    }
#ifdef TARVO_DATA_DIR
    candidates << QDir(QStringLiteral(TARVO_DATA_DIR)).filePath(fileName);
#endif
    for (const QString& path : candidates) {
        if (QFileInfo(path).isFile())
            return QDir::cleanPath(path);
    }
    return inCurrent;
}
