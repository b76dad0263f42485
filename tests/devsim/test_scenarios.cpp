// Each scenario option changes what the unit says.
#include "TestWait.h"
#include "devsim/quillon_sim.h"
#include "sim_client.h"

#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>

using devsim::QuillonSim;
using devsim::SimOptions;
using devsim_test::SimClient;

namespace {

// One option's effect. set applies the option to default SimOptions, and command is what is sent
// to the unit.
struct Variant {
    const char* name;
    std::function<void(SimOptions&)> set;
    const char* command;
    const char* plain;  // answer of the unit without the option
    const char* answer; // answer with it
};

} // namespace

// Runs each variant twice on a new simulator, once with default options and once with set applied,
// so a check passes only when the option itself makes the difference. The serial answer is emc
// then psn, five hex digits each, default 00123 and 12345. So 0xABCDE and 0x42 give ABCDE00042.
TEST(DevsimScenarios, IdentityAndGroupOptionsChangeTheAnswer) {
    const Variant variants[] = {
        {"emc+psn", [](SimOptions& o) { o.emc = 0xABCDE, o.psn = 0x00042; }, "c 34", "r 0 0012312345",
         "r 0 ABCDE00042"},
        {"firmware", [](SimOptions& o) { o.firmware = "F4.02.11"; }, "c 1b", "r 0 F6.04.17", "r 0 F4.02.11"},
        {"feature package", [](SimOptions& o) { o.featurePackage = 0x72ff; }, "c 254", "r 0 f0ff",
         "r 0 72ff"},
        {"temperature", [](SimOptions& o) { o.temperatureC = 31; }, "c 6c 8", "r 0 08:02", "r 0 08:10"},
        {"register",
         [](SimOptions& o) {
             // Register 0x3a set to d592 0000 replaces the default 0010 0000 in the read answer.
             o.values.registers[0x3a] = {0xd592, 0};
         },
         "c 67 3a", "r 0 0010 0000", "r 0 d592 0000"},
        {"no park", [](SimOptions& o) { o.values.park.clear(); }, "c 32", "r 0 00001234", "r 0"},
        {"long park", [](SimOptions& o) { o.values.park = "9ABCDEF012"; }, "c 32", "r 0 00001234",
         "r 0 9ABCDEF012"},
        {"ac", [](SimOptions& o) { o.values.ac = devsim::acRecord("12345"); }, "c 67 34", "r 0 FFFF 0000",
         "r 0 FFF1 2345"},
        {"lacks shock sensor (27)", [](SimOptions& o) { o.lacksShockSensor = true; }, "c 67 27",
         "r 0 0000 000a", "r 1"},
        {"lacks shock sensor (29)", [](SimOptions& o) { o.lacksShockSensor = true; }, "c 66 29 1e3c 8",
         "r 0 1e3c 0008", "r 1"},
        {"lacks speech phrase", [](SimOptions& o) { o.lacksSpeechPhrase = true; }, "c 67 43", "r 0 0001 0000",
         "r 1"},
        {"lacks ring", [](SimOptions& o) { o.lacksRing = true; }, "c 66 39 0000 0001", "r 0 0000 0001",
         "r 1"},
        {"lacks temperature", [](SimOptions& o) { o.lacksTemperature = true; }, "c 6c 8", "r 0 08:02", "r 1"},
        {"lacks register", [](SimOptions& o) { o.lacksRegisters = {0x2c}; }, "c 67 2c", "r 0 0a06 0004",
         "r 1"},
    };
    for (const Variant& v : variants) {
        for (const bool with : {false, true}) {
            SimOptions o;
            if (with)
                v.set(o);
            // A failed start is reported with the reason from lastError.
            QuillonSim sim(o);
            ASSERT_TRUE(sim.start()) << sim.lastError();
            SimClient unit(sim.portPath());
            EXPECT_EQ(unit.ask(v.command), with ? v.answer : v.plain) << v.name;
        }
    }
}

TEST(DevsimScenarios, SilentUnitNeverAnswers) {
    SimOptions o;
    o.silent = true;
    QuillonSim sim(o);
    ASSERT_TRUE(sim.start()) << sim.lastError();
    SimClient unit(sim.portPath());
    unit.send("  C 3\r\nc 9\r\nc 34\r\n");
    // waitForLine shows the simulator took in the last of the three lines before the 200 ms check
    // for silence, so silence cannot come from a slow start alone.
    EXPECT_TRUE(sim.waitForLine("c 34", testwait::limitMs())); // it hears ...
    EXPECT_EQ(unit.readFor(200), "");                           // ... but says nothing
}

TEST(DevsimScenarios, IgnoresTheFirstWakeUps) {
    SimOptions o;
    o.ignoreWakeups = 2;
    QuillonSim sim(o);
    ASSERT_TRUE(sim.start()) << sim.lastError();
    // "  C 3" and "C 4" are the two ignored wake-ups. Each is followed by a command whose answer
    // must be the next line read, and the third wake-up gets "r 0".
    SimClient unit(sim.portPath());
    // An answer to an ignored wake-up would come before the next command's.
    unit.send("  C 3\r\n");
    EXPECT_EQ(unit.ask("c 67 33"), "r 0 1a03 0251"); // other commands are answered meanwhile
    unit.send("C 4\r\n");
    EXPECT_EQ(unit.ask("c 67 2b"), "r 0 0000 0020");
    EXPECT_EQ(unit.ask("c 9"), "r 0");
    EXPECT_EQ(unit.ask("  C 3"), "r 0");
}

TEST(DevsimScenarios, QueryRepeatsForTheFirstAnswersOfACommand) {
    SimOptions o;
    // Each entry answers its first count matching commands with "= ?". "C  66" still matches "c 66
    // 33 ...", so case and extra spaces do not stop a match. The "c 67 3a" read does not use up a
    // count of "c 67 33": its third ask is still refused.
    o.queryRepeats = {{"c 67 33", 2}, {"C  66", 1}};
    QuillonSim sim(o);
    ASSERT_TRUE(sim.start()) << sim.lastError();
    SimClient unit(sim.portPath());
    EXPECT_EQ(unit.ask("c 67 33"), "= ?");
    EXPECT_EQ(unit.ask("c 67 3a"), "r 0 0010 0000"); // "c 67 33" does not match register 3a
    EXPECT_EQ(unit.ask("c 67 33"), "= ?");
    EXPECT_EQ(unit.ask("c 67 33"), "r 0 1a03 0251");
    // A refused write changes nothing; the repetition is then accepted.
    EXPECT_EQ(unit.ask("c 66 33 0f07 0371"), "= ?");
    EXPECT_EQ(unit.ask("c 67 33"), "r 0 1a03 0251");
    EXPECT_EQ(unit.ask("c 66 33 0f07 0371"), "r 0 0f07 0371");
}

TEST(DevsimScenarios, R6ReplacesTheAnswerToTheNthCommand) {
    SimOptions o;
    // The third command of the session gets "r6" instead of its answer, and the same command sent
    // once more is answered normally.
    o.r6AfterCommand = 3;
    QuillonSim sim(o);
    ASSERT_TRUE(sim.start()) << sim.lastError();
    SimClient unit(sim.portPath());
    EXPECT_EQ(unit.ask("c 9"), "r 0");
    EXPECT_EQ(unit.ask("c 34"), "r 0 0012312345");
    EXPECT_EQ(unit.ask("c 254"), "r6");
    EXPECT_EQ(unit.ask("c 254"), "r 0 f0ff"); // once only: the reconnect works
}

TEST(DevsimScenarios, RestartingUnitIsSilentAfterAReset) {
    SimOptions o;
    // Each of the two reset commands, "c 126 d 1 0" and "c 126 1 0 0", is answered, and then the
    // next two commands get nothing.
    o.silentAfterReset = 2;
    QuillonSim sim(o);
    ASSERT_TRUE(sim.start()) << sim.lastError();
    SimClient unit(sim.portPath());
    // Restarting: the next two commands get no answer (one to them would come before the
    // answer that follows).
    EXPECT_EQ(unit.ask("c 126 d 1 0"), "r 0");
    unit.send("c 254\r\n");
    unit.send("c 254\r\n");
    EXPECT_EQ(unit.ask("c 34"), "r 0 0012312345"); // back again
    EXPECT_EQ(unit.ask("c 126 1 0 0"), "r 0");     // the restart does the same
    unit.send("c 34\r\n");
    unit.send("c 34\r\n");
    EXPECT_EQ(unit.ask("c 254"), "r 0 f0ff");
}

TEST(DevsimScenarios, OverlongLineWithoutLineEnd) {
    SimOptions o;
    // The second command's answer is replaced by 230 bytes with no CR or LF. The settings checks
    // refuse lengths below 201.
    o.overlongAfterCommand = 2;
    o.overlongLength = 230;
    QuillonSim sim(o);
    ASSERT_TRUE(sim.start()) << sim.lastError();
    SimClient unit(sim.portPath());
    EXPECT_EQ(unit.ask("c 9"), "r 0");
    unit.send("c 34\r\n");
    const std::string junk = unit.readBytes(230);
    EXPECT_EQ(junk.size(), 230u);
    EXPECT_EQ(junk.find('\r'), std::string::npos);
    EXPECT_EQ(junk.find('\n'), std::string::npos);
    // Nothing more: the next line is the next command's answer.
    EXPECT_EQ(unit.ask("c 34"), "r 0 0012312345");
}

TEST(DevsimScenarios, NoiseFollowsEveryAnswer) {
    SimOptions o;
    // The noise follows each answer's CR LF, also after "= ?", the answer to "c 1c" here.
    // readFor(100) shows it is sent once per answer, not again.
    o.noise = "\r\n~\x01~\r\n";
    QuillonSim sim(o);
    ASSERT_TRUE(sim.start()) << sim.lastError();
    SimClient unit(sim.portPath());
    unit.send("c 67 2b\r\n");
    const std::string first = "r 0 0000 0020\r\n\r\n~\x01~\r\n";
    EXPECT_EQ(unit.readBytes(first.size()), first);
    unit.send("c 1c\r\n");
    const std::string second = "= ?\r\n\r\n~\x01~\r\n";
    EXPECT_EQ(unit.readBytes(second.size()), second);
    EXPECT_EQ(unit.readFor(100), ""); // once per answer
}

TEST(DevsimScenarios, AnswerDelayKeepsOrder) {
    SimOptions o;
    o.answerDelayMs = 400;
    QuillonSim sim(o);
    ASSERT_TRUE(sim.start()) << sim.lastError();
    SimClient unit(sim.portPath());
    const auto sent = std::chrono::steady_clock::now();
    // Both commands are sent together. The first answer must take at least 400 ms, and the second
    // still follows it in order.
    unit.send("c 9\r\nc 34\r\n");
    EXPECT_EQ(unit.readLine(), "r 0");
    // Not before the delay (a busy machine only makes it later).
    EXPECT_GE(std::chrono::steady_clock::now() - sent, std::chrono::milliseconds(400));
    EXPECT_EQ(unit.readLine(), "r 0 0012312345");
}

// --device: the simulator on a real port; a pty pair stands in for two crossed adapters. When it
// stops, the port has its settings from before again.
TEST(DevsimScenarios, ServesAnExistingSerialPort) {
    int master = -1;
    int slave = -1;
    char name[256] = {};
    // The simulator is given the slave's name, and a SimClient on the master plays the program on
    // the other end.
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    termios before{};
    ASSERT_EQ(tcgetattr(slave, &before), 0);
    SimOptions o;
    o.devicePath = name;
    o.baud = 9600;
    QuillonSim sim(o);
    ASSERT_TRUE(sim.start()) << sim.lastError();
    EXPECT_EQ(sim.portPath(), name);
    termios t{};
    ASSERT_EQ(tcgetattr(slave, &t), 0);
    EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B9600));
    EXPECT_EQ(t.c_lflag & ICANON, 0u); // raw
    {
        SimClient program(master);
        EXPECT_EQ(program.ask("c 9"), "r 0");
        EXPECT_EQ(program.ask("c 67 39"), "r 0 0001 0002");
        // stop runs while the client still holds the master open, and the slave's settings must
        // then match those read before start.
        sim.stop();
        termios after{};
        ASSERT_EQ(tcgetattr(slave, &after), 0);
        EXPECT_EQ(devsim_test::settingsText(after), devsim_test::settingsText(before));
    }
    close(slave);

    SimOptions bad;
    bad.devicePath = "/nonexistent/ttyUSB7";
    QuillonSim missing(bad);
    // A missing path fails start with the path in lastError. /dev/null opens but is not a
    // terminal, so it fails with "not a serial port".
    EXPECT_FALSE(missing.start());
    EXPECT_NE(missing.lastError().find("/nonexistent/ttyUSB7"), std::string::npos) << missing.lastError();
    bad.devicePath = "/dev/null"; // not a terminal
    QuillonSim notATty(bad);
    EXPECT_FALSE(notATty.start());
    EXPECT_NE(notATty.lastError().find("not a serial port"), std::string::npos) << notATty.lastError();
}
