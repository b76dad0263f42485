#include "connection/CommandFormat.h"
#include "connection/FunctionIds.h"

#include <gtest/gtest.h>

using namespace conn;

TEST(FormatCommand, PrintfRulesOnTheCommandTemplates) {
    EXPECT_EQ(formatCommand(cmd::ShockWrite, {0x1a, 3}), "{'c 66 27 1a 3'0dh 0ah}");
    EXPECT_EQ(formatCommand(cmd::PinWrite, {0x12}), "{'c 66 0 0012 ffff'0dh 0ah}");
    EXPECT_EQ(formatCommand(cmd::PreAlarmWrite, {5, 0x1f, 2}), "{'c 66 29  51f 2'0dh 0ah}");
    EXPECT_EQ(formatCommand(cmd::FeaturePackWrite, {0x7fdf}), "{'c 253 7FDF'0dh 0ah}");
    EXPECT_EQ(formatCommand(cmd::AlarmProtocolWrite, {1, 2, 0xf}), "{'c 66 2a 1 2f'0dh 0ah}");
    EXPECT_EQ(formatCommand(cmd::SariWrite, {'1', 0xabc, 0}), "{'c 127 1 0abc 0000'0dh 0ah}");
    EXPECT_EQ(formatCommand(cmd::BusyNumbersReadNext, {'2'}), "{'c 7a 2'0dh 0ah}");
    EXPECT_EQ(formatCommand(cmd::Manual, {"c 1b"}), "{'c 1b'0dh 0ah}");
    EXPECT_EQ(formatCommand("%-4d|%+d|%5s|%.2s|%%", {7, 3, "ab", "xyz"}), "7   |+3|   ab|xy|%");
    EXPECT_EQ(formatCommand("%x", {-1}), "ffffffff");
}

TEST(FormatCommand, ArgumentsAreChecked) {
    // Missing arguments give 0 or empty text; surplus ones are ignored.
    EXPECT_EQ(formatCommand(cmd::RangeAlarmWrite, {1}), "{'c 66 2b 0001 0000'0dh 0ah}");
    EXPECT_EQ(formatCommand("%s|%c|", {}), "||");
    EXPECT_EQ(formatCommand("%d", {1, 2, 3}), "1");
    // A percent sign inside a text argument is copied, not interpreted.
    EXPECT_EQ(formatCommand(cmd::Manual, {"50%s%n"}), "{'50%s%n'0dh 0ah}");
    // Text for a number is read as decimal; a number for %s is printed.
    EXPECT_EQ(formatCommand("%04x %s", {"255", 12}), "00ff 12");
    // '*' widths and unknown conversions are copied as written; a cut directive too.
    EXPECT_EQ(formatCommand("%*d %q %", {5}), "%*d %q %");
    EXPECT_EQ(formatCommand("%ld", {42}), "42");
}
