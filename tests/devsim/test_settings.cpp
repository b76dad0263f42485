// The command line and the scenario files: what they set, and the messages for what they refuse.
#include "devsim/cli.h"
#include "devsim/scenario_file.h"
#include "devsim/settings.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

using devsim::CommandLine;
using devsim::SimOptions;

namespace {

// Parses args and expects success. On failure the error is recorded, and the partly filled
// CommandLine is still returned.
CommandLine parse(std::vector<std::string> args) {
    CommandLine cl;
    std::string error;
    EXPECT_TRUE(devsim::parseCommandLine(args, cl, error)) << error;
    return cl;
}

// Expects refusal and returns the message for the caller to search.
std::string parseError(std::vector<std::string> args) {
    CommandLine cl;
    std::string error;
    EXPECT_FALSE(devsim::parseCommandLine(args, cl, error));
    return error;
}

// Applies xml under the name "s.xml", which begins every message checked below, and expects
// refusal.
std::string scenarioError(const std::string& xml) {
    SimOptions o;
    std::string error;
    EXPECT_FALSE(devsim::applyScenarioText(xml, "s.xml", o, error)) << xml;
    return error;
}

} // namespace

TEST(DevsimSettings, CommandLineSetsEveryKindOfOption) {
    // Every kind of option in one command line. "--psn=42" shows the joined KEY=VALUE form, and
    // "-6" after --temperature is taken as its value, not as an option.
    const CommandLine cl = parse({"--emc",
                                  "ABCDE",
                                  "--psn=42",
                                  "--firmware",
                                  "F4.02.11",
                                  "--feature-package",
                                  "7fdf",
                                  "--battery",
                                  "3650",
                                  "--temperature",
                                  "-6",
                                  "--register",
                                  "33=0f07,0371",
                                  "--register",
                                  "2b=00ff 0028",
                                  "--ac",
                                  "12345",
                                  "--factory-ac",
                                  "",
                                  "--no-park",
                                  "--sari",
                                  "1234",
                                  "--alarm-flag",
                                  "c",
                                  "--alarm-number",
                                  "0123*45",
                                  "--pc-number",
                                  "110",
                                  "--busy-number",
                                  "2=#9",
                                  "--lacks",
                                  "shock",
                                  "--lacks",
                                  "2c",
                                  "--ignore-wakeups",
                                  "2",
                                  "--query-first",
                                  "c 67 33=3",
                                  "--r6-after",
                                  "7",
                                  "--silent-after-reset",
                                  "1",
                                  "--delay",
                                  "250",
                                  "--noise",
                                  "\\r\\n\\x7F",
                                  "--overlong-after",
                                  "4",
                                  "--overlong-length",
                                  "300",
                                  "--port-file",
                                  "/tmp/p",
                                  "--trace",
                                  "/tmp/t",
                                  "--device",
                                  "/dev/ttyUSB0",
                                  "--baud",
                                  "9600",
                                  "--silent"});
    const SimOptions& o = cl.options;
    EXPECT_EQ(o.emc, 0xABCDEu);
    // psn is read as hexadecimal, so "42" gives 0x42.
    EXPECT_EQ(o.psn, 0x42u);
    EXPECT_EQ(o.firmware, "F4.02.11");
    EXPECT_EQ(o.featurePackage, 0x7fdf);
    EXPECT_EQ(o.batteryMillivolts, 3650u);
    EXPECT_EQ(o.temperatureC, -6);
    // Register words may be split by a comma or by a space.
    EXPECT_EQ(o.values.registers.at(0x33), (devsim::RegisterWords{0x0f07, 0x0371}));
    EXPECT_EQ(o.values.registers.at(0x2b), (devsim::RegisterWords{0x00ff, 0x0028}));
    // ac digits are padded with f on the left to 8 characters: "12345" gives "fff12345", and an
    // empty --factory-ac gives "ffffffff".
    EXPECT_EQ(o.values.ac, "fff12345");
    EXPECT_EQ(o.values.factoryAc, "ffffffff");
    EXPECT_EQ(o.values.park, "");
    // --sari both turns sari on and reads its value as hexadecimal.
    EXPECT_TRUE(o.values.sariOn);
    EXPECT_EQ(o.values.sari, 0x1234u);
    EXPECT_EQ(o.values.alarmRecord, devsim::dialRecord('c', "0123*45"));
    // --pc-number takes no flag, so dialRecord gets 0. --busy-number "2=#9" stores index 2 with
    // the index digit '2' as its flag.
    EXPECT_EQ(o.values.pcRecord, devsim::dialRecord(0, "110"));
    EXPECT_EQ(o.values.busyRecords[2], devsim::dialRecord('2', "#9"));
    EXPECT_TRUE(o.lacksShockSensor);
    // --lacks takes either a name ("shock") or a register number in hex ("2c").
    EXPECT_EQ(o.lacksRegisters, std::vector<int>{0x2c});
    EXPECT_EQ(o.ignoreWakeups, 2);
    ASSERT_EQ(o.queryRepeats.size(), 1u);
    EXPECT_EQ(o.queryRepeats[0].command, "c 67 33");
    EXPECT_EQ(o.queryRepeats[0].count, 3);
    EXPECT_EQ(o.r6AfterCommand, 7);
    EXPECT_EQ(o.silentAfterReset, 1);
    EXPECT_EQ(o.answerDelayMs, 250);
    // The --noise escapes \r, \n and \x7F become CR, LF and the byte 0x7F.
    EXPECT_EQ(o.noise, "\r\n\x7f");
    EXPECT_EQ(o.overlongAfterCommand, 4);
    EXPECT_EQ(o.overlongLength, 300);
    EXPECT_EQ(cl.portFile, "/tmp/p");
    EXPECT_EQ(o.tracePath, "/tmp/t");
    EXPECT_EQ(o.devicePath, "/dev/ttyUSB0");
    EXPECT_EQ(o.baud, 9600);
    EXPECT_TRUE(o.silent);
    EXPECT_FALSE(cl.help);
    // The short -h sets help just as --help does.
    EXPECT_TRUE(parse({"-h"}).help);
}

TEST(DevsimSettings, CommandLineRefusesWithAMessage) {
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // Each message is looked for anywhere in the error. --emc takes at most five hex digits, so
    // the six of "100000" are refused. --temperature accepts -41 to 86, busy-number indices 0 to
    // 3, and --overlong-length starts at 201, so 100 fails.
    const Case cases[] = {
        {{"--bogus"}, "unknown option --bogus"},
        {{"stray"}, "unexpected argument \"stray\""},
        {{"--firmware"}, "--firmware needs a value"},
        {{"--silent=yes"}, "--silent takes no value"},
        {{"--emc", "100000"}, "--emc: \"100000\" is not a hexadecimal number"},
        {{"--temperature", "90"}, "--temperature: \"90\" is not a decimal number from -41 to 86"},
        {{"--register", "34=0000,0000"}, "--register: the unit has no register 34"},
        {{"--register", "99=0000,0000"}, "--register: the unit has no register 99"},
        {{"--register", "33=1a03"}, "--register: expected two words"},
        {{"--register", "33"}, "--register: expected KEY=VALUE"},
        {{"--ac", "123456789"}, "--ac: up to 8 decimal digits"},
        {{"--park", "12G4"}, "--park: 1 to 32 hexadecimal characters"},
        {{"--alarm-number", "12a"}, "may hold only the digits 0 to 9, * and #"},
        {{"--alarm-flag", "x"}, "--alarm-flag: c or d"},
        {{"--busy-number", "4=12"}, "--busy-number: \"4\" is not a decimal number from 0 to 3"},
        {{"--lacks", "wings"}, "--lacks: \"wings\" is none of"},
        {{"--query-first", "c 67 33"}, "--query-first: expected KEY=VALUE"},
        {{"--query-first", " =2"}, "--query-first: the command is empty"},
        {{"--noise", "\\x4"}, "--noise: \\x needs two hexadecimal digits"},
        {{"--noise", "\\q"}, "--noise: unknown escape \\q"},
        {{"--overlong-length", "100"}, "--overlong-length: \"100\" is not a decimal number from 201"},
        {{"--baud", "12345"}, "--baud: unsupported rate \"12345\""},
        {{"--scenario", "/nonexistent.xml"}, "/nonexistent.xml: cannot be read"},
    };
    for (const Case& c : cases) {
        const std::string error = parseError(c.args);
        EXPECT_NE(error.find(c.message), std::string::npos) << c.args[0] << " gave: " << error;
    }
}

TEST(DevsimSettings, HelpNamesEveryOption) {
    const std::string help = devsim::helpText("quillon-sim");
    // Every option in settingTable must appear in the help as --name, and so must the options
    // outside the table and the mention of picocom.
    for (const devsim::SettingInfo& s : devsim::settingTable())
        EXPECT_NE(help.find("--" + s.name), std::string::npos) << s.name;
    for (const char* name :
         {"--help", "--device", "--baud", "--ports", "--port-file", "--trace", "--scenario", "picocom"})
        EXPECT_NE(help.find(name), std::string::npos) << name;
}

TEST(DevsimSettings, ScenarioFileAppliesItsSettingsInOrder) {
    SimOptions o;
    std::string error;
    // Elements apply in file order, so the second <sari> turns off what the first set. The
    // busy-number with index 3 gets '3' as its flag.
    ASSERT_TRUE(devsim::applyScenarioText(R"(<?xml version="1.0"?>
<!-- a unit without shock sensor that is slow to wake -->
<quillon-scenario>
  <firmware value="F4.02.11"/>
  <register id="33" value="0f07,0371"/>
  <busy-number index="3" value="*99"/>
  <query-first command="c 67 33" count="2"/>
  <lacks value="shock"/>
  <lacks value="phrase"/>
  <ignore-wakeups value="1"/>
  <noise value="\r\n"/>
  <sari value="1234"/>
  <sari value="off"/>
  <silent/>
</quillon-scenario>
)",
                                          "s.xml", o, error))
        << error;
    EXPECT_EQ(o.firmware, "F4.02.11");
    EXPECT_EQ(o.values.registers.at(0x33), (devsim::RegisterWords{0x0f07, 0x0371}));
    EXPECT_EQ(o.values.busyRecords[3], devsim::dialRecord('3', "*99"));
    ASSERT_EQ(o.queryRepeats.size(), 1u);
    EXPECT_EQ(o.queryRepeats[0].count, 2);
    EXPECT_TRUE(o.lacksShockSensor);
    EXPECT_TRUE(o.lacksSpeechPhrase);
    EXPECT_EQ(o.ignoreWakeups, 1);
    EXPECT_EQ(o.noise, "\r\n");
    EXPECT_FALSE(o.values.sariOn); // the later element wins
    EXPECT_TRUE(o.silent);

    // A file given on the command line applies where it stands: later options override it.
    const std::string path = testing::TempDir() + "devsim_order.xml";
    {
        FILE* f = std::fopen(path.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs(
            "<quillon-scenario><firmware value=\"F4.00.01\"/><delay value=\"100\"/></quillon-scenario>", f);
        std::fclose(f);
    }
    // The scenario applies where it stands among the options. Its delay 100 overrides the earlier
    // --delay 5, while the later --firmware overrides its F4.00.01.
    const CommandLine cl = parse({"--delay", "5", "--scenario", path, "--firmware", "F6.99.99"});
    EXPECT_EQ(cl.options.answerDelayMs, 100);
    EXPECT_EQ(cl.options.firmware, "F6.99.99");
    std::filesystem::remove(path);
}

// A refused file names its line and the problem.
TEST(DevsimSettings, ScenarioErrorsNameTheLine) {
    struct Case {
        const char* xml;
        const char* message;
    };
    const Case cases[] = {
        {"<quillon-scenario>\n  <firmware value=\"x\"/>\n  <colour value=\"red\"/>\n</quillon-scenario>",
         "s.xml:3: unknown setting <colour>"},
        {"<quillon-scenario>\n\n  <temperature value=\"hot\"/>\n</quillon-scenario>",
         "s.xml:3: <temperature>: \"hot\" is not a decimal number from -41 to 86"},
        {"<quillon-scenario>\n  <firmware/>\n</quillon-scenario>",
         "s.xml:2: <firmware> needs the attribute \"value\""},
        {"<quillon-scenario>\n  <register id=\"33\"/>\n</quillon-scenario>",
         "s.xml:2: <register> needs the attribute \"value\""},
        {"<quillon-scenario>\n  <delay value=\"1\" unit=\"s\"/>\n</quillon-scenario>",
         "s.xml:2: <delay> has no attribute \"unit\""},
        {"<quillon-scenario>\n  <silent value=\"true\"/>\n</quillon-scenario>",
         "s.xml:2: <silent> has no attribute \"value\""},
        {"<quillon-scenario>\n  <firmware>F4</firmware>\n</quillon-scenario>",
         "s.xml:2: <firmware> takes its value in attributes"},
        {"<quillon-scenario>\n  stray text\n</quillon-scenario>", "s.xml:2: text \"stray text\" outside"},
        {"<quillon-scenario>\n  <firmware value=\"x\">\n</quillon-scenario>", "s.xml:3: not well-formed XML"},
        {"<unit>\n</unit>", "s.xml:1: the root element must be <quillon-scenario>, not <unit>"},
        {"", "s.xml:1: not well-formed XML"},
        {"<quillon-scenario version=\"2\"/>", "s.xml:1: <quillon-scenario> takes no attribute \"version\""},
        {"<quillon-scenario>\n\n\n\n  <register id=\"34\" value=\"0,0\"/>\n</quillon-scenario>",
         "s.xml:5: <register>: the unit has no register 34"},
    };
    for (const Case& c : cases) {
        const std::string error = scenarioError(c.xml);
        // Each message is checked as a prefix, so more may follow it.
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << "got: " << error;
    }
}

// The documented examples stay loadable.
TEST(DevsimSettings, ExampleScenariosLoad) {
    const char* source = std::getenv("TARVO_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    int count = 0;
    // Every .xml under tools/devsim/scenarios in the source tree must apply without error, and
    // files with other extensions are skipped. count makes sure at least five were loaded, so an
    // empty or wrong directory cannot pass.
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(source) + "/tools/devsim/scenarios")) {
        if (entry.path().extension() != ".xml")
            continue;
        SimOptions o;
        std::string error;
        EXPECT_TRUE(devsim::applyScenarioFile(entry.path().string(), o, error)) << error;
        ++count;
    }
    EXPECT_GE(count, 5);
}
