// The sequence value: parsing, writing, options, raw form.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "vartype/VTVector.h"
#include "vartype/Vartype.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

std::string Text(const CVTVector& v) {
    return VartypeToText(v);
}

CVTVector Make(const Bytes& bytes, const char* format = nullptr) {
    CVTVector v(bytes.data(), bytes.size());
    if (format != nullptr) {
        EXPECT_TRUE(v.SetOption(format));
    }
    return v;
}

struct ParseCase {
    const char* text;
    std::size_t consumed; // 0: failure
    Bytes bytes;          // after the call (on failure: the bytes before the fault)
};

TEST(VectorFromText, Table) {
    const ParseCase cases[] = {
        {"{'c 67 34'0dh 0ah}", 18, {0x63, 0x20, 0x36, 0x37, 0x20, 0x33, 0x34, 0x0D, 0x0A}},
        {"{'c 66 33 1a03 0251'0dh 0ah}",
         28,
         {'c', ' ', '6', '6', ' ', '3', '3', ' ', '1', 'a', '0', '3', ' ', '0', '2', '5', '1', 0x0D, 0x0A}},
        {"{20h}", 5, {0x20}},
        {"{' C'}", 6, {0x20, 0x43}},
        {"{0dh}", 5, {0x0D}},
        {"{0Dh}", 5, {0x0D}},
        {"{}", 2, {}},
        {"{ }", 3, {}},
        {"{''}", 4, {}},
        {"{0dh 0ah}", 9, {0x0D, 0x0A}},
        {"{'a''b'}", 8, {0x61, 0x62}},
        {"{'a'0dh'b'}", 11, {0x61, 0x0D, 0x62}},
        {"{'it\\'s'}", 9, {0x69, 0x74, 0x27, 0x73}},
        {"{'a\\\\b'}", 8, {0x61, 0x5C, 0x62}},
        {"{'\\a'}", 6, {0x61}},
        {"{'\\r\\n\\t'}", 10, {0x0D, 0x0A, 0x09}},
        {"{'\x01\x7f\x80\xff'}", 8, {0x01, 0x7F, 0x80, 0xFF}}, // quoted bytes are taken unchanged
        {"{'}'}", 5, {'}'}},
        {"{-1}", 4, {0xFF}},
        {"{255 256 257}", 13, {0xFF, 0x00, 0x01}},
        {"{1.9}", 5, {0x01}},
        {"{-1.9}", 6, {0xFF}},
        {"{-5h}", 5, {0xFB}},
        {"{101b 17o 1fh 31}", 17, {0x05, 0x0F, 0x1F, 0x1F}},
        {"{1e2}", 5, {0x64}},
        {"{1ffh}", 6, {0xFF}},
        {"{100000041h}", 12, {0x41}},
        {"{0dh} trailing", 5, {0x0D}},
        {"{0dh}}", 5, {0x0D}},
        {"{0dh}\x01garbage", 5, {0x0D}},
        // the whitespace set: 0x01..0x20 and 0x80..0xFF, around and between items
        {"{\x01\x1f 1\t2\n3\r\x80\xff}", 13, {1, 2, 3}},
        {"{\xa0'a'\xa0}", 7, {0x61}},
        // failures, with the bytes appended before the fault
        {"", 0, {}},
        {"{", 0, {}},
        {" {0dh}", 0, {}},
        {"\x01{0dh}", 0, {}},
        {"x{0dh}", 0, {}},
        {"{0dh0ah}", 0, {}},
        {"{0dh 0ah", 0, {0x0D, 0x0A}},
        {"{'x\\5'}", 0, {0x78}},
        {"{'ab\\", 0, {0x61, 0x62}},
        {"{'abc", 0, {0x61, 0x62, 0x63}},
        {"{'abc'", 0, {0x61, 0x62, 0x63}},
        {"{'abc' ", 0, {0x61, 0x62, 0x63}},
        {"{'ab' x}", 0, {0x61, 0x62}},
        {"{'a\\'}", 0, {0x61, 0x27, 0x7D}}, // \' is an escape: the run never closes
        {"{1 \x7f 2}", 0, {0x01}},          // 0x7F is no whitespace
        {"{1.2.3}", 0, {}},
        {"{0DH}", 0, {}},
        {"{ab}", 0, {}},
        {"{0x41}", 0, {0x00}},
        {"{1 2 true}", 0, {1, 2}},
        {"{1 {2}}", 0, {1}},
        {"{1,2}", 0, {1}},
        {"{'a' 1e}", 0, {0x61}},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.text);
        CVTVector v = Make({9, 9, 9}); // old content never survives a parse
        EXPECT_EQ(v.FromText(c.text), c.consumed);
        EXPECT_EQ(v.Bytes(), c.bytes);
    }
    CVTVector v = Make({1});
    EXPECT_EQ(v.FromText(nullptr), 0u);
    EXPECT_TRUE(v.Bytes().empty());
}

TEST(VectorFromText, ReadsNothingBeyondTheClosingBrace) {
    // The text sits at the very end of an exact-size heap block: under
    // AddressSanitizer any read past the "}" or the terminator is reported.
    const std::string source = "{'c 67 34'0dh 0ah}";
    std::vector<char> exact(source.begin(), source.end());
    exact.push_back('\0');
    CVTVector v;
    EXPECT_EQ(v.FromText(exact.data()), source.size());
    // Without a terminator at all, the parse must stop at "}".
    std::vector<char> unterminated(source.begin(), source.end());
    EXPECT_EQ(v.FromText(unterminated.data()), source.size());
}

TEST(VectorToText, Table) {
    const struct {
        Bytes bytes;
        const char* format;
        const char* text;
    } cases[] = {
        {{0x0D, 0x0A}, "bin", "{ 00001101b 00001010b }"},
        {{0x0D, 0x0A}, "oct", "{ 015o 012o }"},
        {{0x0D, 0x0A}, "dec", "{ 013 010 }"},
        {{0x0D, 0x0A}, "hex", "{ 0dh 0ah }"},
        {{0x0D, 0x0A}, "hex0x", "{ 0x0d 0x0a }"},
        {{0x0D, 0x0A}, "str", "{ '\\r\\n' }"},
        {{0x41, 0x0D}, "chr", "{ 'A' '\r' }"},
        {{0x00, 0xFF, 0x80}, "bin", "{ 00000000b 11111111b 10000000b }"},
        {{0x00, 0xFF}, "oct", "{ 000o 377o }"},
        {{0x00, 0xFF}, "dec", "{ 000 255 }"},
        {{0xAB}, "hex", "{ abh }"},
        {{0xAB}, "hex0x", "{ 0xab }"},
        {{'i', 't', '\'', 's', '\\', '\t'}, "str", "{ 'it\\'s\\\\t' }"},
        {{0x00, 0x01, 0x1F, 0x20, 0x7E, 0x7F, 0x80, 0xFF}, "str", "{ '\\#\\#\\# ~\x7f\\#\\#' }"},
        {{}, "hex", "{  }"},
        {{}, "bin", "{  }"},
        {{}, "chr", "{  }"},
        {{}, "str", "{ '' }"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Text(Make(c.bytes, c.format)), c.text);
    }
    // A new value writes hex.
    CVTVector fresh;
    EXPECT_EQ(fresh.DisplayFormat(), kFormatHex);
    EXPECT_TRUE(fresh.FromText("{'c 67 34'0dh 0ah}"));
    EXPECT_EQ(Text(fresh), "{ 63h 20h 36h 37h 20h 33h 34h 0dh 0ah }");
    // The byte 0 in "chr" goes out as a real zero byte, not as an end of text.
    const std::string chrZero = Text(Make({0x00}, "chr"));
    EXPECT_EQ(chrZero, std::string("{ '\0' }", 7));
}

TEST(VectorRoundTrip, AllBytesThroughTheNumberFormats) {
    Bytes all(256);
    for (int i = 0; i < 256; ++i) {
        all[i] = static_cast<std::uint8_t>(i);
    }
    for (const char* format : {"bin", "oct", "dec", "hex"}) {
        SCOPED_TRACE(format);
        const std::string text = Text(Make(all, format));
        CVTVector back;
        EXPECT_EQ(back.FromText(text.c_str()), text.size());
        EXPECT_EQ(back.Bytes(), all);
    }
    // "hex0x" is for display only: "0x" is no part of the notation, so the
    // reader takes the "0" and fails at the "x".
    const std::string text = Text(Make(all, "hex0x"));
    CVTVector back;
    EXPECT_EQ(back.FromText(text.c_str()), 0u);
    EXPECT_EQ(back.Bytes(), Bytes{0x00});
}

TEST(VectorRoundTrip, StrFormatKeepsPrintableBytesAndMarksTheRest) {
    // Every byte except the backslash: "str" writes it as itself, so on reading
    // it forms an escape with the character after it (checked in the ToText table).
    Bytes all;
    Bytes expected;
    for (int i = 0; i < 256; ++i) {
        const auto b = static_cast<std::uint8_t>(i);
        if (b == '\\') {
            continue;
        }
        all.push_back(b);
        const bool kept = (b >= 0x20 && b <= 0x7F) || b == 0x0D || b == 0x0A || b == 0x09;
        expected.push_back(kept ? b : static_cast<std::uint8_t>('#'));
    }
    const std::string text = Text(Make(all, "str"));
    CVTVector back;
    EXPECT_EQ(back.FromText(text.c_str()), text.size());
    EXPECT_EQ(back.Bytes(), expected);
}

TEST(VectorRoundTrip, ChrFormatPerByte) {
    // "chr" writes the byte unescaped: every byte reads back except the three
    // that cannot stand alone between quotes (0 ends the text, ' and \ quote).
    for (int i = 1; i < 256; ++i) {
        if (i == '\'' || i == '\\') {
            continue;
        }
        SCOPED_TRACE(i);
        const Bytes one{static_cast<std::uint8_t>(i)};
        const std::string text = Text(Make(one, "chr"));
        CVTVector back;
        EXPECT_EQ(back.FromText(text.c_str()), text.size());
        EXPECT_EQ(back.Bytes(), one);
    }
}

TEST(VectorSetOption, Table) {
    const struct {
        Bytes before;
        const char* option;
        bool applied;
        Bytes after;
        int format;
    } cases[] = {
        {{0x42, 0x43}, "insert:0,41h", true, {0x41, 0x42, 0x43}, kFormatHex},
        {{0x42, 0x43}, "insert:1,41h", true, {0x42, 0x41, 0x43}, kFormatHex},
        {{0x42, 0x43}, "insert:2,41h", true, {0x42, 0x43, 0x41}, kFormatHex},
        {{}, "insert:0,300", true, {0x2C}, kFormatHex},
        {{0x42, 0x43}, "insert:1.9,-1", true, {0x42, 0xFF, 0x43}, kFormatHex},
        {{0x42, 0x43}, "insert:-0.5,1", true, {0x01, 0x42, 0x43}, kFormatHex},
        {{0x42, 0x43}, "insert:1,41h trailing", true, {0x42, 0x41, 0x43}, kFormatHex},
        {{0x42, 0x43}, "insert:3,1", false, {0x42, 0x43}, kFormatHex},
        {{0x42, 0x43}, "insert:-1,1", false, {0x42, 0x43}, kFormatHex},
        {{0x42, 0x43}, "insert:1e30,1", false, {0x42, 0x43}, kFormatHex},
        {{0x42, 0x43}, "insert:100000000h,1", true, {0x01, 0x42, 0x43}, kFormatHex}, // wraps to 0
        {{0x42, 0x43}, "insert:1", false, {0x42, 0x43}, kFormatHex},
        {{0x42, 0x43}, "insert:1 ,2", false, {0x42, 0x43}, kFormatHex},
        {{0x42, 0x43}, "insert:1,", false, {0x42, 0x43}, kFormatHex},
        {{0x42, 0x43}, "insert:1,x", false, {0x42, 0x43}, kFormatHex},
        {{0x42, 0x43}, "insert:,1", false, {0x42, 0x43}, kFormatHex},
        {{0x42}, "append:0ah", true, {0x42, 0x0A}, kFormatHex},
        {{}, "append:-1", true, {0xFF}, kFormatHex},
        {{0x42}, "append:7 and more", true, {0x42, 0x07}, kFormatHex},
        {{0x42}, "append:", false, {0x42}, kFormatHex},
        {{0x42}, "append: 7", false, {0x42}, kFormatHex},
        {{0x42}, "append:zz", false, {0x42}, kFormatHex},
        {{0x42}, "hex0x", true, {0x42}, kFormatHex0x},
        {{0x42}, "bin", true, {0x42}, kFormatBin},
        {{0x42}, "chr", true, {0x42}, kFormatChr},
        {{0x42}, "HEX", false, {0x42}, kFormatHex},
        {{0x42}, "Append:1", false, {0x42}, kFormatHex},
        {{0x42}, "", false, {0x42}, kFormatHex},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        CVTVector v = Make(c.before);
        EXPECT_EQ(v.SetOption(c.option), c.applied);
        EXPECT_EQ(v.Bytes(), c.after);
        EXPECT_EQ(v.DisplayFormat(), c.format);
    }
    CVTVector v;
    EXPECT_FALSE(v.SetOption(nullptr));
}

TEST(VectorRaw, CopyRawIsBoundedByCapacity) {
    Bytes big(2000);
    for (std::size_t i = 0; i < big.size(); ++i) {
        big[i] = static_cast<std::uint8_t>(i * 7);
    }
    const CVTVector v = Make(big);
    // The transmit path's 1024-byte buffer: exactly 1024 bytes, no more.
    std::vector<std::uint8_t> buffer(1024);
    EXPECT_EQ(v.CopyRaw(buffer.data(), buffer.size()), 1024u);
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), big.begin()));

    const CVTVector small = Make({1, 2, 3});
    std::uint8_t guarded[6] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_EQ(small.CopyRaw(guarded, 2), 2u);
    EXPECT_EQ(Bytes(guarded, guarded + 6), (Bytes{1, 2, 0xEE, 0xEE, 0xEE, 0xEE}));
    EXPECT_EQ(small.CopyRaw(guarded, 6), 3u);
    EXPECT_EQ(Bytes(guarded, guarded + 6), (Bytes{1, 2, 3, 0xEE, 0xEE, 0xEE}));
    EXPECT_EQ(small.CopyRaw(guarded, 0), 0u);
    EXPECT_EQ(small.CopyRaw(nullptr, 10), 0u);
    EXPECT_EQ(small.RawSize(), 3u);
    EXPECT_EQ(std::memcmp(small.RawData(), "\x01\x02\x03", 3), 0);
}

TEST(VectorRaw, SetRawCopiesAndAcceptsItsOwnBytes) {
    CVTVector v = Make({'a', 'b', 'c', 'd'});
    v.SetRaw(static_cast<const std::uint8_t*>(v.RawData()) + 1, 3);
    EXPECT_EQ(v.Bytes(), (Bytes{'b', 'c', 'd'}));
    v.SetRaw(v.RawData(), v.RawSize());
    EXPECT_EQ(v.Bytes(), (Bytes{'b', 'c', 'd'}));

    std::uint8_t source[] = {1, 2};
    v.SetRaw(source, 2);
    source[0] = 99; // the value owns a copy
    EXPECT_EQ(v.Bytes(), (Bytes{1, 2}));
    v.SetRaw(source, 0);
    EXPECT_TRUE(v.Bytes().empty());
    v.SetRaw(nullptr, 5);
    EXPECT_TRUE(v.Bytes().empty());
}

TEST(VectorRaw, CompareRawTable) {
    const struct {
        const char* own;
        std::size_t ownSize;
        const char* data;
        std::size_t size;
        int result;
    } cases[] = {
        {"abc", 3, "abc", 3, 0},    {"abc", 3, "abd", 3, -1},   {"abd", 3, "abc", 3, 1},
        {"ab", 2, "abc", 3, -1},    {"abc", 3, "ab\0z", 4, 1},  // data ends at its first zero byte
        {"ab\0", 3, "ab\0", 3, 1},                              // own zero byte counts, data's ends it
        {"\xff", 1, "\x01", 1, 1},                              // bytes compare unsigned
        {"\x01", 1, "\x80", 1, -1}, {"abcdef", 6, "abc", 3, 0}, // only min(size, own) own bytes count
        {"abc", 3, "abcdef", 2, 0},                             // and at most size bytes at data are read
        {"", 0, "abc", 3, -1},      {"", 0, "", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.own) + " vs " + c.data);
        // An exact-size copy of data, so that reading past size trips AddressSanitizer.
        std::vector<std::uint8_t> data(c.data, c.data + c.size);
        const CVTVector v = Make(Bytes(c.own, c.own + c.ownSize));
        EXPECT_EQ(v.CompareRaw(data.data(), data.size()), c.result);
    }
    EXPECT_EQ(Make({1}).CompareRaw(nullptr, 0), 0);
    EXPECT_EQ(Make({1}).CompareRaw(nullptr, 4), 1); // no data: an empty text
}

} // namespace
