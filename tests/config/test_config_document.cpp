// The configuration document without the window: bytes written, the lenient
// reader, the loading order.
#include "config/ConfigDocument.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <string>

using namespace config;

namespace {

int row(std::string_view element) {
    const auto& t = elementTable();
    for (std::size_t i = 0; i < t.size(); ++i)
        if (element == t[i].element)
            return static_cast<int>(i);
    ADD_FAILURE() << "no element " << element;
    return 0;
}

std::string valueOf(const DocumentValues& d, std::string_view element) {
    const auto& v = d.values[static_cast<std::size_t>(row(element))];
    return v ? *v : std::string("<missing>");
}

// UTF-16 LE of an ASCII text.
std::string utf16le(std::string_view ascii, bool bom) {
    std::string out = bom ? std::string("\xFF\xFE", 2) : std::string();
    for (char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

const char* kSmall = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<wurzelQUILLON>\n"
                     "\t<pin value=\"1234\"/>\n\t<cb_shocks1 value=\"true\"/>\n\t<ring_type value=\"2\"/>\n"
                     "</wurzelQUILLON>\n";

} // namespace

TEST(ConfigDocument, WritesEveryElementInOrderWithEntitiesAndOnlyLfLineEnds) {
    std::array<std::string, kElementCount> values;
    for (std::size_t i = 0; i < kElementCount; ++i)
        values[i] = std::to_string(i);
    values[static_cast<std::size_t>(row("ac"))] = "a&b<c>d\"e'f";
    values[static_cast<std::size_t>(row("pin"))] = "";

    const std::string full = buildDocument(values, false);
    const std::string lumo = buildDocument(values, true);
    EXPECT_EQ(full.rfind("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<wurzelQUILLON>\n"
                         "\t<serialnumber value=\"0\"/>\n\t<firmware value=\"1\"/>\n",
                         0),
              0u);
    EXPECT_TRUE(full.ends_with("\t<onhook value=\"51\"/>\n</wurzelQUILLON>\n"));
    EXPECT_NE(full.find("\t<ac value=\"a&amp;b&lt;c&gt;d&quot;e&apos;f\"/>\n"), std::string::npos);
    EXPECT_NE(full.find("\t<pin value=\"\"/>\n"), std::string::npos);
    EXPECT_EQ(full.find('\r'), std::string::npos);

    auto lines = [](const std::string& s) { return std::count(s.begin(), s.end(), '\n'); };
    EXPECT_EQ(lines(full), 2 + 52 + 1);
    EXPECT_EQ(lines(lumo), 2 + 51 + 1);
    EXPECT_NE(full.find("<cb_dial_pause "), std::string::npos);
    EXPECT_EQ(lumo.find("<cb_dial_pause "), std::string::npos);
}

TEST(ConfigDocument, ProposedFileName) {
    EXPECT_EQ(proposedFileName(0), "config_0000000.xml");
    EXPECT_EQ(proposedFileName(42), "config_0000042.xml");
    EXPECT_EQ(proposedFileName(1234567), "config_1234567.xml");
    EXPECT_EQ(proposedFileName(123456789), "config_123456789.xml");
}

TEST(ConfigDocument, WrittenValuesReadBackUnchanged) {
    std::array<std::string, kElementCount> values;
    for (std::size_t i = 0; i < kElementCount; ++i)
        values[i] = "v" + std::to_string(i);
    values[0] = "&<>\"'";
    values[1] = "  12 ";
    values[2] = "";
    values[3] = "caf\xC3\xA9";
    const DocumentValues d = parseDocument(buildDocument(values, false));
    ASSERT_EQ(d.status, ReadStatus::Ok);
    for (std::size_t i = 0; i < kElementCount; ++i) {
        ASSERT_TRUE(d.values[i].has_value()) << i;
        EXPECT_EQ(*d.values[i], values[i]) << i;
    }
}

TEST(ConfigDocument, ReaderAcceptsEncodingsAndAnyLetterCase) {
    const std::string plain = kSmall;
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
        EXPECT_EQ(valueOf(d, "ac"), "<missing>");
    }
}

TEST(ConfigDocument, ReaderFindsNothingInDamagedOrForeignFiles) {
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
        {"binary", std::string("\x00\x01\x02\xff<\x00", 6), ReadStatus::NotXml},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DocumentValues d = parseDocument(c.bytes);
        EXPECT_EQ(d.status, c.status);
        for (const auto& v : d.values)
            EXPECT_FALSE(v.has_value());
    }
}

TEST(ConfigDocument, FirstElementOfANameCountsEvenWithoutItsAttribute) {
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
    EXPECT_EQ(valueOf(d, "ac"), "a&b<c>d\"e'fAB\xC3\xA9");
}

TEST(ConfigDocument, FlagAndIndexValues) {
    EXPECT_TRUE(flagValue("true"));
    for (const char* v : {"TRUE", "True", "1", "", "true ", " true", "yes"})
        EXPECT_FALSE(flagValue(v)) << v;

    const struct {
        const char* text;
        int index;
    } cases[] = {{"2", 2},  {"2abc", 2}, {"  3", 3},  {"0", 0},  {"+1", 1}, {"-1", -1},
                 {"-0", 0}, {"", -1},    {"abc", -1}, {" ", -1}, {"-", -1}, {"99999999999", 2147483647}};
    for (const auto& c : cases)
        EXPECT_EQ(indexValue(c.text), c.index) << '"' << c.text << '"';
}

TEST(ConfigDocument, EveryElementHasOneLoadingStep) {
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
    EXPECT_EQ(steps[16].action, LoadAction::ApplyFeaturePackage);
    EXPECT_FALSE(steps[16].inTemplate);
    EXPECT_EQ(steps[35].action, LoadAction::ApplyOptionsWord);
    EXPECT_TRUE(steps[35].inTemplate && steps[35].inConfiguration);
    EXPECT_EQ(steps[54].action, LoadAction::EnableTemplateButtons);
    EXPECT_FALSE(steps[54].inConfiguration);
}

TEST(ConfigDocument, ReadsFilesAndRefusesWhatIsNoFile) {
    char dir[] = "/tmp/tarvo_cfgXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/c.xml";
    std::ofstream(path, std::ios::binary) << kSmall;
    EXPECT_EQ(valueOf(readDocumentFile(path), "pin"), "1234");

    EXPECT_EQ(readDocumentFile(std::string(dir) + "/missing.xml").status, ReadStatus::CannotRead);
    EXPECT_EQ(readDocumentFile(dir).status, ReadStatus::CannotRead);

    // A huge file is refused, not read into memory whole.
    const std::string big = std::string(dir) + "/big.xml";
    {
        std::ofstream out(big, std::ios::binary);
        out << "<wurzelQUILLON>";
        out << std::string(kMaxDocumentBytes, ' ');
        out << "<pin value=\"1\"/></wurzelQUILLON>";
    }
    EXPECT_EQ(readDocumentFile(big).status, ReadStatus::CannotRead);
    std::remove(path.c_str());
    std::remove(big.c_str());
    rmdir(dir);
}
