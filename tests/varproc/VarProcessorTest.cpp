#include "varproc/VarProcessor.h"
#include "varproc/RpnFunctions.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

constexpr const char* kFail = nullptr; // expected result of a text that is no reference

class VarProcessorTest : public ::testing::Test {
protected:
    void SetUp() override { proc.SetVariable("port", "COM5"); }

    // Expands text and checks the result; expected == kFail means the text is
    // no reference: it must stay unchanged, ExpandAll counts 0, ExpandAt gives -1.
    void ExpectSingle(const std::string& text, const char* expected) {
        SCOPED_TRACE("text: " + text);
        std::string all = text;
        std::string at = text;
        const int count = proc.ExpandAll(all);
        const int length = proc.ExpandAt(at, 0);
        if (expected == kFail) {
            EXPECT_EQ(count, 0);
            EXPECT_EQ(all, text);
            EXPECT_EQ(length, -1);
            EXPECT_EQ(at, text);
        } else {
            EXPECT_EQ(count, 1);
            EXPECT_EQ(all, expected);
            EXPECT_EQ(length, static_cast<int>(std::string(expected).size()));
            EXPECT_EQ(at, expected);
        }
    }

    var_processor_t proc;
};

TEST(VarProcessorFunctions, ThirteenFunctionsInLookupOrder) {
    var_processor_t proc;
    const std::vector<std::string> expected = {
        "nop",        "hexstr2num", "decstr2num", "octstr2num", "binstr2num", "num2hexstr", "num2decstr",
        "num2octstr", "num2binstr", "swap",       "cat",        "rcl",        "sto"};
    std::vector<std::string> names;
    for (const auto& f : proc.Functions())
        names.emplace_back(f->Name());
    EXPECT_EQ(names, expected);
}

TEST(VarProcessorVariables, SetReportsNewAndReplaces) {
    var_processor_t proc;
    std::string out = "untouched";
    EXPECT_FALSE(proc.GetVariable(out, "a"));
    EXPECT_EQ(out, "untouched");

    EXPECT_TRUE(proc.SetVariable("a", "1"));               // zero-terminated form
    EXPECT_FALSE(proc.SetVariable("a", std::string("2"))); // text-object form, replaces
    ASSERT_TRUE(proc.GetVariable(out, "a"));
    EXPECT_EQ(out, "2");

    EXPECT_TRUE(proc.SetVariable("b", std::string("x\0y", 3))); // values are texts of any bytes
    ASSERT_TRUE(proc.GetVariable(out, "b"));
    EXPECT_EQ(out, std::string("x\0y", 3));

    EXPECT_TRUE(proc.SetVariable("e", ""));
    ASSERT_TRUE(proc.GetVariable(out, "e"));
    EXPECT_EQ(out, "");

    EXPECT_TRUE(proc.SetVariable("A", "upper")); // names are case-sensitive
    ASSERT_TRUE(proc.GetVariable(out, "a"));
    EXPECT_EQ(out, "2");
}

TEST(VarProcessorVariables, MissingNameOrValueChangesNothing) {
    var_processor_t proc;
    EXPECT_FALSE(proc.SetVariable(nullptr, "v"));
    EXPECT_FALSE(proc.SetVariable(nullptr, std::string("v")));
    EXPECT_FALSE(proc.SetVariable("a", static_cast<const char*>(nullptr)));
    std::string out = "untouched";
    EXPECT_FALSE(proc.GetVariable(out, "a"));
    EXPECT_FALSE(proc.GetVariable(out, nullptr));
    EXPECT_EQ(out, "untouched");
    // After the refused calls, "a" is still new.
    EXPECT_TRUE(proc.SetVariable("a", "v"));
}

TEST_F(VarProcessorTest, VariableReferences) {
    proc.SetVariable("empty", "");
    proc.SetVariable("_x1", "under");
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"$port", "COM5"},
        {"${port}", "COM5"},
        {"$_x1", "under"},
        {"${nothere}", "#unknown"},
        {"$nothere", "#unknown"},
        {"$empty", ""},
        {"$$", "$"},
        // cuts: a drops the first a characters, b then keeps the first b
        {"${port:1}", "OM5"},
        {"${port:1:2}", "OM"},
        {"${port:9}", ""},
        {"${port:4}", ""},
        {"${port:3}", "5"},
        {"${port:0}", "COM5"},
        {"${port:-2}", "COM5"},
        {"${port:+1}", "OM5"},
        {"${port:0:2}", "CO"},
        {"${port:1:3}", "OM5"}, // b not below the remaining length: no cut
        {"${port:1:9}", "OM5"},
        {"${port:0:0}", "COM5"}, // b of 0 is not applied
        {"${port:0:-1}", "COM5"},
        {"${port:99999999999999999999999}", ""}, // a huge count cuts everything, no wrap-round
        {"${port:-99999999999999999999999}", "COM5"},
        {"${port:0:99999999999999999999999}", "COM5"},
        {"${nothere:1:2}", "#unknown"}, // cuts apply only to an existing variable
        {"${empty:1:1}", ""},
        // not references
        {"$", kFail},
        {"$ ", kFail},
        {"$1abc", kFail},
        {"$-", kFail},
        {"${", kFail},
        {"${}", kFail},
        {"${port", kFail},
        {"${port:", kFail},
        {"${port:1", kFail},
        {"${port:1:", kFail},
        {"${port:1:2", kFail},
        {"${port:}", kFail},
        {"${port::1}", kFail},
        {"${port:x}", kFail},
        {"${port:-}", kFail},
        {"${port:1:}", kFail},
        {"${port:1:2:3}", kFail},
        {"${port }", kFail},
        {"${ port}", kFail},
        {"${1port}", kFail},
        {"${port-}", kFail},
    };
    for (const auto& c : cases)
        ExpectSingle(c.text, c.expected);
}

TEST_F(VarProcessorTest, ExpandAllCountsAndNeverReExpands) {
    proc.SetVariable("self", "$port ${port} $$");
    proc.SetVariable("expr", "${( 'x' hacked sto )}");
    const struct {
        const char* text;
        const char* expected;
        int count;
    } cases[] = {
        {"Port $port", "Port COM5", 1},
        {"Cost: $$5", "Cost: $5", 1},
        {"a $ b", "a $ b", 0},
        {"${port", "${port", 0},
        {"$port.$port,${port:1:1}", "COM5.COM5,O", 3},
        {"$portX", "#unknown", 1},
        {"$$$", "$$", 1},
        {"$$$$", "$$", 2},
        {"$$port", "$port", 1}, // the "$" produced by "$$" is not seen again
        {"$self", "$port ${port} $$", 1},
        {"$expr", "${( 'x' hacked sto )}", 1},
        {"x$", "x$", 0},
        {"$ $port $", "$ COM5 $", 1},
        {"", "", 0},
        {"no references", "no references", 0},
        {"${(1 2)}${port:2}", "2M5", 2},
        {"${( 1 $port )}", "${( 1 COM5 )}", 1}, // a failed reference leaves the next "$" to be tried
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string text = c.text;
        EXPECT_EQ(proc.ExpandAll(text), c.count);
        EXPECT_EQ(text, c.expected);
    }
    std::string unused;
    EXPECT_FALSE(proc.GetVariable(unused, "hacked"));
}

TEST_F(VarProcessorTest, ExpandAtPositionsAndReturnedLength) {
    std::string text = "ab $port cd";
    EXPECT_EQ(proc.ExpandAt(text, 3), 4);
    EXPECT_EQ(text, "ab COM5 cd");

    text = "x$$y";
    EXPECT_EQ(proc.ExpandAt(text, 1), 1);
    EXPECT_EQ(text, "x$y");

    proc.SetVariable("empty", "");
    text = "[$empty]";
    EXPECT_EQ(proc.ExpandAt(text, 1), 0); // success with nothing inserted is not a failure
    EXPECT_EQ(text, "[]");

    // Not on a "$", at the end and beyond it.
    for (const std::size_t position : {std::size_t{0}, std::size_t{1}, std::size_t{3}, std::size_t{6},
                                       std::size_t{7}, std::size_t{100}, std::string::npos}) {
        text = "a $port";
        EXPECT_EQ(proc.ExpandAt(text, position), -1) << position;
        EXPECT_EQ(text, "a $port");
    }
}

// Expressions: "${(" ... ")}" texts and their results, or kFail.
TEST_F(VarProcessorTest, Expressions) {
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"${( )}", "#empty"},
        {"${()}", "#empty"},
        {"${( nop )}", "#empty"},
        {"${( 'a' nop )}", "a"},
        {"${( 42 )}", "42"},
        {"${( +7 )}", "7"},
        {"${( -0 )}", "0"},
        {"${( 1 2 )}", "2"},
        {"${( abc )}", "abc"},               // a name that is no function is pushed
        {"${( HEXSTR2NUM )}", "HEXSTR2NUM"}, // function names match exactly
        {"${( hexstr2numx )}", "hexstr2numx"},
        // numbers are accumulated in 32 bits
        {"${( 2147483647 )}", "2147483647"},
        {"${( 2147483648 )}", "-2147483648"},
        {"${( -2147483648 )}", "-2147483648"},
        {"${( 4294967295 )}", "-1"},
        {"${( 4294967296 )}", "0"},
        {"${( 4294967297 num2hexstr )}", "1"},
        // tokens need no separator where they cannot run together
        {"${(12abc)}", "abc"},
        {"${(1-2)}", "-2"},
        {"${('a''b'cat)}", "ab"},
        {"${(1'x')}", "x"},
        {"${(\t1\n2\r\x01swap)}", "1"}, // every code up to 0x20 separates
        {"${( ')' )}", ")"},
        {"${( '}' )}", "}"},
        {"${( '' )}", ""},
        // swap and cat
        {"${( 1 2 swap )}", "1"},
        {"${( 'a' 2 swap )}", "a"},
        {"${( 'ab' 'cd' cat )}", "abcd"},
        {"${( 'A' port rcl cat )}", "ACOM5"},
        {"${( 'x' 'y' 'z' cat cat )}", "xyz"},
        // rcl
        {"${( port rcl )}", "COM5"},
        {"${( nothere rcl )}", "#unknown"},
        // conversions
        {"${( 255 num2hexstr )}", "ff"},
        {"${( -1 num2hexstr )}", "ffffffff"},
        {"${( -1 num2octstr )}", "37777777777"},
        {"${( -1 num2binstr )}", "11111111111111111111111111111111"},
        {"${( -2147483648 num2decstr )}", "-2147483648"},
        {"${( -5 num2decstr )}", "-5"},
        {"${( 0 num2hexstr )}", "0"},
        {"${( 0 num2binstr )}", "0"},
        {"${( 10 num2binstr )}", "1010"},
        {"${( 8 num2octstr )}", "10"},
        {"${( 48879 num2hexstr )}", "beef"},
        {"${( '1f' hexstr2num )}", "31"},
        {"${( '1F' hexstr2num )}", "31"},
        {"${( '0x1f' hexstr2num )}", "31"},
        {"${( '0xg' hexstr2num )}", "0"},
        {"${( '-ff' hexstr2num )}", "-255"},
        {"${( 'ffffffff' hexstr2num )}", "2147483647"}, // clamps, does not wrap
        {"${( '-80000000' hexstr2num )}", "-2147483648"},
        {"${( '-80000001' hexstr2num )}", "-2147483648"},
        {"${( '  \t+12z' decstr2num )}", "12"},
        {"${( '-99999999999999999999' decstr2num )}", "-2147483648"},
        {"${( '99999999999999999999' decstr2num )}", "2147483647"},
        {"${( '' decstr2num )}", "0"},
        {"${( 'x' decstr2num )}", "0"},
        {"${( '- 5' decstr2num )}", "0"},
        {"${( '0x10' decstr2num )}", "0"},
        {"${( '778' octstr2num )}", "63"},
        {"${( '1012' binstr2num )}", "5"},
        {"${( '0b1' binstr2num )}", "0"},
        {"${( 'ff' hexstr2num num2binstr )}", "11111111"},
        // escapes in quoted strings
        {"${( '\\'\\\"\\\\' )}", "'\"\\"},
        {"${( '\\a\\b\\e\\f\\n\\r\\t\\v' )}", "\x07\x08\x1b\x0c\x0a\x0d\x09\x0b"},
        {"${( '\\q\\)\\}\\X' )}", "q)}X"},
        {"${( '$port' )}", "$port"}, // a result is not expanded again
        // failures: missing or wrong operands
        {"${( swap )}", kFail},
        {"${( 1 swap )}", kFail},
        {"${( 'a' cat )}", kFail},
        {"${( 1 'a' cat )}", kFail},
        {"${( 'a' 1 cat )}", kFail},
        {"${( 'a' b cat )}", kFail},
        {"${( rcl )}", kFail},
        {"${( 'port' rcl )}", kFail},
        {"${( sto )}", kFail},
        {"${( 'x' sto )}", kFail},
        {"${( 1 v sto )}", kFail},
        {"${( v 'x' sto )}", kFail},
        {"${( hexstr2num )}", kFail},
        {"${( 16 hexstr2num )}", kFail},
        {"${( name decstr2num )}", kFail},
        {"${( num2hexstr )}", kFail},
        {"${( '1' num2hexstr )}", kFail},
        {"${( x num2decstr )}", kFail},
        // failures: bad strings
        {"${( '\\x41' )}", kFail},
        {"${( 'a\\0' )}", kFail},
        {"${( 'abc )}", kFail},
        {"${( 'abc\\' )}", kFail},
        {"${( \"abc\" )}", kFail},
        // failures: bad tokens and frames
        {"${( @ )}", kFail},
        {"${( - )}", kFail},
        {"${( + 1 )}", kFail},
        {"${( 1 # )}", kFail},
        {"${( \xc3\xa9 )}", kFail}, // bytes above 0x7f are no blanks and no name
        {"${( 1 2 )", kFail},
        {"${( 1 2 ) }", kFail},
        {"${( 1 2 )x}", kFail},
        {"${( 1 2", kFail},
        {"${( 1 2 ", kFail},
        {"${(", kFail},
        {"${ ( 1 )}", kFail},
    };
    for (const auto& c : cases)
        ExpectSingle(c.text, c.expected);
}

TEST_F(VarProcessorTest, StoSetsVariableAndEffectsRunLeftToRight) {
    std::string text = "${( 'x' v sto v rcl )}";
    EXPECT_EQ(proc.ExpandAt(text, 0), 1);
    EXPECT_EQ(text, "x");
    std::string value;
    ASSERT_TRUE(proc.GetVariable(value, "v"));
    EXPECT_EQ(value, "x");

    // A store in an earlier reference is seen by later references of the same text,
    // and a later store does not change what was already inserted.
    text = "$w|${( 'new' w sto )}|$w|${( 'newer' w sto w rcl )}|$w";
    EXPECT_EQ(proc.ExpandAll(text), 5);
    EXPECT_EQ(text, "#unknown|#empty|new|newer|newer");

    // sto replaces an existing variable.
    text = "${( 'COM7' port sto port rcl )}";
    EXPECT_EQ(proc.ExpandAt(text, 0), 4);
    EXPECT_EQ(text, "COM7");
}

TEST_F(VarProcessorTest, StackStartsEmptyForEveryExpression) {
    std::string text = "${( 1 2 )}${( swap )}${( 'a' )}${( 'b' cat )}";
    EXPECT_EQ(proc.ExpandAll(text), 2);
    EXPECT_EQ(text, "2${( swap )}a${( 'b' cat )}");
}

// Every truncation of a valid braced reference must fail cleanly (no read past
// the end: the sanitizer build checks the bounds), and so must the truncated
// texts embedded before further text.
TEST_F(VarProcessorTest, TruncatedReferencesFail) {
    const std::string full[] = {
        "${( 'a\\tb' 12 -3 port rcl swap swap 'q' cat nop )}",
        "${port:12:-3}",
        "${( '\\\\' '\\'' cat )}",
    };
    for (const auto& reference : full) {
        for (std::size_t length = 0; length < reference.size(); ++length) {
            const std::string prefix = reference.substr(0, length);
            SCOPED_TRACE(prefix);
            std::string text = prefix;
            EXPECT_EQ(proc.ExpandAt(text, 0), -1);
            EXPECT_EQ(text, prefix);
            text = prefix;
            EXPECT_EQ(proc.ExpandAll(text), 0);
        }
        std::string text = reference;
        EXPECT_GE(proc.ExpandAt(text, 0), 0) << reference;
    }
}

TEST(VarProcessorNumbers, StrToInt32FollowsStrtolWithin32Bits) {
    const struct {
        const char* text;
        int base;
        std::int32_t expected;
    } cases[] = {
        {"7fffffff", 16, INT32_MAX},
        {"80000000", 16, INT32_MAX},
        {"-7fffffff", 16, -INT32_MAX},
        {"2147483647", 10, INT32_MAX},
        {"2147483648", 10, INT32_MAX},
        {"-2147483648", 10, INT32_MIN},
        {"-2147483649", 10, INT32_MIN},
        {"\v\f\r\n 12", 10, 12},
        {"0X1A", 16, 26},
        {"0x", 16, 0},
        {"17", 8, 15},
        {"19", 8, 1},
        {"-11", 2, -3},
        {"+", 10, 0},
        {"", 16, 0},
        {"1111111111111111111111111111111", 2, INT32_MAX},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VarProcStrToInt32(c.text, c.base), c.expected) << c.text << " base " << c.base;
    // Reading stops at the end of the view, not at a terminator.
    EXPECT_EQ(VarProcStrToInt32(std::string_view("123456", 3), 10), 123);
}

} // namespace
