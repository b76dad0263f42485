// The OS layer: port names, the sysfs port table, the adapter match, the
// termios field helpers, the read time-outs and the port on a pseudo-terminal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "PtyHelpers.h"
#include "transport/platform/Clock.h"
#include "transport/platform/PortTable.h"
#include "transport/platform/SerialPort.h"
#include "transport/platform/SerialSettings.h"

namespace fs = std::filesystem;
using namespace platform;

TEST(PortPath, CutsAtParenthesisAndPutsNamesUnderDev) {
    const struct {
        const char* name;
        const char* path;
    } cases[] = {
        {"ttyUSB0(cp210x0)", "/dev/ttyUSB0"},
        {"ttyACM12(cdc_acm0)", "/dev/ttyACM12"},
        {"ttyS0", "/dev/ttyS0"},
        {"/dev/pts/7", "/dev/pts/7"},
        {"/tmp/sim(tty)", "/tmp/sim"},
        {"", ""},
        {"(cp210x0)", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PortPath(c.name), c.path) << c.name;
}

TEST(PortTable, NaturalOrderComparesDigitRunsByValue) {
    std::vector<std::string> names = {"ttyUSB10", "ttyUSB2", "ttyS1", "ttyACM0",
                                      "ttyUSB02", "ttyS0",   "ttyUSB"};
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return NaturalLess(a, b); });
    EXPECT_EQ(names, (std::vector<std::string>{"ttyACM0", "ttyS0", "ttyS1", "ttyUSB", "ttyUSB02", "ttyUSB2",
                                               "ttyUSB10"}));
    EXPECT_FALSE(NaturalLess("ttyS1", "ttyS1"));
}

class FakeSysfs : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("tarvo_sysfs_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root / "class" / "tty");
    }
    void TearDown() override { fs::remove_all(root); }

    // A tty as sysfs shows it: class/tty/<name> links to a device directory;
    // with a driver, that directory has device/driver linking to the driver.
    void AddTty(const std::string& name, const std::string& driver, const char* uartType = nullptr) {
        fs::path dev = root / "devices" / name;
        fs::create_directories(dev);
        if (uartType != nullptr)
            std::ofstream(dev / "type") << uartType << "\n";
        if (!driver.empty()) {
            fs::create_directories(dev / "device");
            fs::create_symlink(root / "bus" / "drivers" / driver, dev / "device" / "driver");
        }
        fs::create_directory_symlink(dev, root / "class" / "tty" / name);
    }

    fs::path root;
};

TEST_F(FakeSysfs, ListsTtysWithDriverInNaturalOrderWithPerDriverIndex) {
    AddTty("tty0", "");    // virtual console: no driver
    AddTty("console", ""); // not a serial port
    AddTty("ttyUSB10", "cp210x");
    AddTty("ttyUSB2", "cp210x");
    AddTty("ttyS0", "serial8250", "4");
    AddTty("ttyS1", "serial8250", "0"); // an empty port slot
    AddTty("ttyS2", "serial8250", "4");
    AddTty("ttyACM0", "cdc_acm");
    EXPECT_EQ(ListSerialPorts(root.string()),
              (std::vector<std::string>{"ttyACM0(cdc_acm0)", "ttyS0(serial82500)", "ttyS2(serial82501)",
                                        "ttyUSB2(cp210x0)", "ttyUSB10(cp210x1)"}));
}

TEST_F(FakeSysfs, SerialCorePortDeviceIsLookedThroughToTheUartDriver) {
    // tty -> port device (driver "port" on bus serial-base) -> controller
    // device (driver "ctrl" on serial-base) -> the UART's own device.
    fs::path uart = root / "devices" / "pnp0" / "00:04";
    fs::path port = uart / "00:04:0" / "00:04:0.0";
    fs::create_directories(port);
    fs::create_symlink(root / "bus" / "serial-base" / "drivers" / "port", port / "driver");
    fs::create_symlink(root / "bus" / "serial-base" / "drivers" / "ctrl", uart / "00:04:0" / "driver");
    fs::create_symlink(root / "bus" / "pnp" / "drivers" / "serial", uart / "driver");
    fs::path tty = port / "tty" / "ttyS0";
    fs::create_directories(tty);
    fs::create_directory_symlink(port, tty / "device");
    fs::create_directory_symlink(tty, root / "class" / "tty" / "ttyS0");
    EXPECT_EQ(ListSerialPorts(root.string()), std::vector<std::string>{"ttyS0(serial0)"});
}

TEST_F(FakeSysfs, MissingTableGivesEmptyList) {
    EXPECT_TRUE(ListSerialPorts((root / "nothere").string()).empty());
    EXPECT_TRUE(ListSerialPorts(root.string()).empty());
}

TEST(PortTable, AdapterMatchTakesLastEntryOfTheModesDriver) {
    const std::vector<std::string> mixed = {"ttyS0(serial82500)", "ttyUSB0(cp210x0)", "ttyUSB1(cp210x1)",
                                            "ttyACM0(cdc_acm0)"};
    EXPECT_EQ(MatchAdapter(mixed, true), 2u);
    EXPECT_EQ(MatchAdapter(mixed, false), 3u);
    const std::vector<std::string> silabsOnly = {"ttyS0(serial82500)", "ttyUSB0(cp210x0)",
                                                 "ttyUSB1(cp210x1)"};
    EXPECT_EQ(MatchAdapter(silabsOnly, false), std::nullopt);
    EXPECT_EQ(MatchAdapter({}, true), std::nullopt);
    // Case-sensitive substring.
    EXPECT_EQ(MatchAdapter({"ttyUSB0(CP210X0)"}, true), std::nullopt);
}

TEST(SerialSettings, LineFormatGivesFieldsValidityAndBitsPerCharacter) {
    const struct {
        const char* format;
        bool dataOk, parityOk, stopOk;
        int bits;
    } cases[] = {
        {"8N1", true, true, true, 10},  {"7E2", true, true, true, 11},  {"5O5", true, true, true, 9},
        {"9S1", true, true, true, 12},  {"8X1", true, false, true, 11}, {"4N1", false, true, true, 10},
        {"8N3", true, true, false, 10}, {"", false, false, false, 10},  {"8", true, false, false, 11},
    };
    for (const auto& c : cases) {
        LineFormat f = ParseLineFormat(c.format);
        EXPECT_EQ(f.dataBitsValid, c.dataOk) << c.format;
        EXPECT_EQ(f.parityValid, c.parityOk) << c.format;
        EXPECT_EQ(f.stopBitsValid, c.stopOk) << c.format;
        EXPECT_EQ(BitsPerCharacter(f), c.bits) << c.format;
    }
    EXPECT_FALSE(ParseLineFormat(nullptr).dataBitsValid);
}

TEST(SerialSettings, FieldHelpersSetTheirBitsAndRefuseUnknownValues) {
    termios t{};
    t.c_cflag = CS8 | PARENB | PARODD;
    ASSERT_TRUE(setDataBits(t, 7));
    ASSERT_TRUE(setParity(t, 'E'));
    ASSERT_TRUE(setStopBits(t, '2'));
    EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t(CS7));
    EXPECT_EQ(t.c_cflag & (PARENB | PARODD | CMSPAR), tcflag_t(PARENB));
    EXPECT_TRUE(t.c_cflag & CSTOPB);

    ASSERT_TRUE(setParity(t, 'M'));
    EXPECT_EQ(t.c_cflag & (PARENB | PARODD | CMSPAR), tcflag_t(PARENB | PARODD | CMSPAR));
    ASSERT_TRUE(setParity(t, 'S'));
    EXPECT_EQ(t.c_cflag & (PARENB | PARODD | CMSPAR), tcflag_t(PARENB | CMSPAR));
    ASSERT_TRUE(setParity(t, 'N'));
    EXPECT_EQ(t.c_cflag & (PARENB | PARODD | CMSPAR), tcflag_t(0));

    const termios before = t;
    EXPECT_FALSE(setDataBits(t, 9));
    EXPECT_FALSE(setParity(t, 'X'));
    EXPECT_FALSE(setStopBits(t, '3'));
    EXPECT_FALSE(setBaudRate(t, 12345));
    EXPECT_FALSE(setBaudRate(t, 0)); // B0 would hang the line up
    EXPECT_EQ(t.c_cflag, before.c_cflag);
    EXPECT_EQ(cfgetospeed(&t), cfgetospeed(&before));

    ASSERT_TRUE(setBaudRate(t, 19200));
    EXPECT_EQ(cfgetospeed(&t), speed_t(B19200));
    EXPECT_EQ(cfgetispeed(&t), speed_t(B19200));

    t.c_lflag |= ICANON | ECHO;
    t.c_cflag |= CRTSCTS;
    t.c_iflag |= IXON | ICRNL;
    setRawNoFlowControl(t);
    EXPECT_FALSE(t.c_lflag & (ICANON | ECHO));
    EXPECT_FALSE(t.c_cflag & CRTSCTS);
    EXPECT_FALSE(t.c_iflag & (IXON | ICRNL));
    EXPECT_TRUE(t.c_cflag & CLOCAL);
    EXPECT_TRUE(t.c_cflag & CREAD);
}

TEST(SerialSettings, ReadTimeoutsPerMode) {
    const struct {
        int mode, value, bits, baud;
        std::uint32_t interval, multiplier, constant;
    } cases[] = {
        {0, 12, 10, 9600, kMaxDword, 0, 0},
        {1, 5, 10, 9600, 5, 0, 0},
        {2, 40, 10, 9600, kMaxDword, kMaxDword, 40},
        {3, 12, 10, 9600, 1, 0, 12},
        {3, 12, 10, 19200, 1, 0, 12},
        {3, 50, 11, 10, 4, 0, 50},   // ceil(33 / 10)
        {7, 12, 10, 9600, 1, 0, 12}, // unknown modes act as 3
        {3, 12, 10, 0, 1, 0, 12},    // no division by a zero baud rate
    };
    for (const auto& c : cases) {
        ReadTimeouts t = ComputeReadTimeouts(c.mode, c.value, c.bits, c.baud);
        EXPECT_EQ(t.interval, c.interval) << c.mode << "/" << c.baud;
        EXPECT_EQ(t.multiplier, c.multiplier) << c.mode;
        EXPECT_EQ(t.constant, c.constant) << c.mode;
    }
}

class PortOnPty : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pty.Ok());
        ASSERT_TRUE(port.Open(pty.SlavePath()));
        termios t{};
        ASSERT_TRUE(port.GetAttributes(t));
        setRawNoFlowControl(t);
        ASSERT_TRUE(port.SetAttributes(t));
    }
    PtyPair pty;
    SerialPort port;
    std::uint8_t buf[1024];
    std::size_t got = 0;
};

// The second burst follows once the first read has ended, or after a while
// far within the total time-out: a read that waited for the total time-out
// instead of the gap would hold both bursts.
TEST_F(PortOnPty, GapTimeoutEndsAReadBetweenBursts) {
    port.SetReadTimeouts({5, 0, 120000});
    std::atomic<bool> firstReadEnded{false};
    std::thread writer([&] {
        pty.WriteMaster("abc");
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!firstReadEnded && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        pty.WriteMaster("def");
    });
    const bool read = port.Read(buf, sizeof buf, got);
    firstReadEnded = true;
    writer.join();
    ASSERT_TRUE(read);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), got), "abc");
    ASSERT_TRUE(port.Read(buf, sizeof buf, got));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), got), "def");
}

TEST_F(PortOnPty, ReadStopsAtCapacityAndAfterTotalTimeWithNothing) {
    port.SetReadTimeouts({1, 0, 12});
    ASSERT_TRUE(port.Read(buf, sizeof buf, got));
    EXPECT_EQ(got, 0u);
    pty.WriteMaster(std::string(1500, 'x'));
    ASSERT_TRUE(pty.WaitSlaveInput(1500));
    ASSERT_TRUE(port.Read(buf, sizeof buf, got));
    EXPECT_EQ(got, 1024u);
    ASSERT_TRUE(port.Read(buf, sizeof buf, got));
    EXPECT_EQ(got, 476u);
}

TEST_F(PortOnPty, WakeDescriptorEndsAReadWithoutTotalTimeout) {
    int wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    ASSERT_GE(wake, 0);
    port.SetWakeFd(wake);
    port.SetReadTimeouts({5, 0, 0}); // waits for the first byte without limit
    std::thread waker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::uint64_t one = 1;
        (void)!::write(wake, &one, sizeof one);
    });
    EXPECT_TRUE(port.Read(buf, sizeof buf, got));
    EXPECT_EQ(got, 0u);
    waker.join();
    ::close(wake);
}

TEST_F(PortOnPty, VanishedPeerFailsReadAndWriteWithReason) {
    port.SetReadTimeouts({1, 0, 12});
    pty.CloseMaster();
    EXPECT_FALSE(port.Read(buf, sizeof buf, got));
    EXPECT_EQ(port.LastErrno(), EIO);
    EXPECT_FALSE(port.LastError().empty());
    std::size_t written = 0;
    EXPECT_FALSE(port.Write(reinterpret_cast<const std::uint8_t*>("x"), 1, written));
}

// After a full buffer the next read takes waiting bytes without a poll; a
// peer that vanished meanwhile must still end reading with a failure.
TEST_F(PortOnPty, VanishedPeerAfterAFullBufferStillFailsTheRead) {
    port.SetReadTimeouts({1, 0, 12});
    pty.WriteMaster(std::string(1500, 'y'));
    ASSERT_TRUE(pty.WaitSlaveInput(1500));
    ASSERT_TRUE(port.Read(buf, sizeof buf, got));
    ASSERT_EQ(got, 1024u);
    pty.CloseMaster();
    std::string rest;
    bool failed = false;
    for (int i = 0; i < 3 && !failed; ++i) {
        failed = !port.Read(buf, sizeof buf, got);
        rest.append(reinterpret_cast<char*>(buf), got);
    }
    EXPECT_TRUE(failed);
    EXPECT_EQ(port.LastErrno(), EIO);
    // Bytes still held when the peer went are either delivered or dropped by
    // the driver, never invented.
    EXPECT_TRUE(rest.empty() || rest == std::string(476, 'y')) << rest.size();
}

TEST(SerialPort, OpenFailureKeepsTheOsReason) {
    SerialPort port;
    EXPECT_FALSE(port.Open("/dev/tarvo-no-such-port"));
    EXPECT_EQ(port.LastErrno(), ENOENT);
    EXPECT_EQ(port.LastError(), "No such file or directory");
}

TEST(SerialPort, OrdinaryFileIsRefusedAndLeftUntouched) {
    fs::path file = fs::temp_directory_path() / ("tarvo_notaport_" + std::to_string(::getpid()));
    std::ofstream(file) << "keep";
    SerialPort port;
    EXPECT_FALSE(port.Open(file.string()));
    EXPECT_EQ(port.LastError(), "Not a serial device");
    EXPECT_FALSE(port.IsOpen());
    std::ifstream in(file);
    std::string content;
    in >> content;
    EXPECT_EQ(content, "keep");
    fs::remove(file);
}

// Character devices that are no terminal, pipes and FIFOs open without error
// but are no serial line: refused with the same reason as a plain file, and
// nothing is written into them.
TEST(SerialPort, NonTerminalsAreRefusedAsNotASerialDevice) {
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    fs::path fifo = fs::temp_directory_path() / ("tarvo_fifo_" + std::to_string(::getpid()));
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string pipePath = "/proc/self/fd/" + std::to_string(pipeFds[0]);
    for (const std::string& path :
         {std::string("/dev/null"), std::string("/dev/zero"), fifo.string(), pipePath}) {
        SerialPort port;
        EXPECT_FALSE(port.Open(path)) << path;
        EXPECT_EQ(port.LastError(), "Not a serial device") << path;
        EXPECT_FALSE(port.IsOpen()) << path;
    }
    // Nothing arrived at the pipe's reading end.
    ASSERT_EQ(::fcntl(pipeFds[0], F_SETFL, O_NONBLOCK), 0);
    char byte = 0;
    EXPECT_EQ(::read(pipeFds[0], &byte, 1), -1);
    EXPECT_EQ(errno, EAGAIN);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    fs::remove(fifo);
}

namespace {

bool SameLineSettings(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::equal(std::begin(a.c_cc), std::end(a.c_cc), std::begin(b.c_cc)) &&
           cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

} // namespace

// The port is held for this process alone while it is open, and only then.
// The terminal's other end stays open throughout (as the simulator keeps its
// pseudo-terminal, and as some adapters keep the device), so the terminal
// outlives each close and keeps whatever state the close left behind. Root
// passes the exclusive-use check, so the checks run as a user without root.
TEST(SerialPort, HeldAloneWhileOpenThenFreeWithItsLineSettingsBack) {
    PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    termios before{};
    ASSERT_EQ(::tcgetattr(pty.Slave(), &before), 0);
    const std::string path = pty.SlavePath();
    const std::string failures = RunWithoutRoot(pty, [&]() -> std::string {
        std::string out;
        auto fail = [&](const std::string& what, const SerialPort& port) {
            out += what + " (" + port.LastError() + "); ";
        };
        SerialPort port;
        SerialPort other;
        if (!port.Open(path)) {
            fail("first open failed", port);
            return out;
        }
        termios t{};
        bool configured = port.GetAttributes(t);
        setRawNoFlowControl(t);
        configured = configured && setBaudRate(t, 19200) && port.SetAttributes(t);
        if (!configured)
            fail("cannot set the line", port);
        if (other.Open(path))
            out += "a second open succeeded while the port was held; ";
        else if (other.LastErrno() != EBUSY)
            fail("a second open failed with another reason than busy", other);
        port.Close();

        termios after{};
        if (::tcgetattr(pty.Slave(), &after) != 0 || !SameLineSettings(before, after))
            out += "the line settings of before the open did not come back; ";
        if (!other.Open(path))
            fail("another port could not open the closed port", other);
        other.Close();
        if (!port.Open(path))
            fail("the port could not be opened again after its close", port);
        return out;
    });
    EXPECT_EQ(failures, "");
}

// Bytes of one block had all arrived when the read returned: one reading
// serves them (64 at most); a new block, or a byte outside blocks, reads the
// clock again.
TEST(ClockStamper, BytesOfABlockShareAStampAndANewBlockGetsAFreshOne) {
    ClockStamper stamper;
    const std::int64_t first = stamper.Now(7);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const std::int64_t later = ProcessClockMs();
    ASSERT_GT(later, first);
    for (int i = 1; i < 64; ++i)
        ASSERT_EQ(stamper.Now(7), first) << "byte " << i << " of the block";
    EXPECT_GE(stamper.Now(7), later); // the 65th byte of a block is stamped anew
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::int64_t before = ProcessClockMs();
    EXPECT_GE(stamper.Now(8), before);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    before = ProcessClockMs();
    EXPECT_GE(stamper.Now(), before); // outside a block: never the block's stamp
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    before = ProcessClockMs();
    EXPECT_GE(stamper.Now(8), before); // same number, but a byte outside came between
}

TEST(ClockStamper, StampsAreFreshAfterInvalidateOrAfterTheCoarseClockMoved) {
    ClockStamper stamper;
    std::int64_t first = stamper.Now();
    EXPECT_GE(first, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // No Invalidate: the coarse clock has moved on during the sleep.
    std::int64_t before = ProcessClockMs();
    EXPECT_GE(stamper.Now(), before);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    stamper.Invalidate();
    before = ProcessClockMs();
    EXPECT_GE(stamper.Now(), before);
    // Within a burst the stamps never go back.
    std::int64_t last = 0;
    for (int i = 0; i < 1000; ++i) {
        std::int64_t t = stamper.Now();
        EXPECT_GE(t, last);
        last = t;
    }
}
