// Swapping units on the line: the unit list and counted units, next / present / unplug / plug, and
// the cable pulled out at a given command; the units dealt out to several ports.
#include "devsim/cli.h"
#include "devsim/port_units.h"
#include "devsim/quillon_sim.h"
#include "devsim/unit_list.h"
#include "TestWait.h"
#include "sim_client.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <condition_variable>
#include <mutex>

using devsim::QuillonSim;
using devsim::SimOptions;
using devsim_test::SimClient;

namespace {

std::vector<SimOptions> listOf(const std::string& text, const std::string& folder = ".") {
    std::vector<SimOptions> units;
    std::string error;
    EXPECT_TRUE(devsim::readUnitList(text, "units", folder, SimOptions{}, units, error)) << error;
    return units;
}

std::vector<SimOptions> counted(long long count, std::uint32_t firstPsn) {
    SimOptions base;
    base.psn = firstPsn;
    std::vector<SimOptions> units;
    std::string error;
    EXPECT_TRUE(devsim::countedUnits(base, count, units, error)) << error;
    return units;
}

} // namespace

TEST(DevsimUnits, ListAndCountGiveDistinctUnits) {
    const std::string folder = testing::TempDir() + "devsim_units_" + std::to_string(getpid());
    std::filesystem::create_directories(folder);
    {
        std::ofstream f(folder + "/trivane.xml");
        f << "<quillon-scenario><feature-package value=\"7FDF\"/><no-park/></quillon-scenario>\n";
    }
    // Each line starts from the base settings; comments, blank lines, quotes and scenario files.
    std::vector<SimOptions> units;
    std::string error;
    SimOptions base;
    base.firmware = "F5.00.01";
    ASSERT_TRUE(devsim::readUnitList("# production run\n"
                                     "psn=00001\n"
                                     "\n"
                                     "  psn=00002\tfirmware=F4.02.11 lacks=phrase   # an old one\r\n"
                                     "psn=00003 scenario=trivane.xml query-first=\"c 67 33=2\" "
                                     "unplug-at=\"c 66  33=2\" silent\n",
                                     "units", folder, base, units, error))
        << error;
    std::filesystem::remove_all(folder);
    ASSERT_EQ(units.size(), 3u);
    EXPECT_EQ(units[0].firmware, "F5.00.01");
    EXPECT_EQ(units[1].firmware, "F4.02.11");
    EXPECT_TRUE(units[1].lacksSpeechPhrase);
    EXPECT_FALSE(units[0].lacksSpeechPhrase);
    EXPECT_EQ(units[2].featurePackage, 0x7FDF);
    EXPECT_TRUE(units[2].values.park.empty());
    ASSERT_EQ(units[2].queryRepeats.size(), 1u);
    EXPECT_EQ(units[2].queryRepeats[0].command, "c 67 33");
    EXPECT_EQ(units[2].unplugAt.command, "c 66  33");
    EXPECT_EQ(units[2].unplugAt.count, 2);
    EXPECT_TRUE(units[2].silent);

    // The example list in the source tree reads.
    const char* source = std::getenv("TARVO_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    ASSERT_TRUE(devsim::readUnitListFile(std::string(source) + "/tools/devsim/scenarios/production-run.units",
                                         SimOptions{}, units, error))
        << error;
    EXPECT_EQ(units.size(), 5u);

    // The simulator presents them in turn, each with its own serial number; so do counted units.
    const struct {
        std::vector<SimOptions> units;
        std::vector<std::string> serials;
    } runs[] = {
        {listOf("psn=00001\npsn=00002 emc=ABCDE\npsn=fffff"), {"0012300001", "ABCDE00002", "00123FFFFF"}},
        {counted(3, 0x0000F), {"001230000F", "0012300010", "0012300011"}},
    };
    for (const auto& run : runs) {
        QuillonSim sim(SimOptions{}, run.units);
        ASSERT_TRUE(sim.start()) << sim.lastError();
        ASSERT_EQ(sim.unitCount(), run.serials.size());
        SimClient line(sim.portPath());
        for (std::size_t k = 0; k <= run.serials.size(); ++k) { // once round, back to the first
            EXPECT_EQ(sim.currentUnit(), k % run.serials.size());
            EXPECT_EQ(line.ask("c 34"), "r 0 " + run.serials[k % run.serials.size()]) << k;
            sim.next();
        }
    }
}

TEST(DevsimUnits, MalformedListsAreRefusedWithTheirLine) {
    const struct {
        std::string text;
        const char* error;
    } cases[] = {
        {"psn=zz", "units:1: psn: \"zz\" is not a hexadecimal number"},
        {"psn=1\n\nfirmware", "units:3: firmware needs a value: firmware=TEXT"},
        {"psn=1 silent=yes", "units:1: silent is a switch and takes no value"},
        {"psn=1 colour=red", "units:1: unknown setting \"colour\""},
        {"--psn=1", "units:1: unknown setting \"--psn\" (write the names without \"--\")"},
        {"psn=1 device=/dev/ttyUSB0", "units:1: unknown setting \"device\""},
        {"psn=1 query-first=\"c 67 33=2", "units:1: a double quote is not closed"},
        {"psn=1\n# the same unit again\npsn=00001",
         "units:3: the serial number 0012300001 is already the unit's of line 1"},
        {"# only comments\n\n   \n", "units: lists no unit"},
        {"", "units: lists no unit"},
        {"psn=1 scenario=no-such-file.xml", "units:1: ./no-such-file.xml: cannot be read"},
        {"psn=1 scenario=", "units:1: scenario needs a file"},
        {"psn=1 unplug-at=\"c 66 33=0\"", "units:1: unplug-at: needs a command and a count from 1"},
        {"psn=1 unplug-at==3", "units:1: unplug-at: needs a command and a count from 1"},
        {std::string("psn=1\npsn=2\0garbage", 20), "units:2: a NUL byte"},
    };
    for (const auto& c : cases) {
        std::vector<SimOptions> units(1);
        units[0].firmware = "kept";
        std::string error;
        EXPECT_FALSE(devsim::readUnitList(c.text, "units", ".", SimOptions{}, units, error)) << c.text;
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
        ASSERT_EQ(units.size(), 1u) << "the list is left alone";
        EXPECT_EQ(units[0].firmware, "kept");
    }

    // The command line: missing files, the two forms together, counts out of range.
    const struct {
        std::vector<std::string> args;
        const char* error;
    } lines[] = {
        {{"--units", "/nonexistent/units.txt"}, "/nonexistent/units.txt: cannot be read"},
        {{"--units", "/"}, "/: is a folder, not a unit list"},
        {{"--units", "/dev/null", "--unit-count", "2"}, "--units and --unit-count exclude each other"},
        {{"--unit-count", "0"}, "--unit-count: from 1 to 10000 units"},
        {{"--unit-count", "ten"}, "--unit-count: from 1 to 10000 units"},
        {{"--unit-count", ""}, "--unit-count: from 1 to 10000 units"},
        {{"--psn", "ffffe", "--unit-count", "3"},
         "--unit-count: counting up from PSN FFFFE, 3 units pass the largest PSN FFFFF"},
    };
    for (const auto& l : lines) {
        devsim::CommandLine cl;
        std::string error;
        EXPECT_FALSE(devsim::parseCommandLine(l.args, cl, error)) << l.args[0];
        EXPECT_EQ(error, l.error);
    }
    // The settings of the command line reach every counted unit, wherever they stand.
    devsim::CommandLine cl;
    std::string error;
    ASSERT_TRUE(
        devsim::parseCommandLine({"--unit-count", "2", "--firmware", "F4.02.11", "--psn", "100"}, cl, error))
        << error;
    ASSERT_EQ(cl.units.size(), 2u);
    EXPECT_EQ(cl.units[1].psn, 0x101u);
    EXPECT_EQ(cl.units[1].firmware, "F4.02.11");
}

TEST(DevsimUnits, EachUnitKeepsWhatWasWrittenToIt) {
    QuillonSim sim(SimOptions{}, counted(3, 1));
    ASSERT_TRUE(sim.start()) << sim.lastError();
    SimClient line(sim.portPath());
    EXPECT_EQ(line.ask("c 66 33 0f07 0371"), "r 0 0f07 0371");
    EXPECT_EQ(line.ask("c 253 7fdf"), "r 0 7fdf");

    sim.next(); // a fresh unit
    EXPECT_EQ(line.ask("c 34"), "r 0 0012300002");
    EXPECT_EQ(line.ask("c 67 33"), "r 0 1a03 0251");
    EXPECT_EQ(line.ask("c 254"), "r 0 f0ff");
    EXPECT_EQ(line.ask("c 66 33 0000 0001"), "r 0 0000 0001");

    EXPECT_TRUE(sim.present(0)); // the first one again, as it was left
    EXPECT_EQ(line.ask("c 34"), "r 0 0012300001");
    EXPECT_EQ(line.ask("c 67 33"), "r 0 0f07 0371");
    EXPECT_EQ(line.ask("c 254"), "r 0 7fdf");
    EXPECT_EQ(sim.values().registers.at(0x33), (devsim::RegisterWords{0x0f07, 0x0371}));
    EXPECT_EQ(sim.unitValues(1).registers.at(0x33), (devsim::RegisterWords{0x0000, 0x0001}));
    EXPECT_EQ(sim.unitValues(2), devsim::DeviceValues::subscribed());

    EXPECT_FALSE(sim.present(3));
    EXPECT_EQ(sim.currentUnit(), 0u);

    // A new start gives every unit the registers of its settings again.
    sim.stop();
    ASSERT_TRUE(sim.start()) << sim.lastError();
    EXPECT_EQ(sim.unitValues(0), devsim::DeviceValues::subscribed());
}

TEST(DevsimUnits, UnpluggedLineSwallowsEverything) {
    SimOptions slow;
    slow.answerDelayMs = 2000; // the cable is pulled out long before an answer leaves
    std::vector<std::string> reports; // outlives the simulator's thread
    std::mutex reportsMutex;
    QuillonSim sim(SimOptions{}, {SimOptions{}, slow});
    sim.onSwap([&](const std::string& text) {
        std::lock_guard lock(reportsMutex);
        reports.push_back(text);
    });
    ASSERT_TRUE(sim.start()) << sim.lastError();
    SimClient line(sim.portPath());

    sim.unplug();
    EXPECT_FALSE(sim.plugged());
    line.send("c 1b\r\n");
    EXPECT_TRUE(sim.waitForLine("c 1b", testwait::limitMs())); // the line carries it, nobody hears it
    sim.plug();
    EXPECT_EQ(line.ask("c 34"), "r 0 0012312345"); // an answer to "c 1b" would come first

    // An answer the unit still owed when it was pulled out never arrives.
    sim.next();
    EXPECT_EQ(line.ask("c 1b"), "r 0 F6.04.17"); // late, like every answer of this unit
    line.send("c 254\r\n");
    EXPECT_TRUE(sim.waitForLine("c 254", testwait::limitMs()));
    sim.unplug();
    sim.plug();
    EXPECT_EQ(line.ask("c 34"), "r 0 0012312345"); // the answer owed to "c 254" would come first

    std::lock_guard lock(reportsMutex);
    EXPECT_EQ(reports, (std::vector<std::string>{
                           "no unit on the line: unit 1 of 2 (IPEI 0012312345) unplugged",
                           "unit 1 of 2 (IPEI 0012312345) on the line",
                           "unit 2 of 2 (IPEI 0012312345) on the line",
                           "no unit on the line: unit 2 of 2 (IPEI 0012312345) unplugged",
                           "unit 2 of 2 (IPEI 0012312345) on the line",
                       }));
}

// The cable pulled out in the middle of a write-all: the chosen write never reaches the unit.
TEST(DevsimUnits, UnplugAtPullsTheCableAtTheChosenCommand) {
    SimOptions pulled;
    pulled.psn = 2;
    pulled.unplugAt = {"c 66 33", 2};
    SimOptions first;
    first.psn = 1;
    // Declared before the simulator: its thread may still report while a
    // failed test ends.
    std::vector<std::string> reports;
    std::mutex reportsMutex;
    std::condition_variable reported;
    QuillonSim sim(SimOptions{}, {first, pulled});
    sim.onSwap([&](const std::string& text) {
        {
            std::lock_guard lock(reportsMutex);
            reports.push_back(text);
        }
        reported.notify_all();
    });
    ASSERT_TRUE(sim.start()) << sim.lastError();
    SimClient line(sim.portPath());
    EXPECT_EQ(line.ask("c 66 33 0000 0001"), "r 0 0000 0001"); // another unit: not counted
    sim.next();
    EXPECT_EQ(line.ask("c 66 33 0000 0002"), "r 0 0000 0002");
    EXPECT_EQ(line.ask("c 66 2c 0a06 0005"), "r 0 0a06 0005");
    line.send("c 66 33 0f07 0371\r\nc 66 39 0000 0001\r\n");
    EXPECT_TRUE(sim.waitForLine("c 66 39", testwait::limitMs()));
    EXPECT_FALSE(sim.plugged());
    EXPECT_EQ(sim.values().registers.at(0x33), (devsim::RegisterWords{0x0000, 0x0002}));
    EXPECT_EQ(sim.values().registers.at(0x39), devsim::DeviceValues::delivery().registers.at(0x39));
    {
        std::unique_lock lock(reportsMutex);
        ASSERT_TRUE(reported.wait_until(lock, testwait::deadline(), [&] { return reports.size() >= 2; }));
        ASSERT_EQ(reports.size(), 2u);
        EXPECT_EQ(reports[1], "no unit on the line: unit 2 of 2 (IPEI 0012300002) unplugged");
    }

    // Plugged in again, the unit takes the write: it pulls the cable out once only. Neither of the
    // two lines sent while unplugged was answered: such an answer would come first.
    sim.plug();
    EXPECT_EQ(line.ask("c 66 33 0f07 0371"), "r 0 0f07 0371");
    EXPECT_EQ(line.ask("c 34"), "r 0 0012300002");
    EXPECT_TRUE(sim.plugged());
}

// Several adapters: the units go round the ports in turn, so each sits on exactly one port; without
// a list every port plays the options' unit with a PSN of its own.
TEST(DevsimUnits, UnitsAreDealtOutToThePortsInTurn) {
    const struct {
        std::size_t units; // counted from PSN 10; 0: no list
        int ports;
        std::vector<std::vector<std::uint32_t>> psns; // of each port's units (its one unit without a list)
    } cases[] = {
        {0, 1, {{0x10}}},
        {0, 3, {{0x10}, {0x11}, {0x12}}},
        {1, 1, {{0x10}}},
        {4, 1, {{0x10, 0x11, 0x12, 0x13}}},
        {3, 3, {{0x10}, {0x11}, {0x12}}},
        {7, 3, {{0x10, 0x13, 0x16}, {0x11, 0x14}, {0x12, 0x15}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.units) + " units, " + std::to_string(c.ports) + " ports");
        SimOptions base;
        base.psn = 0x10;
        base.tracePath = "trace";
        const std::vector<SimOptions> units =
            c.units == 0 ? std::vector<SimOptions>{} : counted(c.units, 0x10);
        std::vector<devsim::PortSetup> ports;
        std::string error;
        ASSERT_TRUE(devsim::dealToPorts(base, units, c.ports, ports, error)) << error;
        ASSERT_EQ(ports.size(), c.psns.size());
        for (std::size_t k = 0; k < ports.size(); ++k) {
            std::vector<std::uint32_t> psns;
            for (const SimOptions& unit : ports[k].units)
                psns.push_back(unit.psn);
            if (c.units == 0) {
                EXPECT_TRUE(psns.empty()) << "no list: the port's one unit is its options";
                psns.push_back(ports[k].options.psn);
            }
            EXPECT_EQ(psns, c.psns[k]) << "port " << k + 1;
            EXPECT_EQ(ports[k].options.tracePath, c.ports == 1 ? "trace" : "trace." + std::to_string(k + 1));
        }
    }

    // No trace asked for, none made up for the ports.
    std::vector<devsim::PortSetup> ports;
    std::string error;
    ASSERT_TRUE(devsim::dealToPorts(SimOptions{}, {}, 2, ports, error)) << error;
    EXPECT_EQ(ports[1].options.tracePath, "");
    // The last PSN is still a PSN.
    SimOptions last;
    last.psn = 0xFFFFE;
    ASSERT_TRUE(devsim::dealToPorts(last, {}, 2, ports, error)) << error;
    EXPECT_EQ(ports[1].options.psn, 0xFFFFFu);

    const struct {
        std::size_t units;
        int ports;
        std::uint32_t psn;
        const char* error;
    } refused[] = {
        {2, 3, 1, "--ports 3 needs a unit for every port, but there are 2 units"},
        {1, 16, 1, "--ports 16 needs a unit for every port, but there is 1 unit"},
        {0, 3, 0xFFFFE, "--ports: counting up from PSN FFFFE, 3 ports pass the largest PSN FFFFF"},
        {0, 0, 1, "--ports: from 1 to 16 ports"},
        {20, 17, 1, "--ports: from 1 to 16 ports"},
    };
    for (const auto& r : refused) {
        SimOptions base;
        base.psn = r.psn;
        const std::vector<SimOptions> units =
            r.units == 0 ? std::vector<SimOptions>{} : counted(r.units, r.psn);
        std::vector<devsim::PortSetup> kept(1);
        kept[0].options.firmware = "kept";
        EXPECT_FALSE(devsim::dealToPorts(base, units, r.ports, kept, error)) << r.error;
        EXPECT_EQ(error, r.error);
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(kept[0].options.firmware, "kept");
    }
}

TEST(DevsimUnits, PortsOnTheCommandLine) {
    const struct {
        std::vector<std::string> args;
        const char* error;
    } lines[] = {
        {{"--ports", "0"}, "--ports: from 1 to 16 ports"},
        {{"--ports", "17"}, "--ports: from 1 to 16 ports"},
        {{"--ports", "-2"}, "--ports: from 1 to 16 ports"},
        {{"--ports", "two"}, "--ports: from 1 to 16 ports"},
        {{"--ports="}, "--ports: from 1 to 16 ports"},
        {{"--ports"}, "--ports needs a value"},
        {{"--device", "/dev/ttyUSB0", "--ports", "2"},
         "--device and --ports 2 exclude each other: several ports are always pseudo-terminals"},
        {{"--ports", "4", "--unit-count", "3"},
         "--ports 4 needs a unit for every port, but there are 3 units"},
        {{"--ports", "3", "--psn", "ffffe"},
         "--ports: counting up from PSN FFFFE, 3 ports pass the largest PSN FFFFF"},
    };
    for (const auto& l : lines) {
        devsim::CommandLine cl;
        std::string error;
        EXPECT_FALSE(devsim::parseCommandLine(l.args, cl, error)) << l.args[0];
        EXPECT_EQ(error, l.error);
    }

    // One port unless asked: the options and units as they were parsed.
    devsim::CommandLine one;
    std::string error;
    ASSERT_TRUE(devsim::parseCommandLine({"--unit-count", "3", "--trace", "t", "--device", "/dev/ttyUSB0"},
                                         one, error))
        << error;
    ASSERT_EQ(one.ports.size(), 1u);
    EXPECT_EQ(one.ports[0].options.tracePath, "t");
    EXPECT_EQ(one.ports[0].options.devicePath, "/dev/ttyUSB0");
    EXPECT_EQ(one.ports[0].units.size(), 3u);

    // The options reach the ports wherever they stand; a later --ports overrides an earlier one.
    devsim::CommandLine two;
    ASSERT_TRUE(devsim::parseCommandLine(
        {"--ports=5", "--unit-count", "5", "--ports", "2", "--firmware", "F4.02.11", "--psn", "20"}, two,
        error))
        << error;
    ASSERT_EQ(two.ports.size(), 2u);
    ASSERT_EQ(two.ports[1].units.size(), 2u);
    EXPECT_EQ(two.ports[1].units[1].psn, 0x23u);
    EXPECT_EQ(two.ports[1].units[1].firmware, "F4.02.11");
}
