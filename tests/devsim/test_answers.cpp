// The unit's answers through its pseudo-terminal: the layouts the program's decoders read, writes
// that stick, factory resets, and lines that are not commands.
#include "devsim/quillon_sim.h"
#include "sim_client.h"

#include <gtest/gtest.h>
#include <thread>

using devsim::QuillonSim;
using devsim::SimOptions;
using devsim_test::SimClient;

namespace {

struct Exchange {
    const char* command;
    const char* answer;
};

void expectAnswers(SimClient& unit, const std::vector<Exchange>& table) {
    for (const Exchange& e : table)
        EXPECT_EQ(unit.ask(e.command), e.answer) << "command: " << e.command;
}

std::string busyRecord(const char* digits) {
    return devsim::dialRecord(digits[0], digits + 1);
}

} // namespace

// The worked answers of the decoders come out exactly, with the unit configured as in each example.
TEST(DevsimAnswers, WorkedExamplesOfTheDecoders) {
    SimOptions o;
    o.emc = 0x00123;
    o.psn = 0x00001;
    o.featurePackage = 0x7fdf;
    o.temperatureC = 31;
    o.values.ac = devsim::acRecord("123");
    o.values.alarmRecord = devsim::dialRecord('c', "1234");
    o.values.busyRecords[1] = busyRecord("1*12#3");
    o.values.pcRecord = devsim::dialRecord(0, "110");
    o.values.sariOn = true;
    o.values.sari = 0x1234;
    o.values.registers[0x29] = {0x1e3c, 0x0008};
    o.values.registers[0x27] = {0x0001, 0x005a};
    o.values.registers[0x43] = {0x0003, 0x0000};
    QuillonSim sim(o);
    ASSERT_TRUE(sim.start()) << sim.lastError();
    SimClient unit(sim.portPath());
    expectAnswers(unit, {
                            {"c 32", "r 0 00001234"},
                            {"c 67 33", "r 0 1a03 0251"},
                            {"c 67 39", "r 0 0001 0002"},
                            {"c 67 38", "r 0 0001 0004"},
                            {"c 34", "r 0 0012300001"},
                            {"c 67 2b", "r 0 0000 0020"},
                            {"c 67 2c", "r 0 0a06 0004"},
                            {"c 67 29", "r 0 1e3c 0008"},
                            {"c 67 27", "r 0 0001 005a"},
                            {"c 67 43", "r 0 0003 0000"},
                            {"c 254", "r 0 7fdf"},
                            {"c 6c 8", "r 0 08:10"},
                            {"c 128", "r 0 1234"},
                            // AC: upper-case F where no digit is.
                            {"c 67 34", "r 0 FFFF F123"},
                            // Call numbers: C for "*", D for "#", F for no digit.
                            {"c 6a", "r 0 C123 4FFF FFFF FFFF FFFF FFFF FFFF FFFF"},
                            {"c 7a 1", "r 0 1C12 D3FF FFFF FFFF FFFF FFFF FFFF FFFF"},
                            {"c 6f", "r 0 110F FFFF FFFF FFFF FFFF FFFF FFFF FFFF"},
                            {"c 1b", "r 0 F6.04.17"},
                        });
}

TEST(DevsimAnswers, BatteryFieldAndTemperatureSigns) {
    struct Case {
        unsigned mv;
        const char* level;
    };
    for (const Case c : {Case{4000, "0FA0"}, Case{4001, "0FA1"}, Case{3650, "0E42"}, Case{3651, "0E43"}}) {
        SimOptions o;
        o.batteryMillivolts = c.mv;
        QuillonSim sim(o);
        ASSERT_TRUE(sim.start()) << sim.lastError();
        SimClient unit(sim.portPath());
        const std::string line = unit.ask("c 123 1");
        ASSERT_EQ(line.size(), 32u) << line;
        EXPECT_EQ(line.substr(0, 4), "r 0 ");
        EXPECT_EQ(line.substr(25, 4), c.level) << line; // positions 25 to 28: the level
        EXPECT_EQ(line[29], ' ');
    }
    // The temperature byte t gives (signed t + 46) / 2 degrees: -6 needs a negative byte.
    for (const auto& [degrees, answer] : std::vector<std::pair<int, const char*>>{
             {31, "r 0 08:10"}, {15, "r 0 08:F0"}, {-6, "r 0 08:C6"}, {23, "r 0 08:00"}}) {
        SimOptions o;
        o.temperatureC = degrees;
        QuillonSim sim(o);
        ASSERT_TRUE(sim.start()) << sim.lastError();
        SimClient unit(sim.portPath());
        EXPECT_EQ(unit.ask("c 6c 8"), answer) << degrees;
    }
}

// Every writable register: the write answers like a read and a later read returns the value.
TEST(DevsimAnswers, WriteThenReadReturnsTheWrittenValue) {
    struct Row {
        const char* write;
        const char* read;
        const char* answer;
    };
    const Row rows[] = {
        {"c 66 34 fff1 2345", "c 67 34", "r 0 FFF1 2345"},
        {"c 66 34 ffff ffff", "c 67 34", "r 0 FFFF FFFF"},
        {"c 101 34 1234 5678", "c 102 34", "r 0 1234 5678"},
        {"c 127 0 0000 1234", "c 128", "r 0 1234"},
        {"c 127 0 0001 0000", "c 128", "r 0 10000"},
        {"c 127 1 0000 0000", "c 128", "r 0"},
        {"c 69 c012 3c45 ffff ffff ffff ffff ffff ffff", "c 6a",
         "r 0 C012 3C45 FFFF FFFF FFFF FFFF FFFF FFFF"},
        {"c 69 dfff ffff ffff ffff ffff ffff ffff ffff", "c 6a",
         "r 0 DFFF FFFF FFFF FFFF FFFF FFFF FFFF FFFF"},
        {"c 66 0 1234 ffff", "c 67 0", "r 0 1234 ffff"},
        {"c 6e 110f ffff ffff ffff ffff ffff ffff ffff", "c 6f",
         "r 0 110F FFFF FFFF FFFF FFFF FFFF FFFF FFFF"},
        {"c 79 0555 ffff ffff ffff ffff ffff ffff ffff", "c 7a 0",
         "r 0 0555 FFFF FFFF FFFF FFFF FFFF FFFF FFFF"},
        {"c 79 2123 dfff ffff ffff ffff ffff ffff ffff", "c 7a 2",
         "r 0 2123 DFFF FFFF FFFF FFFF FFFF FFFF FFFF"},
        {"c 79 3c99 ffff ffff ffff ffff ffff ffff ffff", "c 7a 3",
         "r 0 3C99 FFFF FFFF FFFF FFFF FFFF FFFF FFFF"},
        {"c 66 33 0f07 0371", "c 67 33", "r 0 0f07 0371"},
        {"c 66 2b 00ff 0028", "c 67 2b", "r 0 00ff 0028"},
        {"c 66 3a d592 0", "c 67 3a", "r 0 d592 0000"},
        {"c 66 27 1 5a", "c 67 27", "r 0 0001 005a"},
        {"c 66 29 1e3c 8", "c 67 29", "r 0 1e3c 0008"},
        {"c 66 29  63c 8", "c 67 29", "r 0 063c 0008"}, // "%2x" pads pre-alarm 6 with a blank
        {"c 66 29  5 5 6", "c 67 29", "r 0 0505 0006"}, // both bytes below 16
        {"c 66 38 0001 fb", "c 67 38", "r 0 0001 00fb"},
        {"c 66 35 0002 00ff", "c 67 35", "r 0 0002 00ff"},
        {"c 66 2a 1 36", "c 67 2a", "r 0 0001 0036"},
        {"c 66 2c 1e0f 7", "c 67 2c", "r 0 1e0f 0007"},
        {"c 66 43 00fe 0000", "c 67 43", "r 0 00fe 0000"},
        {"c 66 28 0001 0005", "c 67 28", "r 0 0001 0005"},
        {"c 66 39 0000 0003", "c 67 39", "r 0 0000 0003"},
        {"c 253 7FDF", "c 254", "r 0 7fdf"},
    };
    QuillonSim sim;
    ASSERT_TRUE(sim.start()) << sim.lastError();
    SimClient unit(sim.portPath());
    for (const Row& r : rows) {
        EXPECT_EQ(unit.ask(r.write), r.answer) << "write: " << r.write;
        EXPECT_EQ(unit.ask(r.read), r.answer) << "read after: " << r.write;
    }
    // The busy numbers are four registers: writing one leaves the others alone.
    EXPECT_EQ(unit.ask("c 7a 1"), "r 0 1FFF FFFF FFFF FFFF FFFF FFFF FFFF FFFF");
    // The snapshot for in-process users shows the same state.
    EXPECT_EQ(sim.values().registers.at(0x33), (devsim::RegisterWords{0x0f07, 0x0371}));
    EXPECT_EQ(sim.values().busyRecords[2], busyRecord("2123#"));
}

// What each reset restores: every reset the parameter registers; the factory reset the call numbers
// too; the complete one also the subscription (no PARK, delivery AC, SARI off).
TEST(DevsimAnswers, FactoryResetsRestoreDeliveryValues) {
    struct Case {
        const char* reset;
        bool numbersRestored;
        bool subscriptionRestored;
    };
    for (const Case c : {Case{"c 126 d 1 0", false, false}, Case{"c 126 d 0 0", true, false},
                         Case{"c 126 d 2 0", true, true}}) {
        SimOptions o;
        o.values.registers[0x3a] = {0x0414, 0x0000}; // start values differ from delivery ...
        QuillonSim sim(o);
        ASSERT_TRUE(sim.start()) << sim.lastError();
        SimClient unit(sim.portPath());
        // ... and so do written ones.
        unit.ask("c 66 33 0f07 0371");
        unit.ask("c 6e 110f ffff ffff ffff ffff ffff ffff ffff");
        unit.ask("c 69 c999 ffff ffff ffff ffff ffff ffff ffff");
        unit.ask("c 79 1555 ffff ffff ffff ffff ffff ffff ffff");
        unit.ask("c 66 34 fff1 2345");
        unit.ask("c 127 0 0000 1234");

        EXPECT_EQ(unit.ask(c.reset), "r 0") << c.reset;
        EXPECT_EQ(unit.ask("c 67 33"), "r 0 1a03 0251") << c.reset;
        EXPECT_EQ(unit.ask("c 67 3a"), "r 0 0010 0000") << c.reset;
        EXPECT_EQ(unit.ask("c 6a"), c.numbersRestored ? "r 0 DFFF FFFF FFFF FFFF FFFF FFFF FFFF FFFF"
                                                      : "r 0 C999 FFFF FFFF FFFF FFFF FFFF FFFF FFFF")
            << c.reset;
        EXPECT_EQ(unit.ask("c 7a 1"), c.numbersRestored ? "r 0 1FFF FFFF FFFF FFFF FFFF FFFF FFFF FFFF"
                                                        : "r 0 1555 FFFF FFFF FFFF FFFF FFFF FFFF FFFF")
            << c.reset;
        EXPECT_EQ(unit.ask("c 6f"), c.numbersRestored ? "r 0 FFFF FFFF FFFF FFFF FFFF FFFF FFFF FFFF"
                                                      : "r 0 110F FFFF FFFF FFFF FFFF FFFF FFFF FFFF")
            << c.reset;
        EXPECT_EQ(unit.ask("c 32"), c.subscriptionRestored ? "r 0" : "r 0 00001234") << c.reset;
        EXPECT_EQ(unit.ask("c 67 34"), c.subscriptionRestored ? "r 0 FFFF 0000" : "r 0 FFF1 2345") << c.reset;
        EXPECT_EQ(unit.ask("c 128"), c.subscriptionRestored ? "r 0" : "r 0 1234") << c.reset;
        EXPECT_EQ(sim.values().registers, devsim::DeviceValues::delivery().registers) << c.reset;
        // The identity is not a setting: it survives every reset.
        EXPECT_EQ(unit.ask("c 34"), "r 0 0012312345") << c.reset;
    }
}

TEST(DevsimAnswers, ConnectDisconnectServiceAndRefusals) {
    QuillonSim sim;
    ASSERT_TRUE(sim.start()) << sim.lastError();
    SimClient unit(sim.portPath());
    expectAnswers(unit, {
                            {"c 9", "r 0"},
                            {"c 3", "r 0"},
                            {"C 4", "r 0"},
                            {"c 4", "r 0"},
                            {"c 126 1 0 0", "r 0"},
                            {"c 126 2 1 1", "r 0"},
                            {"c 126 2 0 0", "r 0"},
                            {"c 126 4 1 0", "r 0"},
                            // A register the unit does not have, or a busy number beyond the fourth.
                            {"c 67 99", "r 1"},
                            {"c 66 99 0000 0000", "r 1"},
                            {"c 102 33", "r 1"},
                            {"c 7a 4", "r 1"},
                            {"c 123 2", "r 1"},
                            {"c 6c 9", "r 1"},
                            // Commands the unit does not accept.
                            {"c 1c", "= ?"},
                            {"hello", "= ?"},
                            {"c", "= ?"},
                            {"c 67", "= ?"},
                            {"c 66 33 1a03", "= ?"},
                            {"c 66 33 1a03 zz", "= ?"},
                            {"c 66 33 12345 0000", "= ?"},
                            {"c 66 34 12a4 5678", "= ?"},
                            {"c 69 e123", "= ?"},
                            {"c 79 5123", "r 1"},
                            {"c 127 2 0000 0000", "= ?"},
                            {"c 126 d 3 0", "= ?"},
                            {"c 253 12345", "= ?"},
                        });
    // A refused write changes nothing.
    EXPECT_EQ(unit.ask("c 67 33"), "r 0 1a03 0251");
}

// The wake-up arrives one piece per 100 ms: space, space, C, space, 3, CR, LF.
TEST(DevsimAnswers, WakeUpSequenceIsAnsweredAsConnect) {
    QuillonSim sim;
    ASSERT_TRUE(sim.start()) << sim.lastError();
    SimClient unit(sim.portPath());
    for (const char* piece : {" ", " C", " ", "3", "\r", "\n"}) {
        unit.send(piece);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(unit.readLine(), "r 0");
    // CR LF ends one line, not two: the next line is the next command's answer.
    EXPECT_EQ(unit.ask("c 67 33"), "r 0 1a03 0251");
}

// Garbage, binary bytes, partial and overlong lines: none of them stops the next good command.
TEST(DevsimAnswers, BadInputNeverStopsTheNextGoodCommand) {
    QuillonSim sim;
    ASSERT_TRUE(sim.start()) << sim.lastError();
    SimClient unit(sim.portPath());

    unit.send(std::string("\x00\x01\xff\xfe garbage\r\n", 14));
    EXPECT_EQ(unit.readLine(), "= ?");
    EXPECT_EQ(unit.ask("c 67 33"), "r 0 1a03 0251");

    std::string binary;
    for (int b = 0; b < 256; ++b)
        if (b != '\r' && b != '\n')
            binary += static_cast<char>(b);
    unit.send(binary + "\r\n");
    EXPECT_EQ(unit.readLine(), "= ?");
    EXPECT_EQ(unit.ask("c 32"), "r 0 00001234");

    unit.send(std::string(5000, 'z') + "\r\n"); // far beyond any line the unit keeps
    EXPECT_EQ(unit.readLine(), "= ?");
    EXPECT_EQ(unit.ask("c 67 39"), "r 0 0001 0002");

    // A command split over several writes.
    unit.send("c 6");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    unit.send("7 3");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    unit.send("8\r");
    unit.send("\n");
    EXPECT_EQ(unit.readLine(), "r 0 0001 0004");

    // Empty lines get no answer (the next line is the next command's answer); a lone CR (a
    // terminal's Enter) ends a line; BS and DEL erase.
    unit.send("\r\n\r\n\n\r");
    unit.send("c 67 2x\b\x7f"
              "2b\r");
    EXPECT_EQ(unit.readLine(), "r 0 0000 0020");
    EXPECT_EQ(unit.ask("  c   67   33  "), "r 0 1a03 0251");
}

TEST(DevsimAnswers, RunnerLifecycleAndObservation) {
    QuillonSim sim;
    EXPECT_FALSE(sim.running());
    EXPECT_EQ(sim.portPath(), "");
    ASSERT_TRUE(sim.start()) << sim.lastError();
    EXPECT_TRUE(sim.start()); // already running
    const std::string first = sim.portPath();
    EXPECT_EQ(first.rfind("/dev/pts/", 0), 0u) << first;
    {
        SimClient unit(first);
        EXPECT_EQ(unit.ask("c 66 33 0f07 0371"), "r 0 0f07 0371");
    }
    // The program may close the port and open it again between connections.
    {
        SimClient unit(first);
        EXPECT_EQ(unit.ask("c   67 33"), "r 0 0f07 0371");
    }
    EXPECT_TRUE(sim.waitForLine("c 67 33", 0));
    EXPECT_FALSE(sim.waitForLine("c 67 2b", 50));
    EXPECT_EQ(sim.receivedLines(), (std::vector<std::string>{"c 66 33 0f07 0371", "c   67 33"}));
    sim.stop();
    sim.stop();
    EXPECT_FALSE(sim.running());
    // A new start is a new unit on a new port, back at its start values.
    ASSERT_TRUE(sim.start()) << sim.lastError();
    SimClient unit(sim.portPath());
    EXPECT_EQ(unit.ask("c 67 33"), "r 0 1a03 0251");
    EXPECT_TRUE(sim.receivedLines().size() == 1);
}
