// The language-file reader: result codes, blocks, keys, text pieces, hints,
// encodings and the text table.
#include "app/LanguageFile.h"
#include "app/TextTable.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Wraps a C string as bytes up to its first NUL without re-encoding, so the case tables can hold
// raw byte sequences next to arrays built in other ways.
QByteArray utf8(const char* text) {
    return QByteArray(text);
}

// Two blocks shared by several tests: EN holds a hinted entry and a key that DE lacks, and the
// truncation cases cut this exact text at known offsets.
const char* kSmallFile = R"(<?xml version="1.0" encoding="utf-8"?>
<languages>
  <language name="DE">
    <LabelAc>Authentifizierungscode</LabelAc>
  </language>
  <language name="EN">
    <LabelAc>Authentication code<Hint>Eight digits</Hint></LabelAc>
    <labelStatus4>No answer from the device</labelStatus4>
  </language>
</languages>
)";

// Each case feeds raw bytes to loadData and expects the same code from its return value and from
// resultCode, and afterwards no block and no language code at all.
TEST(LanguageReader, ResultCodesOfBrokenFiles) {
    struct Case {
        const char* name;
        QByteArray bytes;
        int code;
    };
    // The truncation offsets come from indexOf: five bytes into "Authentication" leaves an element
    // whose text runs to the end of the data, and nine bytes into "</LabelAc>" leaves "</LabelAc"
    // without its closing bracket.
    const QByteArray valid(kSmallFile);
    const Case cases[] = {
        {"empty file", QByteArray(), XmlResult::NoXmlData},
        {"only white space", utf8(" \r\n\t "), XmlResult::NoXmlData},
        {"only a byte-order mark", utf8("\xEF\xBB\xBF"), XmlResult::NoXmlData},
        {"text without any tag", utf8("just some words"), XmlResult::NoElements},
        {"no languages root", utf8("<config><language name=\"EN\"/></config>"), XmlResult::FirstTagNotFound},
        {"truncated inside a text", valid.left(valid.indexOf("Authentication") + 5),
         XmlResult::UnmatchedEndTag},
        {"truncated inside an end tag", valid.left(valid.indexOf("</LabelAc>") + 9),
         XmlResult::MissingEndTagName},
        {"wrong end tag", utf8("<languages><language name=\"EN\"></langage></languages>"),
         XmlResult::UnmatchedEndTag},
        {"excess end tag", utf8("<languages></languages></language>"), XmlResult::UnmatchedEndTag},
        {"tag without name", utf8("<languages><></languages>"), XmlResult::MissingStartTagName},
        {"attribute without quotes", utf8("<languages><language name=EN></language></languages>"),
         XmlResult::UnexpectedToken},
        {"broken comment", utf8("<languages><!-- x -></languages>"), XmlResult::UnexpectedToken},
    };
    for (const Case& c : cases) {
        LanguageFile file;
        EXPECT_EQ(file.loadData(c.bytes), c.code) << c.name;
        EXPECT_EQ(file.resultCode(), c.code) << c.name;
        // With an error nothing of the file is used, not even the part before the fault.
        EXPECT_TRUE(file.block(u"EN").isEmpty()) << c.name;
        EXPECT_TRUE(file.languageCodes().isEmpty()) << c.name;
    }
}

// A path that does not exist and a path that names a directory both give FileNotFound, and the
// result text is then read back from the stored code.
TEST(LanguageReader, MissingFileAndDirectoryGiveFileNotFound) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    LanguageFile file;
    EXPECT_EQ(file.load(dir.filePath("languages.xml")), XmlResult::FileNotFound);
    EXPECT_EQ(file.load(dir.path()), XmlResult::FileNotFound);
    EXPECT_EQ(xmlResultText(file.resultCode()), "Error: File not found");
}

// Writes kSmallFile to a temporary directory so that load goes through a real path instead of
// loadData.
TEST(LanguageReader, LoadReplacesAnEarlierFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile out(dir.filePath("languages.xml"));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(kSmallFile);
    // Closing flushes the bytes before load opens the same path.
    out.close();

    LanguageFile file;
    ASSERT_EQ(file.load(out.fileName()), XmlResult::NoError);
    EXPECT_EQ(file.languageCodes(), QStringList({"DE", "EN"}));
    // A later failing load drops the blocks of the earlier one.
    EXPECT_EQ(file.load(dir.filePath("missing.xml")), XmlResult::FileNotFound);
    EXPECT_TRUE(file.block(u"EN").isEmpty());
}

// Pins the text of single numeric codes and the fallback: -1, 20 and XmlResult::Other all give
// "Unknown"; codes 0 to 2 count as usable, 3 and 10 do not.
TEST(LanguageReader, ResultTexts) {
    EXPECT_EQ(xmlResultText(0), "No error");
    EXPECT_EQ(xmlResultText(1), "Warning: Unmatched end tag");
    EXPECT_EQ(xmlResultText(3), "Error: No XML data");
    EXPECT_EQ(xmlResultText(11), "Error: First Tag not found");
    EXPECT_EQ(xmlResultText(13), "Error: unable to convert between WideChar and MultiByte chars");
    EXPECT_EQ(xmlResultText(19), "Error: Base64 decode output buffer is too small");
    for (int other : {-1, 20, int(XmlResult::Other)})
        EXPECT_EQ(xmlResultText(other), "Unknown") << other;
    EXPECT_TRUE(xmlResultUsable(0));
    EXPECT_TRUE(xmlResultUsable(1));
    EXPECT_TRUE(xmlResultUsable(2));
    EXPECT_FALSE(xmlResultUsable(3));
    EXPECT_FALSE(xmlResultUsable(10));
}

// Root, language tag and attribute names match regardless of case; inside a block the first
// spelling of a key wins and is the one listed, while a second EN block, a non-language element
// and a second root are all passed over without an error.
TEST(LanguageReader, NamesAndCodesIgnoreCaseAndFirstMatchWins) {
    LanguageFile file;
    ASSERT_EQ(file.loadData(R"(<LANGUAGES>
        <Language NAME="en"><LabelAc>first</LabelAc><LABELAC>second</LABELAC></Language>
        <language name="EN"><LabelAc>other block</LabelAc></language>
        <other name="RU"><LabelAc>not a language element</LabelAc></other>
        <language name="ru"><labelac>russian</labelac></language>
      </LANGUAGES>
      <languages><language name="SP"><LabelAc>second root is ignored</LabelAc></language></languages>)"),
              XmlResult::NoError);

    // The block code is also looked up regardless of case, so "En" finds the block named "en",
    // while the partial code "E" and the empty key find nothing.
    const LanguageBlock en = file.block(u"En");
    ASSERT_NE(en.find(u"labelac"), nullptr);
    EXPECT_EQ(en.find(u"labelac")->pieces, QStringList{"first"});
    EXPECT_EQ(en.keys(), QStringList{"LabelAc"});
    EXPECT_EQ(file.block(u"RU").find(u"LabelAc")->pieces, QStringList{"russian"});
    EXPECT_TRUE(file.block(u"SP").isEmpty());
    EXPECT_TRUE(file.block(u"E").isEmpty());
    EXPECT_EQ(en.find(u"LabelPin"), nullptr);
    EXPECT_EQ(en.find(u""), nullptr);
}

// U+FEFF may start an XML name; it stays part of the key and of the language
// code instead of vanishing (an element named U+FEFF alone was once listed as
// the empty key that no lookup finds).
TEST(LanguageReader, LeadingZeroWidthNoBreakSpaceStaysInNames) {
    LanguageFile file;
    // The language name carries the same leading sequence, so plain "DE" finds no block and only
    // the code with U+FEFF in front does.
    ASSERT_EQ(file.loadData(utf8("<languages><language name='\xEF\xBB\xBF" "DE'>"
                                 "<\xEF\xBB\xBF>a</\xEF\xBB\xBF><\xEF\xBB\xBFLabelAc>b</\xEF\xBB\xBFLabelAc>"
                                 "</language></languages>")),
              XmlResult::NoError);
    EXPECT_TRUE(file.block(u"DE").isEmpty());
    const LanguageBlock block = file.block(u"\uFEFFDE");
    // Both keys are listed in document order, and each listed key must find its own entry, which
    // fails if a name is stored in one form and listed in another.
    EXPECT_EQ(block.keys(), (QStringList{QStringLiteral("\uFEFF"), QStringLiteral("\uFEFFLabelAc")}));
    for (const QString& key : block.keys())
        EXPECT_NE(block.find(key), nullptr) << key.size();
    EXPECT_EQ(block.find(u"LabelAc"), nullptr);

    // A name cut short inside a UTF-8 sequence keeps a replacement character.
    ASSERT_EQ(file.loadData(utf8("<languages><language name='EN'><\xE4>a</\xE4></language></languages>")),
              XmlResult::NoError);
    // The same object is loaded a second time; its only key is then a single replacement
    // character, and that listed key must still lead back to its entry.
    const LanguageBlock en = file.block(u"EN");
    ASSERT_EQ(en.keys(), QStringList{QStringLiteral("\uFFFD")});
    EXPECT_NE(en.find(en.keys().front()), nullptr);
}

// One element per reading rule: <br/> splits text into pieces, each piece is trimmed and blank
// ones are dropped, entities and CDATA are decoded, and a Hint child's text goes to hintPieces
// rather than pieces.
TEST(LanguageReader, TextPiecesAndHints) {
    LanguageFile file;
    ASSERT_EQ(
        file.loadData("<languages><language name='EN'>"
                      "<TwoLines>\r\n\t  First line  <br/>\n second line\t</TwoLines>"
                      "<BlankPiece>  \r\n <br/> text <br/>\t</BlankPiece>"
                      "<Entities>Tom &amp; Jerry &lt;&#x416;&gt; &bogus;<![CDATA[ raw <x> ]]></Entities>"
                      "<NonBreaking>\xC2\xA0kept\xC2\xA0</NonBreaking>"
                      "<WithHint>Caption<Hint> line 1 <br/> line 2 </Hint>after</WithHint>"
                      "<EmptyHint><hint/></EmptyHint>"
                      "<Empty/>"
                      "</language></languages>"),
        XmlResult::NoError);
    const LanguageBlock en = file.block(u"EN");

    struct Case {
        const char* key;
        QStringList pieces;
        bool hasHint;
        QStringList hint;
    };
    // CDATA gives a piece of its own after the entity text; in WithHint the text on either side of
    // the Hint child becomes two pieces; EmptyHint and Empty differ only in hasHint.
    const Case cases[] = {
        {"TwoLines", {"First line", "second line"}, false, {}},
        {"BlankPiece", {"text"}, false, {}},
        // Unknown entities stay as written.
        {"Entities", {QString::fromUtf8("Tom & Jerry <\xD0\x96> &bogus;"), "raw <x>"}, false, {}},
        // Only blanks, tabs, CR and LF are trimmed.
        {"NonBreaking", {QString::fromUtf8("\xC2\xA0kept\xC2\xA0")}, false, {}},
        {"WithHint", {"Caption", "after"}, true, {"line 1", "line 2"}},
        {"EmptyHint", {}, true, {}},
        {"Empty", {}, false, {}},
    };
    // ASSERT_NE ends the test at a missing key, so the checks below never read through a null
    // entry.
    for (const Case& c : cases) {
        const LanguageEntry* entry = en.find(QString::fromLatin1(c.key));
        ASSERT_NE(entry, nullptr) << c.key;
        EXPECT_EQ(entry->pieces, c.pieces) << c.key;
        EXPECT_EQ(entry->hasHint, c.hasHint) << c.key;
        EXPECT_EQ(entry->hintPieces, c.hint) << c.key;
    }
}

// One document as UTF-8 with and without a byte-order mark and as UTF-16 in both byte orders, each
// with its mark prepended by hand, must give the same single piece; the block is looked up as "ru"
// though written "RU".
TEST(LanguageReader, Encodings) {
    const QString text = QString::fromUtf8("<languages><language name=\"RU\">"
                                           "<LabelAc>\xD0\x9A\xD0\xBE\xD0\xB4 AC</LabelAc>"
                                           "</language></languages>");
    const QString expected = QString::fromUtf8("\xD0\x9A\xD0\xBE\xD0\xB4 AC");
    QStringEncoder toUtf16le(QStringEncoder::Utf16LE);
    QStringEncoder toUtf16be(QStringEncoder::Utf16BE);
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"UTF-8", text.toUtf8()},
        {"UTF-8 with byte-order mark", QByteArray("\xEF\xBB\xBF") + text.toUtf8()},
        {"UTF-16 LE with byte-order mark", QByteArray("\xFF\xFE") + QByteArray(toUtf16le(text))},
        {"UTF-16 BE with byte-order mark", QByteArray("\xFE\xFF") + QByteArray(toUtf16be(text))},
    };
    for (const Case& c : cases) {
        LanguageFile file;
        ASSERT_EQ(file.loadData(c.bytes), XmlResult::NoError) << c.name;
        const LanguageEntry* entry = file.block(u"ru").find(u"LabelAc");
        ASSERT_NE(entry, nullptr) << c.name;
        EXPECT_EQ(entry->pieces, QStringList{expected}) << c.name;
    }
    // A UTF-16 file holding only blanks is an empty file.
    LanguageFile blank;
    // Blanks after a UTF-16 mark count as no XML data, the same result as the blank UTF-8 case in
    // the result-code table.
    EXPECT_EQ(blank.loadData(QByteArray("\xFF\xFE") + QByteArray(toUtf16le(QStringLiteral("  \n")))),
              XmlResult::NoXmlData);
}

// fillTextTable writes each fixed key's first piece, or an empty string when the element has no
// piece, matches names regardless of case, and leaves slots whose key is absent untouched.
TEST(LanguageTextTable, FilledFromTheBlock) {
    LanguageFile file;
    ASSERT_EQ(file.loadData("<languages><language name='EN'>"
                            "<labelTitel>Tarvo<br/>second piece</labelTitel>"
                            "<LABELSTATUS4>No answer</LABELSTATUS4>"
                            "<labelStatus9></labelStatus9>"
                            "<labelZEPRA><Hint>only a hint</Hint></labelZEPRA>"
                            "</language></languages>"),
              XmlResult::NoError);
    // Three slots are filled beforehand so overwritten slots can be told apart from kept ones.
    TextTable table;
    table[TextKey::labelStatus9] = "old 9";
    table[TextKey::labelStatus5] = "old 5";
    table[TextKey::labelZEPRA] = "old zepra";
    fillTextTable(file.block(u"EN"), table);

    EXPECT_EQ(table[TextKey::labelTitel], "Tarvo"); // first piece only
    EXPECT_EQ(table[TextKey::labelStatus4], "No answer");
    EXPECT_EQ(table[TextKey::labelStatus9], "");      // present but empty: emptied
    EXPECT_EQ(table[TextKey::labelZEPRA], "");        // present without text piece
    EXPECT_EQ(table[TextKey::labelStatus5], "old 5"); // missing: kept

    // An empty block (missing language) changes nothing.
    fillTextTable(LanguageBlock(), table);
    // The title set by the first fill survives the empty block.
    EXPECT_EQ(table[TextKey::labelTitel], "Tarvo");
}

// findLanguageFile takes languages.xml from the current directory first; the empty file written
// here only has to exist.
TEST(LanguageDataFile, CurrentDirectoryComesFirst) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The current directory is restored right after the two lookups, before any of the checks.
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    QFile out(dir.filePath("languages.xml"));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.close();
    const QString found = findLanguageFile();
    const QString missing = findDataFile("no-such-file.xml");
    QDir::setCurrent(before);

    // Canonical paths are compared because the found path may be relative or pass through links.
    EXPECT_EQ(QFileInfo(found).canonicalFilePath(), QFileInfo(out.fileName()).canonicalFilePath());
    // Not found anywhere: the path in the current directory, so loading reports the missing file.
    EXPECT_EQ(QFileInfo(missing).fileName(), "no-such-file.xml");
    // The directory part of the fallback path must be the current directory as it was during the
    // lookup.
    EXPECT_EQ(QFileInfo(QFileInfo(missing).path()).canonicalFilePath(),
              QFileInfo(dir.path()).canonicalFilePath());
}

} // namespace
