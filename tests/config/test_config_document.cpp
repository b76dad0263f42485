// The configuration document without the window: bytes written, the lenient
// reader, the loading order.
#include "config/ConfigDocument.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace config;

namespace {

// Looks the element name up in the element table by linear search and returns its index. An
// unknown name records a non-fatal test failure and returns 0, so callers still index an existing
// row and the test goes on to report further mismatches.
int row(std::string_view element) {
    const auto& t = elementTable();
    for (std::size_t i = 0; i < t.size(); ++i)
        if (element == t[i].element)
            return static_cast<int>(i);
    ADD_FAILURE() << "no element " << element;
    return 0;
}

// Maps an element the reader did not find to the text "<missing>", so found and absent values
// compare against a plain string in one EXPECT_EQ.
std::string valueOf(const DocumentValues& d, std::string_view element) {
    const auto& v = d.values[static_cast<std::size_t>(row(element))];
    return v ? *v : std::string("<missing>");
}

// UTF-16 LE of an ASCII text.
std::string utf16le(std::string_view ascii, bool bom) {
    // Each ASCII byte followed by a zero byte is one little-endian UTF-16 code unit, and FF FE is
    // the little-endian byte order mark. Bytes of 0x80 and above would not give valid UTF-16 this
    // way, so callers pass ASCII only.
    std::string out = bom ? std::string("\xFF\xFE", 2) : std::string();
    for (char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

// A minimal well-formed document with three known elements; the encoding cases rebuild it in
// several byte forms, and the file-reading test writes it to disk.
const char* kSmall = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<wurzelQUILLON>\n"
                     "\t<pin value=\"1234\"/>\n\t<cb_shocks1 value=\"true\"/>\n\t<ring_type value=\"2\"/>\n"
                     "</wurzelQUILLON>\n";

} // namespace

TEST(ConfigDocument, WritesEveryElementInOrderWithEntitiesAndOnlyLfLineEnds) {
    // Each value is its own row index, so the written lines show the table order; three rows then
    // get values that need escaping or are empty.
    std::array<std::string, kElementCount> values;
    for (std::size_t i = 0; i < kElementCount; ++i)
        values[i] = std::to_string(i);
    values[static_cast<std::size_t>(row("ac"))] = "a&b<c>d\"e'f";
    values[static_cast<std::size_t>(row("pin"))] = "";
    values[static_cast<std::size_t>(row("pcnummer"))] = "1\r\n2\t3\n";

    const std::string full = buildDocument(values, false);
    const std::string lumo = buildDocument(values, true);
    // rfind with position 0 can only match at the very start, so this checks the prefix: a UTF-8
    // byte order mark, the declaration, the root and the first two rows, serialnumber holding 0
    // and firmware holding 1.
    EXPECT_EQ(full.rfind("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<wurzelQUILLON>\n"
                         "\t<serialnumber value=\"0\"/>\n\t<firmware value=\"1\"/>\n",
                         0),
              0u);
    // onhook with value 51 closing the element list shows it is the last row of the table.
    EXPECT_TRUE(full.ends_with("\t<onhook value=\"51\"/>\n</wurzelQUILLON>\n"));
    // Each of the five characters that have predefined entities comes out as its entity.
    EXPECT_NE(full.find("\t<ac value=\"a&amp;b&lt;c&gt;d&quot;e&apos;f\"/>\n"), std::string::npos);
    EXPECT_NE(full.find("\t<pin value=\"\"/>\n"), std::string::npos);
    // CR, LF and TAB inside a value are written as decimal character references, which a reader
    // decodes back instead of turning them into blanks.
    EXPECT_NE(full.find("\t<pcnummer value=\"1&#13;&#10;2&#9;3&#10;\"/>\n"), std::string::npos);
    // No raw CR anywhere: the value's CR became a reference and every line ends with LF only.
    EXPECT_EQ(full.find('\r'), std::string::npos);

    auto lines = [](const std::string& s) { return std::count(s.begin(), s.end(), '\n'); };
    // Counting LFs works because line breaks inside values are escaped: the full document has the
    // declaration line, the root's opening line, 52 element lines and the closing line. The Lumo
    // document has one element line fewer, and the next two checks show it is cb_dial_pause.
    EXPECT_EQ(lines(full), 2 + 52 + 1);
    EXPECT_EQ(lines(lumo), 2 + 51 + 1);
    EXPECT_NE(full.find("<cb_dial_pause "), std::string::npos);
    EXPECT_EQ(lumo.find("<cb_dial_pause "), std::string::npos);
}

TEST(ConfigDocument, ProposedFileName) {
    // The number is zero-padded to seven digits; a longer one, as 123456789, is written whole and
    // not cut.
    EXPECT_EQ(proposedFileName(0), "config_0000000.xml");
    EXPECT_EQ(proposedFileName(42), "config_0000042.xml");
    EXPECT_EQ(proposedFileName(1234567), "config_1234567.xml");
    EXPECT_EQ(proposedFileName(123456789), "config_123456789.xml");
}

TEST(ConfigDocument, WrittenValuesReadBackUnchanged) {
    std::array<std::string, kElementCount> values;
    for (std::size_t i = 0; i < kElementCount; ++i)
        values[i] = "v" + std::to_string(i);
    // Row 0 holds all five entity characters, row 1 leading and trailing blanks, row 2 nothing and
    // row 3 a two-byte UTF-8 character; each must come back byte for byte.
    values[0] = "&<>\"'";
    values[1] = "  12 ";
    values[2] = "";
    values[3] = "caf\xC3\xA9";
    // A reader turns line breaks and TABs standing in an attribute value into blanks.
    values[4] = "a\nb";
    values[5] = "\r\n";
    values[6] = "x\ry\tz";
    const DocumentValues d = parseDocument(buildDocument(values, false));
    ASSERT_EQ(d.status, ReadStatus::Ok);
    for (std::size_t i = 0; i < kElementCount; ++i) {
        // The ASSERT stops at the first row the reader did not find, so the dereference below
        // never touches an empty optional.
        ASSERT_TRUE(d.values[i].has_value()) << i;
        EXPECT_EQ(*d.values[i], values[i]) << i;
    }
}

TEST(ConfigDocument, ReaderAcceptsEncodingsAndAnyLetterCase) {
    const std::string plain = kSmall;
    // The cases show both byte order marks are optional, element and attribute names match in any
    // letter case, the declaration may be absent or in upper case, and a comment, an unknown
    // element, an element with a separate closing tag and an extra attribute before value are all
    // passed over.
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"UTF-8 with BOM", "\xEF\xBB\xBF" + plain},
        {"UTF-8 without BOM", plain},
        {"UTF-16 LE with BOM", utf16le(plain, true)},
        {"UTF-16 LE without BOM", utf16le(plain, false)},
        {"names in other case", "<WURZELQUILLON><PIN VALUE=\"1234\"/><Cb_Shocks1 Value=\"true\"/><RING_TYPE "
                                "value=\"2\"/></WURZELQUILLON>"},
        {"declaration in upper case, other elements around",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><!-- c --><wurzelquillon><x/><ring_type value=\"2\"/>"
         "<cb_shocks1 value=\"true\"></cb_shocks1><pin other=\"9\" value=\"1234\"/></wurzelquillon>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DocumentValues d = parseDocument(c.bytes);
        ASSERT_EQ(d.status, ReadStatus::Ok);
        EXPECT_EQ(valueOf(d, "pin"), "1234");
        EXPECT_EQ(valueOf(d, "cb_shocks1"), "true");
        EXPECT_EQ(valueOf(d, "ring_type"), "2");
        // ac occurs in none of the cases, so it must stay missing in each.
        EXPECT_EQ(valueOf(d, "ac"), "<missing>");
    }
}

TEST(ConfigDocument, ReaderFindsNothingInDamagedOrForeignFiles) {
    // The nested case shows the root must be the document element; a matching element further down
    // is not searched for. The binary case holds a NUL byte, which is reported as a forbidden
    // character rather than as not XML.
    const struct {
        const char* name;
        std::string bytes;
        ReadStatus status;
    } cases[] = {
        {"other root", "<languages><pin value=\"1\"/></languages>", ReadStatus::WrongRoot},
        {"root only nested", "<a><wurzelQUILLON><pin value=\"1\"/></wurzelQUILLON></a>",
         ReadStatus::WrongRoot},
        {"empty file", "", ReadStatus::NotXml},
        {"not XML", "serialnumber=1\npin=1234\n", ReadStatus::NotXml},
        // Elements before the damage are not taken either.
        {"cut off", "<wurzelQUILLON>\n\t<pin value=\"1234\"/>\n\t<ac val", ReadStatus::NotXml},
        {"unclosed root", "<wurzelQUILLON><pin value=\"1234\"/>", ReadStatus::NotXml},
        {"binary", std::string("\x00\x01\x02\xff<\x00", 6), ReadStatus::ForbiddenCharacter},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DocumentValues d = parseDocument(c.bytes);
        EXPECT_EQ(d.status, c.status);
        // Whatever the status, a refused document yields no element value at all.
        for (const auto& v : d.values)
            EXPECT_FALSE(v.has_value());
    }
}

// Files that are not well-formed are refused whole, with the fault named;
// what XML allows around the root still loads.
TEST(ConfigDocument, ReaderRefusesWhatIsNotWellFormed) {
    const std::string pin = "<pin value=\"1234\"/>";
    const std::string root = "<wurzelQUILLON>" + pin + "</wurzelQUILLON>";
    // Builds a UTF-16 document whose pin value starts with the code unit 0xD800 (bytes 00 D8 in
    // little-endian order) in place of '1'; the '2' after it is no low surrogate, so the high
    // surrogate stands alone.
    std::string lone = utf16le("<wurzelQUILLON><pin value=\"12\"/></wurzelQUILLON>", true);
    lone.replace(lone.find(std::string("1\0", 2)), 2, "\x00\xD8", 2); // a high surrogate alone
    // The cases also show that an attribute repeated in the same letter case is refused while one
    // repeated in another case is not, that a reference beyond the Unicode range is reported as
    // U+110000, and that references inside comments, CDATA sections and processing instructions
    // are not checked, while the empty references &#; and &#x; pass.
    const struct {
        const char* name;
        std::string bytes;
        ReadStatus status;
        // For BadEncoding the detail is the zero-based byte offset of the first bad byte, counted
        // from the file's start including any byte order mark. Example: FF follows
        // "<wurzelQUILLON>" (15 bytes), "<pin value=\"" (12) and "99" (2), giving 29; in UTF-16
        // the 27 ASCII characters before the bad unit take 54 bytes, plus 2 for the mark, giving
        // 56. For ForbiddenCharacter it names the code point as U+ with at least four hex digits.
        std::string detail;
    } cases[] = {
        {"second root", root + "<wurzelQUILLON/>", ReadStatus::OutsideRoot, ""},
        {"element before the root", "<x/>\n" + root, ReadStatus::OutsideRoot, ""},
        {"text after the root", root + "\n99\n", ReadStatus::OutsideRoot, ""},
        {"CDATA beside the root", root + "<![CDATA[x]]>", ReadStatus::OutsideRoot, ""},
        // The parser takes an attribute given twice; XML does not.
        {"an attribute twice", "<wurzelQUILLON><pin value=\"1234\" value=\"99\"/></wurzelQUILLON>",
         ReadStatus::NotXml, ""},
        {"an attribute twice on the root",
         "<wurzelQUILLON a=\"1\" b=\"2\" a=\"1\">" + pin + "</wurzelQUILLON>", ReadStatus::NotXml, ""},
        {"an attribute twice deeper down",
         "<wurzelQUILLON>" + pin + "<x><y b=\"1\" c=\"2\" b=\"3\"/></x></wurzelQUILLON>", ReadStatus::NotXml,
         ""},
        {"names that differ in case", "<wurzelQUILLON><pin value=\"1234\" VALUE=\"99\"/></wurzelQUILLON>",
         ReadStatus::Ok, ""},
        {"invalid UTF-8 in a value",
         "<wurzelQUILLON><pin value=\"99\xff"
         "9\"/></wurzelQUILLON>",
         ReadStatus::BadEncoding, "29"},
        {"overlong UTF-8", "<wurzelQUILLON><pin value=\"\xC0\xAF\"/></wurzelQUILLON>",
         ReadStatus::BadEncoding, "27"},
        {"UTF-8 of a surrogate", root + "<!--\xED\xA0\x80-->", ReadStatus::BadEncoding, "54"},
        {"UTF-8 cut off", root + "\xE2\x82", ReadStatus::BadEncoding, "50"},
        {"UTF-16 with a lone surrogate", lone, ReadStatus::BadEncoding, "56"},
        {"UTF-16 of odd length", utf16le(root, true) + "<", ReadStatus::BadEncoding, "102"},
        {"&#0; in a value", "<wurzelQUILLON><pin value=\"12&#0;34\"/></wurzelQUILLON>",
         ReadStatus::ForbiddenCharacter, "U+0000"},
        {"&#x1; in text", "<wurzelQUILLON>&#x1;" + pin + "</wurzelQUILLON>", ReadStatus::ForbiddenCharacter,
         "U+0001"},
        {"&#xFFFE;", "<wurzelQUILLON><ac value='&#xFFFE;'/></wurzelQUILLON>", ReadStatus::ForbiddenCharacter,
         "U+FFFE"},
        {"&#xD800;", "<wurzelQUILLON><ac value=\"&#xD800;\"/></wurzelQUILLON>",
         ReadStatus::ForbiddenCharacter, "U+D800"},
        // The parser's number would wrap round to 0.
        {"&#4294967296;", "<wurzelQUILLON><ac value=\"&#4294967296;\"/></wurzelQUILLON>",
         ReadStatus::ForbiddenCharacter, "U+110000"},
        {"a control character as it is", "<wurzelQUILLON><pin value=\"12\x01\"/></wurzelQUILLON>",
         ReadStatus::ForbiddenCharacter, "U+0001"},
        {"allowed around the root",
         "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!-- &#0; -->\n<wurzelQUILLON>" + pin +
             "<![CDATA[&#0;]]><?pi &#0;?><x a=\"&#9;&#10;&#13;&#x10FFFF;&#;&#x;\"/></wurzelQUILLON>\n"
             "<!-- after --><?pi?>\n",
         ReadStatus::Ok, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DocumentValues d = parseDocument(c.bytes);
        EXPECT_EQ(d.status, c.status);
        EXPECT_EQ(d.detail, c.detail);
        // Any status other than Ok leaves pin missing, so a refusal takes nothing from the file.
        EXPECT_EQ(valueOf(d, "pin"), c.status == ReadStatus::Ok ? "1234" : "<missing>");
    }
}

TEST(ConfigDocument, FirstElementOfANameCountsEvenWithoutItsAttribute) {
    // The first pin wins over the second; an ac without a value attribute still claims its name,
    // so the later ac that has one is not read; attribute names match in any case and the first
    // match, Value, gives the value.
    DocumentValues d =
        parseDocument("<wurzelQUILLON><pin value=\"1111\"/><pin value=\"2222\"/>"
                      "<ac/><ac value=\"99\"/><phrase Value=\"3\" value=\"4\"/></wurzelQUILLON>");
    ASSERT_EQ(d.status, ReadStatus::Ok);
    EXPECT_EQ(valueOf(d, "pin"), "1111");
    EXPECT_EQ(valueOf(d, "ac"), "<missing>");
    EXPECT_EQ(valueOf(d, "phrase"), "3");
}

TEST(ConfigDocument, EntitiesAndCharacterReferencesAreDecoded) {
    const DocumentValues d =
        parseDocument("<wurzelQUILLON><ac value=\"a&amp;b&lt;c&gt;d&quot;e&apos;f&#65;&#x42;"
                      "&#xe9;\"/></wurzelQUILLON>");
    ASSERT_EQ(d.status, ReadStatus::Ok);
    // Decimal and hexadecimal references are decoded, and a code point above ASCII, here U+00E9,
    // comes back as its UTF-8 bytes.
    EXPECT_EQ(valueOf(d, "ac"), "a&b<c>d\"e'fAB\xC3\xA9");
}

TEST(ConfigDocument, FlagAndIndexValues) {
    // Only the exact lowercase text "true" counts as set; other letter case, surrounding blanks,
    // "1" and "yes" are all false.
    EXPECT_TRUE(flagValue("true"));
    for (const char* v : {"TRUE", "True", "1", "", "true ", " true", "yes"})
        EXPECT_FALSE(flagValue(v)) << v;

    // indexValue skips leading blanks, takes one sign and the digits after it and ignores what
    // follows, so "2abc" gives 2; text without a digit gives -1, and a number above the int range
    // stops at 2147483647.
    const struct {
        const char* text;
        int index;
    } cases[] = {{"2", 2},  {"2abc", 2}, {"  3", 3},  {"0", 0},  {"+1", 1}, {"-1", -1},
                 {"-0", 0}, {"", -1},    {"abc", -1}, {" ", -1}, {"-", -1}, {"99999999999", 2147483647}};
    for (const auto& c : cases)
        EXPECT_EQ(indexValue(c.text), c.index) << '"' << c.text << '"';
}

TEST(ConfigDocument, EveryElementHasOneLoadingStep) {
    // Each step either names a table row (action None) or runs one of the three actions. The loop
    // checks that row steps name every row exactly once and that each row's loadStep is its step's
    // 1-based position.
    const auto& steps = loadSteps();
    std::set<int> rows;
    int actions = 0;
    for (std::size_t s = 0; s < steps.size(); ++s) {
        if (steps[s].action == LoadAction::None) {
            ASSERT_GE(steps[s].row, 0) << "step " << s + 1 << " is empty";
            EXPECT_TRUE(rows.insert(steps[s].row).second);
            EXPECT_EQ(elementTable()[static_cast<std::size_t>(steps[s].row)].loadStep,
                      static_cast<int>(s + 1));
        } else {
            ++actions;
        }
    }
    EXPECT_EQ(rows.size(), kElementCount);
    EXPECT_EQ(actions, 3);
    // The action steps sit at the 0-based positions 16, 35 and 54; the feature-package step is
    // skipped for templates, the options-word step runs for both kinds of load, and the
    // template-button step is skipped for configurations.
    EXPECT_EQ(steps[16].action, LoadAction::ApplyFeaturePackage);
    EXPECT_FALSE(steps[16].inTemplate);
    EXPECT_EQ(steps[35].action, LoadAction::ApplyOptionsWord);
    EXPECT_TRUE(steps[35].inTemplate && steps[35].inConfiguration);
    EXPECT_EQ(steps[54].action, LoadAction::EnableTemplateButtons);
    EXPECT_FALSE(steps[54].inConfiguration);
}

// Only regular files up to the size limit are read; a pipe or a device is
// never opened for reading, so nothing waits for a writer.
TEST(ConfigDocument, ReadsOnlyRegularFilesOfLimitedSize) {
    // mkdtemp replaces the XXXXXX with a unique name and creates the folder with access for its
    // owner only.
    char dir[] = "/tmp/tarvo_cfgXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string d = dir;
    std::ofstream(d + "/c.xml", std::ios::binary) << kSmall;
    ASSERT_EQ(mkfifo((d + "/fifo.xml").c_str(), 0600), 0);
    // The link points at the pipe, so it must be refused just as the pipe itself is.
    ASSERT_EQ(symlink((d + "/fifo.xml").c_str(), (d + "/link.xml").c_str()), 0);
    // Exactly at the limit, and one byte over it.
    const auto sized = [&](const char* name, std::size_t size) {
        // The blanks between head and tail make the file exactly size bytes long while it stays a
        // valid document whose pin is 1; size must be at least the length of the two parts.
        const std::string head = "<wurzelQUILLON>", tail = "<pin value=\"1\"/></wurzelQUILLON>";
        std::ofstream(d + name, std::ios::binary)
            << head << std::string(size - head.size() - tail.size(), ' ') << tail;
    };
    sized("/limit.xml", kMaxDocumentBytes);
    sized("/big.xml", kMaxDocumentBytes + 1);

    EXPECT_EQ(valueOf(readDocumentFile(d + "/c.xml"), "pin"), "1234");
    // A file of exactly kMaxDocumentBytes still loads; big.xml, one byte longer, is refused below
    // as TooLarge.
    EXPECT_EQ(valueOf(readDocumentFile(d + "/limit.xml"), "pin"), "1");
    // A path that does not exist gives CannotRead, while the folder itself, the pipe, the link and
    // the /dev/null device all give NotRegularFile.
    const struct {
        std::string path;
        ReadStatus status;
    } refused[] = {
        {d + "/missing.xml", ReadStatus::CannotRead},  {d, ReadStatus::NotRegularFile},
        {d + "/fifo.xml", ReadStatus::NotRegularFile}, // nobody writes into it: reading would wait
        {d + "/link.xml", ReadStatus::NotRegularFile}, {"/dev/null", ReadStatus::NotRegularFile},
        {d + "/big.xml", ReadStatus::TooLarge},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.path);
        const DocumentValues v = readDocumentFile(c.path);
        EXPECT_EQ(v.status, c.status);
        EXPECT_EQ(valueOf(v, "pin"), "<missing>");
    }
    // rmdir only removes an empty folder, so every file made above is removed first; missing.xml
    // was never made.
    for (const char* n : {"/c.xml", "/fifo.xml", "/link.xml", "/limit.xml", "/big.xml"})
        std::remove((d + n).c_str());
    rmdir(dir);
}
