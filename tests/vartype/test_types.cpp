// The value types besides the sequence, and one interface test that every
// value type (the sequence included) runs.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "vartype/VTTypes.h"
#include "vartype/VTVector.h"
#include "vartype/Vartype.h"

namespace {

// Every test compares values through this one text form, so they all see exactly the output
// VartypeToText gives.
std::string Text(const CVartypeIntf& v) {
    return VartypeToText(v);
}

// If SetOption rejects the format name, the calling test is marked failed, but the value is still
// returned with its default format.
CVTFloat FloatIn(double value, const char* format) {
    CVTFloat f(value);
    EXPECT_TRUE(f.SetOption(format));
    return f;
}

// ---- the interface test ----

struct TypeSample {
    const char* name;   // registered name
    const char* sample; // a valid text form, or null for a type without one
};

// googletest calls this overload when it prints a parameter, so a failing case is named by its
// type rather than by the raw bytes of the struct.
void PrintTo(const TypeSample& sample, std::ostream* out) {
    *out << sample.name;
}

class EveryValueType : public ::testing::TestWithParam<TypeSample> {
protected:
    // Finds the type by its registered name, creates a fresh instance and, when the sample has a
    // text form, parses it into the value; a null result is only reported and is still returned.
    std::unique_ptr<CVartypeIntf> NewValue() const {
        // The id is looked up at run time, so the tests depend on no particular numeric id.
        const int id = CVartypeRegistry::Instance().Find(GetParam().name);
        std::unique_ptr<CVartypeIntf> v = CreateVartype(id);
        EXPECT_NE(v, nullptr);
        if (v != nullptr && GetParam().sample != nullptr) {
            // FromText returns the number of characters consumed; equality with strlen shows the
            // parse used the whole sample and did not stop early.
            EXPECT_EQ(v->FromText(GetParam().sample), std::strlen(GetParam().sample));
        }
        return v;
    }
};

TEST_P(EveryValueType, TypeIdIsTheRegisteredId) {
    const auto v = NewValue();
    EXPECT_EQ(v->TypeId(), CVartypeRegistry::Instance().Find(GetParam().name));
}

TEST_P(EveryValueType, RawFormCarriesTheValueAcrossACopy) {
    const auto v = NewValue();
    // The clone must match in type, raw size, raw bytes, raw comparison and text.
    const std::unique_ptr<CVartypeIntf> copy = CloneVartype(*v);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->TypeId(), v->TypeId());
    ASSERT_EQ(copy->RawSize(), v->RawSize());
    // A type with an empty raw form (undef: size 0, null data) skips both checks, since memcmp
    // must not be given a null pointer even with size 0.
    if (v->RawSize() != 0) {
        EXPECT_EQ(std::memcmp(copy->RawData(), v->RawData(), v->RawSize()), 0);
        EXPECT_EQ(v->CompareRaw(copy->RawData(), copy->RawSize()), 0);
    }
    EXPECT_EQ(Text(*copy), Text(*v));
}

TEST_P(EveryValueType, CopyRawNeverWritesPastCapacity) {
    const auto v = NewValue();
    const std::size_t size = v->RawSize();
    // Capacities run from 0 to one past the raw size, covering too small, exact and larger
    // buffers; a 3-byte raw form is tried with 0, 1, 2, 3 and 4.
    for (std::size_t capacity = 0; capacity <= size + 1; ++capacity) {
        SCOPED_TRACE(capacity);
        // Four guard bytes of 0xEE past the capacity show any write beyond the bound CopyRaw was
        // given.
        std::vector<std::uint8_t> buffer(capacity + 4, 0xEE);
        const std::size_t n = v->CopyRaw(buffer.data(), capacity);
        EXPECT_LE(n, capacity);
        for (std::size_t i = capacity; i < buffer.size(); ++i) {
            EXPECT_EQ(buffer[i], 0xEE) << "byte " << i << " written";
        }
        // Only the n bytes that CopyRaw reports are checked; a type may copy nothing when the
        // capacity is too small, as the float does with 7 bytes.
        if (n != 0) {
            EXPECT_EQ(std::memcmp(buffer.data(), v->RawData(), n), 0);
        }
    }
    // A null destination must give 0 whatever the capacity.
    EXPECT_EQ(v->CopyRaw(nullptr, 100), 0u);
}

TEST_P(EveryValueType, RejectsMissingAndUnknownInput) {
    auto v = NewValue();
    const std::string before = Text(*v);
    EXPECT_EQ(v->FromText(nullptr), 0u);
    EXPECT_FALSE(v->SetOption(nullptr));
    EXPECT_FALSE(v->SetOption("no such option"));
    // The vector is left out because a failed vector parse drops its old bytes, and a type without
    // a text form has nothing to keep; "\x01" is not a valid first character for any of the
    // remaining types.
    if (GetParam().sample != nullptr && std::string(GetParam().name) != "vector") {
        EXPECT_EQ(v->FromText(""), 0u);
        EXPECT_EQ(v->FromText("\x01"), 0u);
        EXPECT_EQ(Text(*v), before) << "a failed parse must keep the value";
    }
    // A short or missing raw form must be taken safely.
    v->SetRaw(nullptr, 0);
    // One byte is shorter than some raw forms (the float's is eight); these calls only have to run
    // without fault, so their results are ignored.
    const std::uint8_t one = 1;
    v->SetRaw(&one, 1);
    (void)v->CompareRaw(&one, 1);
    (void)v->CompareRaw(nullptr, 0);
}

TEST_P(EveryValueType, TextFormReadsBack) {
    // undef has no text form, so it is reported as skipped rather than passed.
    if (GetParam().sample == nullptr) {
        GTEST_SKIP() << "no text form";
    }
    const auto v = NewValue();
    const std::string text = Text(*v);
    // Round trip: the written text, read into a new value of the same type id, must be consumed
    // completely and give identical raw bytes.
    auto back = CreateVartype(v->TypeId());
    EXPECT_EQ(back->FromText(text.c_str()), text.size()) << text;
    ASSERT_EQ(back->RawSize(), v->RawSize());
    EXPECT_EQ(std::memcmp(back->RawData(), v->RawData(), v->RawSize()), 0);
}

// The last argument names each instance after its type, as in
// EveryValueType.TextFormReadsBack/float.
INSTANTIATE_TEST_SUITE_P(Vartype, EveryValueType,
                         ::testing::Values(TypeSample{"float", "1fh"}, TypeSample{"string", "'a\\tb\\'c'"},
                                           TypeSample{"identifier", "_x9"},
                                           TypeSample{"vector", "{'c 67 34'0dh 0ah}"},
                                           TypeSample{"bool", "true"}, TypeSample{"undef", nullptr}),
                         [](const ::testing::TestParamInfo<TypeSample>& info) { return info.param.name; });

// ---- float ----

TEST(Float, FromText) {
    CVTFloat f(7);
    // "1fh" is hexadecimal 0x1f, which is 31, and all three characters are consumed.
    EXPECT_EQ(f.FromText("1fh"), 3u);
    EXPECT_EQ(f.Value(), 31);
    // Parsing stops at the space after "-2.5e1" (six characters), which gives -25; the rest is
    // left for the caller.
    EXPECT_EQ(f.FromText("-2.5e1 rest"), 6u);
    EXPECT_EQ(f.Value(), -25);
    EXPECT_EQ(f.FromText("x"), 0u);
    // "1.2.3" fails as a whole rather than yielding "1.2", and the value of the previous parse
    // stays.
    EXPECT_EQ(f.FromText("1.2.3"), 0u);
    EXPECT_EQ(f.Value(), -25);
}

TEST(Float, TextForms) {
    // Integer formats add 0.5, truncate toward zero and write 32-bit two's complement, so -2.5
    // becomes -2 and is written as fffffffeh; a result outside the signed 32-bit range is written
    // as 80000000h, "bin" writes no digits for zero, and "dec", "str" and "chr" use six
    // significant digits.
    const struct {
        double value;
        const char* format;
        const char* text;
    } cases[] = {
        {31, "hex", "1fh"},
        {31, "hex0x", "0x1f"},
        {31, "bin", "11111b"},
        {31, "oct", "37o"},
        {31, "dec", "31"},
        {2.5, "dec", "2.5"},
        {2.5, "hex", "3h"}, // rounded: 2.5 + 0.5 = 3
        {2.49, "hex", "2h"},
        {-2.5, "hex", "fffffffeh"}, // -2.5 + 0.5 = -2, truncated toward zero
        {-2.6, "dec", "-2.6"},
        {-1.5, "hex", "ffffffffh"},
        {-1.5, "oct", "37777777777o"},
        {-1.5, "hex0x", "0xffffffff"},
        {-1.5, "bin", "11111111111111111111111111111111b"},
        {0, "bin", "b"},
        {0.4, "bin", "b"},
        {0, "hex", "0h"},
        {0, "oct", "0o"},
        {1234567.0, "dec", "1.23457e+06"},
        {0.1, "str", "0.1"},
        {1.0 / 3, "chr", "0.333333"},
        {1e10, "hex", "80000000h"}, // outside 32 bits
        {-1e10, "hex", "80000000h"},
        {2147483647.5, "hex", "80000000h"}, // + 0.5 no longer fits
        {2147483647.0, "hex", "7fffffffh"},
        {-1, "hex", "0h"}, // -1 + 0.5 truncates to 0,
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " " + c.text);
        EXPECT_EQ(Text(FloatIn(c.value, c.format)), c.text);
    }
    // A new float displays in decimal, and "append:1", a sequence option, is rejected.
    EXPECT_EQ(CVTFloat().DisplayFormat(), kFormatDec);
    EXPECT_FALSE(CVTFloat().SetOption("append:1"));
}

TEST(Float, BaseFormsLeaveTheirBaseOnTheStream) {
    // The hex and oct forms leave the stream's base set, so the plain integers written after them
    // come out as "ff" (255) and "10" (8).
    std::ostringstream out;
    FloatIn(31, "hex").ToText(out);
    out << ' ' << 255;
    FloatIn(8, "oct").ToText(out);
    out << ' ' << 8;
    EXPECT_EQ(out.str(), "1fh ff10o 10");
}

TEST(Float, DecimalFormIgnoresStreamSettings) {
    std::ostringstream out;
    // Precision 2 with fixed would print "0.33"; the decimal form still gives six significant
    // digits, so it does not use these stream settings.
    out.precision(2);
    out << std::fixed;
    FloatIn(1.0 / 3, "dec").ToText(out);
    EXPECT_EQ(out.str(), "0.333333");
}

TEST(Float, RawFormAndCompare) {
    const CVTFloat f(2.5);
    double raw = 0;
    // The raw form is the full eight bytes of a double; a capacity of 7 copies nothing.
    EXPECT_EQ(f.CopyRaw(&raw, 7), 0u);
    EXPECT_EQ(f.CopyRaw(&raw, 8), 8u);
    EXPECT_EQ(raw, 2.5);
    const double smaller = 1.0;
    const double bigger = 3.0;
    // The result is the sign of own value minus the other: 2.5 against 1.0 gives 1, against 3.0
    // gives -1.
    EXPECT_EQ(f.CompareRaw(&smaller, 8), 1);
    EXPECT_EQ(f.CompareRaw(&bigger, 8), -1);
    EXPECT_EQ(f.CompareRaw(&raw, 8), 0);
    EXPECT_EQ(f.CompareRaw(&bigger, 4), 1); // too short to hold a double: not read

    CVTFloat g;
    g.SetRaw(&bigger, 8);
    EXPECT_EQ(g.Value(), 3.0);
    // After this short SetRaw only the raw size, still 8, is checked; the resulting value is not.
    const std::uint8_t two[] = {1, 2}; // a short raw form is read only as far as it goes
    g.SetRaw(two, 2);
    EXPECT_EQ(g.RawSize(), 8u);
}

// ---- string and identifier ----

TEST(String, FromText) {
    // Each case starts from "old"; a failed parse must return 0 and keep "old", a backslash before
    // a digit fails, any other unknown escape such as \q gives the character itself, and the text
    // must begin with the quote.
    const struct {
        const char* text;
        std::size_t consumed;
        const char* value; // after the call; the old value is "old"
    } cases[] = {
        {"'a\\tb' rest", 6, "a\tb"},
        {"''", 2, ""},
        {"'it\\'s'", 7, "it's"},
        {"'a\\\\b'", 6, "a\\b"},
        {"'\\q'", 4, "q"},
        {"'\x01\xff'", 4, "\x01\xff"},
        {"'abc", 0, "old"},
        {"'abc\\", 0, "old"},
        {"'x\\5'", 0, "old"},
        {"'a\\'", 0, "old"},
        {"abc", 0, "old"},
        {" 'abc'", 0, "old"},
        {"", 0, "old"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        CVTString s("old");
        EXPECT_EQ(s.FromText(c.text), c.consumed);
        EXPECT_EQ(s.Text(), c.value);
    }
}

TEST(String, ToTextEscapes) {
    EXPECT_EQ(Text(CVTString("it's")), "'it\\'s'");
    EXPECT_EQ(Text(CVTString("a\r\n\tb")), "'a\\r\\n\\tb'");
    // Bytes below 0x20 without a letter escape, and bytes from 0x80 up, are written as \#, while
    // 0x7F is written as itself.
    EXPECT_EQ(Text(CVTString(std::string("\0\x1f\x7f\x80\xff\\", 6))), "'\\#\\#\x7f\\#\\#\\'");
    EXPECT_EQ(Text(CVTString("")), "''");
}

// At most capacity characters are copied, and a terminating zero is added only when room is left;
// the count excludes the zero, so capacity 6 returns 5.
TEST(String, CopyRawTerminatesOnlyWithinCapacity) {
    const CVTString s("abcde");
    char buffer[8];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(s.CopyRaw(buffer, 3), 3u);
    EXPECT_EQ(std::string(buffer, 8), "abcxxxxx"); // no zero written beyond the capacity
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(s.CopyRaw(buffer, 6), 5u);
    EXPECT_EQ(std::string(buffer, 8), std::string("abcde\0xx", 8));
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(s.CopyRaw(buffer, 5), 5u);
    EXPECT_EQ(std::string(buffer, 8), "abcdexxx");
}

TEST(String, RawFormAndCompare) {
    CVTString s;
    // With an explicit length, zero bytes are kept; the call after this one reads from the value's
    // own buffer, and the value must still come out as "\0b".
    s.SetRaw("a\0b", 3); // the raw form may hold zero bytes
    EXPECT_EQ(s.RawSize(), 3u);
    EXPECT_EQ(s.Text(), std::string("a\0b", 3));
    s.SetRaw(s.Text().data() + 1, 2);
    EXPECT_EQ(s.Text(), std::string("\0b", 2));
    const CVTString abc("abc");
    EXPECT_EQ(abc.CompareRaw("abd", 3), -1);
    EXPECT_EQ(abc.CompareRaw("ab", 2), 0); // only the first min(size, length) own characters
    EXPECT_EQ(abc.CompareRaw("abc\0", 4), 0);
    EXPECT_EQ(abc.CompareRaw("abcd", 4), -1);
    // 0x61 against 0xE0 gives -1, so characters compare unsigned.
    EXPECT_EQ(abc.CompareRaw("\xe0", 1), -1);
}

// An identifier starts with a letter or underscore and goes on with letters, digits and
// underscores; "a-b" stops after "a", while a leading digit, a space or the byte 0xE4 fails and
// keeps "old".
TEST(Identifier, FromText) {
    const struct {
        const char* text;
        std::size_t consumed;
        const char* value;
    } cases[] = {
        {"_x9 = 1", 3, "_x9"}, {"abc", 3, "abc"}, {"A_b_C9(", 6, "A_b_C9"},
        {"a-b", 1, "a"},       {"9x", 0, "old"},  {"-x", 0, "old"},
        {"", 0, "old"},        {" x", 0, "old"},  {"\xe4x", 0, "old"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        CVTIdentifier id("old");
        EXPECT_EQ(id.FromText(c.text), c.consumed);
        EXPECT_EQ(id.Text(), c.value);
    }
    EXPECT_EQ(Text(CVTIdentifier("it's")), "it's"); // written unchanged
}

// ---- bool and undef ----

TEST(Bool, FromTextAndText) {
    // Only lower-case "true" and "false" match, also as the start of longer text; other cases,
    // partial words and a leading space fail and keep the old value 1.
    const struct {
        const char* text;
        std::size_t consumed;
        int value; // the old value is 1
    } cases[] = {
        {"true", 4, 1},  {"trueish", 4, 1}, {"false", 5, 0}, {"false!", 5, 0}, {"True", 0, 1},
        {"FALSE", 0, 1}, {"fals", 0, 1},    {" true", 0, 1}, {"", 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        CVTBool b(true);
        EXPECT_EQ(b.FromText(c.text), c.consumed);
        EXPECT_EQ(b.Value(), c.value);
    }
    EXPECT_EQ(Text(CVTBool(true)), "true");
    EXPECT_EQ(Text(CVTBool(false)), "false");
    CVTBool other;
    const std::uint8_t seven = 7;
    other.SetRaw(&seven, 1);
    EXPECT_EQ(Text(other), "true");
}

TEST(Bool, RawFormAndCompare) {
    const std::uint8_t f = 0;
    const std::uint8_t t = 1;
    const std::uint8_t seven = 7;
    EXPECT_EQ(CVTBool(false).CompareRaw(&t, 1), -1);
    EXPECT_EQ(CVTBool(true).CompareRaw(&f, 1), 1);
    EXPECT_EQ(CVTBool(true).CompareRaw(&t, 1), 0);
    EXPECT_EQ(CVTBool(false).CompareRaw(&f, 1), 0);
    EXPECT_EQ(CVTBool(true).CompareRaw(&seven, 1), 0); // any non-zero byte is true
    EXPECT_EQ(CVTBool(false).CompareRaw(&t, 0), 1);    // size 0: nothing is read
    std::uint8_t out = 0xEE;
    EXPECT_EQ(CVTBool(true).CopyRaw(&out, 0), 0u);
    EXPECT_EQ(out, 0xEE);
    EXPECT_EQ(CVTBool(true).CopyRaw(&out, 1), 1u);
    EXPECT_EQ(out, 1);
    CVTBool b(true);
    // With size 0 no byte is read, and the value becomes false.
    b.SetRaw(&t, 0);
    EXPECT_EQ(b.Value(), 0);
}

// Undef parses nothing and writes "undef"; against raw data it gives 1 only when the data is null,
// and 0 otherwise, even with size 0.
TEST(Undef, AcceptsNothing) {
    CVTUndef u;
    for (const char* text : {"undef", "", "1", "{}", "'a'", "true"}) {
        EXPECT_EQ(u.FromText(text), 0u) << text;
    }
    EXPECT_EQ(Text(u), "undef");
    EXPECT_EQ(u.RawSize(), 0u);
    EXPECT_EQ(u.RawData(), nullptr);
    const char byte = 'a';
    EXPECT_EQ(u.CompareRaw(nullptr, 0), 1);
    EXPECT_EQ(u.CompareRaw(&byte, 1), 0);
    EXPECT_EQ(u.CompareRaw(&byte, 0), 0);
}

} // namespace
