// The transfer engine on a real pseudo-terminal, driven by a scripted loader.
#include <gtest/gtest.h>

#include <stdexcept>
#include <termios.h>
#include <thread>

#include "PtyHelpers.h"
#include "transport/TransferEngine.h"
#include "transport/LineSplitter.h"
#include "transport/platform/Clock.h"

using namespace std::chrono_literals;

namespace {

// Stops an engine the way the owner does: Stop(true) until it returns true.
void StopAndWait(CTransferEngine& engine) {
    for (int i = 0; i < 5 && !engine.Stop(true); ++i) {
    }
}

} // namespace

TEST(EngineStatus, TextsOfAllCodes) {
    EXPECT_STREQ(CTransferEngine::StatusText(0), "Ok: Protocol finished, all right");
    EXPECT_STREQ(CTransferEngine::StatusText(8),
                 "Com_Open_Error: Error opening the com port, protocol not started");
    EXPECT_STREQ(CTransferEngine::StatusText(13), "Terminated: Protocol was terminated");
    EXPECT_STREQ(CTransferEngine::StatusText(14), "Other_Error: Something went wrong...");
    EXPECT_STREQ(CTransferEngine::StatusName(6), "File_Parse_error");
    for (int code = 0; code < CTransferEngine::kStatusCount; ++code) {
        // Every text begins with its name and a colon.
        EXPECT_EQ(std::string(CTransferEngine::StatusText(code))
                      .rfind(std::string(CTransferEngine::StatusName(code)) + ": ", 0),
                  0u)
            << code;
    }
    EXPECT_STREQ(CTransferEngine::StatusText(15), "");
    EXPECT_STREQ(CTransferEngine::StatusText(-1), "");
}

TEST(EngineStart, MissingArgumentsReturnParameterErrorAndChangeNothing) {
    CTransferEngine engine;
    ScriptLoader loader;
    EXPECT_EQ(engine.status, CTransferEngine::Stopped);
    EXPECT_EQ(engine.Start(nullptr, "ttyS0"), CTransferEngine::Parameter_Error);
    EXPECT_EQ(engine.Start(&loader, nullptr), CTransferEngine::Parameter_Error);
    EXPECT_EQ(engine.Start(&loader, ""), CTransferEngine::Parameter_Error);
    EXPECT_EQ(engine.Start(&loader, "(cp210x0)"), CTransferEngine::Parameter_Error);
    EXPECT_EQ(engine.status, CTransferEngine::Stopped);
    EXPECT_TRUE(engine.Stop(true)); // nothing runs
}

TEST(EngineStart, PortThatDoesNotExistGivesComOpenErrorWithReason) {
    CTransferEngine engine;
    ScriptLoader loader;
    ASSERT_EQ(engine.Start(&loader, "tarvo-no-such-port(cp210x0)"), 0);
    EXPECT_EQ(engine.PortPath(), "/dev/tarvo-no-such-port");
    ASSERT_TRUE(engine.Stop(true));
    EXPECT_EQ(engine.status, CTransferEngine::Com_Open_Error);
    EXPECT_EQ(engine.ExitCode(), 1);
    EXPECT_EQ(engine.LastError(), "No such file or directory");
    auto lk = loader.Lock();
    EXPECT_EQ(loader.inits, 0); // the thread ended before anything else
}

// /dev/null opens and reads 0 bytes at once: without the check at opening it
// ran on and ended as "Port hung up", which sent the technician looking for a
// loose cable.
TEST(EngineStart, PortThatIsNoTerminalGivesComOpenErrorNotAHangUp) {
    CTransferEngine engine;
    ScriptLoader loader;
    ASSERT_EQ(engine.Start(&loader, "/dev/null"), 0);
    ASSERT_TRUE(engine.Stop(true));
    EXPECT_EQ(engine.status, CTransferEngine::Com_Open_Error);
    EXPECT_EQ(engine.LastError(), "Not a serial device");
    auto lk = loader.Lock();
    EXPECT_EQ(loader.inits, 0);
}

class EngineOnPty : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(pty.Ok()); }
    void TearDown() override {
        loader.holdInTimeout = false;
        StopAndWait(engine);
    }

    // Starts and waits until the port is configured and the loader initialised.
    void StartAndWaitInit() {
        ASSERT_EQ(engine.Start(&loader, pty.SlavePath().c_str()), 0);
        ASSERT_TRUE(loader.WaitFor([&] { return loader.inits == 1; }));
    }
    termios SlaveSettings() {
        termios t{};
        tcgetattr(pty.Slave(), &t);
        return t;
    }

    PtyPair pty;
    ScriptLoader loader;
    platform::InstantSleeper sleeper;
    CTransferEngine engine{sleeper};
};

TEST_F(EngineOnPty, ConfiguresTheLineFromTheLoader) {
    loader.baud = 19200;
    loader.format = "7E2";
    const std::uint32_t before = platform::TickCountMs();
    StartAndWaitInit();
    // What the pty keeps of the settings, read back from the device.
    termios t = SlaveSettings();
    EXPECT_TRUE(t.c_cflag & CSTOPB);
    EXPECT_EQ(cfgetospeed(&t), speed_t(B19200));
    EXPECT_FALSE(t.c_lflag & (ICANON | ECHO | ISIG));
    EXPECT_FALSE(t.c_cflag & CRTSCTS);
    EXPECT_FALSE(t.c_iflag & (IXON | IXOFF));
    // Data bits and parity as requested (a pty reports CS8 without parity).
    termios r = engine.RequestedSettings();
    EXPECT_EQ(r.c_cflag & CSIZE, tcflag_t(CS7));
    EXPECT_EQ(r.c_cflag & (PARENB | PARODD | CMSPAR), tcflag_t(PARENB));
    EXPECT_TRUE(r.c_cflag & CSTOPB);
    EXPECT_EQ(engine.status, CTransferEngine::In_Progress);
    // Init took the tick count.
    EXPECT_GE(loader.startTime, before);
    EXPECT_LE(loader.startTime, platform::TickCountMs());
}

TEST_F(EngineOnPty, MalformedLineFormatKeepsThePortsValueAndRunsOn) {
    // The port's own values before the run: odd parity, one stop bit.
    termios before = SlaveSettings();
    before.c_cflag |= PARODD;
    before.c_cflag &= ~CSTOPB;
    ASSERT_EQ(tcsetattr(pty.Slave(), TCSANOW, &before), 0);
    loader.format = "8X3";
    StartAndWaitInit();
    termios r = engine.RequestedSettings();
    EXPECT_EQ(r.c_cflag & (PARENB | PARODD | CMSPAR), SlaveSettings().c_cflag & (PARENB | PARODD | CMSPAR));
    EXPECT_TRUE(r.c_cflag & PARODD);
    EXPECT_FALSE(r.c_cflag & CSTOPB);
    EXPECT_FALSE(SlaveSettings().c_cflag & CSTOPB);
    EXPECT_EQ(r.c_cflag & CSIZE, tcflag_t(CS8));
    EXPECT_EQ(engine.status, CTransferEngine::Parameter_Error);
    // The run goes on: bytes are still delivered.
    pty.WriteMaster("z");
    EXPECT_TRUE(loader.WaitFor([&] { return loader.bytes == "z"; }));
}

TEST_F(EngineOnPty, SettingsThePortCannotTakeGiveComOpenErrorAndRunOn) {
    loader.baud = 12345;
    StartAndWaitInit();
    EXPECT_EQ(engine.status, CTransferEngine::Com_Open_Error);
    EXPECT_FALSE(engine.LastError().empty());
    pty.WriteMaster("q");
    EXPECT_TRUE(loader.WaitFor([&] { return loader.bytes == "q"; }));
}

TEST_F(EngineOnPty, LastBlockIsWrittenThenOnlyReceivingGoesOn) {
    loader.AddTx({"hello", 1});
    loader.AddTx({"never", 0});
    StartAndWaitInit();
    EXPECT_EQ(pty.ReadMaster(5), "hello");
    pty.WriteMaster("x\r");
    ASSERT_TRUE(loader.WaitFor([&] { return loader.lines.size() == 1; }));
    auto lk = loader.Lock();
    EXPECT_EQ(loader.transmitCalls, 1);
    EXPECT_EQ(loader.lines[0], "x");
    lk.unlock();
    EXPECT_EQ(pty.ReadMasterFor(50), "");
    EXPECT_EQ(engine.status, CTransferEngine::In_Progress);
}

TEST_F(EngineOnPty, TransmitResultBitsAndErrors) {
    // Purge bits with low byte 1: the block is still written and ends the side.
    loader.AddTx({"ab", 0x301});
    StartAndWaitInit();
    EXPECT_EQ(pty.ReadMaster(2), "ab");
    EXPECT_EQ(engine.status, CTransferEngine::In_Progress);
    StopAndWait(engine);
    EXPECT_EQ(engine.status, CTransferEngine::Terminated);
    EXPECT_EQ(engine.ExitCode(), 2);
}

TEST_F(EngineOnPty, TransmitProtocolErrorEndsTransmitButReceivingGoesOn) {
    loader.AddTx({"xy", 5});
    StartAndWaitInit();
    ASSERT_TRUE(loader.WaitFor([&] { return loader.transmitCalls >= 1; }));
    pty.WriteMaster("k");
    ASSERT_TRUE(loader.WaitFor([&] { return loader.bytes == "k"; }));
    EXPECT_EQ(engine.status, CTransferEngine::Protocol_Error);
    EXPECT_EQ(pty.ReadMasterFor(50), ""); // the block of a failed result is not written
    auto lk = loader.Lock();
    EXPECT_EQ(loader.transmitCalls, 1);
}

TEST_F(EngineOnPty, TransmitDelayWritesOneByteAtATimeWithAPause) {
    loader.AddTx({"abc", 0, 7});
    loader.AddTx({"de", 0}); // the delay stays for later blocks
    StartAndWaitInit();
    EXPECT_EQ(pty.ReadMaster(5), "abcde");
    // The pause follows each byte, so the last one may still be under way.
    EXPECT_TRUE(WaitUntil([&] { return sleeper.calls.load() >= 5; }));
    EXPECT_EQ(sleeper.calls.load(), 5u);
    EXPECT_EQ(sleeper.totalMs.load(), 35u);
}

TEST_F(EngineOnPty, ReceivedBytesAndLinesReachTheLoader) {
    StartAndWaitInit();
    pty.WriteMaster("OK\r\n");
    ASSERT_TRUE(loader.WaitFor([&] { return loader.bytes.size() == 4 && loader.lines.size() == 1; }));
    EXPECT_TRUE(loader.WaitFor([&] { return loader.readTimeouts > 0; })); // idle reads report a time-out
    auto lk = loader.Lock();
    EXPECT_EQ(loader.bytes, "OK\r\n");
    EXPECT_EQ(loader.lines, std::vector<std::string>{"OK"});
}

// The loader learns which bytes one read returned (it may stamp them with one
// clock reading); outside the bytes of a block the number is 0.
TEST_F(EngineOnPty, BytesOfOneReadShareABlockNumberAndTheNextReadGetsAnother) {
    StartAndWaitInit();
    pty.WriteMaster("AB");
    ASSERT_TRUE(loader.WaitFor([&] { return loader.bytes.size() == 2; }));
    const int timeouts = [&] {
        auto lk = loader.Lock();
        return loader.readTimeouts;
    }();
    ASSERT_TRUE(loader.WaitFor([&] { return loader.readTimeouts > timeouts; }));
    pty.WriteMaster("CD");
    ASSERT_TRUE(loader.WaitFor([&] { return loader.bytes.size() == 4; }));
    auto lk = loader.Lock();
    ASSERT_EQ(loader.byteBlocks.size(), 4u);
    EXPECT_NE(loader.byteBlocks[0], 0u);
    EXPECT_EQ(loader.byteBlocks[1], loader.byteBlocks[0]);
    EXPECT_NE(loader.byteBlocks[2], loader.byteBlocks[0]);
    EXPECT_NE(loader.byteBlocks[2], 0u);
    EXPECT_EQ(loader.byteBlocks[3], loader.byteBlocks[2]);
    EXPECT_FALSE(loader.blockOutsideBytes);
}

TEST_F(EngineOnPty, ReceiveDoneDropsTheRestOfTheBlockAndTheRunEndsOk) {
    loader.AddTx({"", 1}); // the transmit side ends at once
    loader.byteResult = [](std::uint8_t b) { return b == 'X' ? 2 : 0; };
    StartAndWaitInit();
    pty.WriteMaster("aX\rbc\r");
    ASSERT_TRUE(loader.WaitFor([&] { return loader.bytes == "aX"; }));
    ASSERT_TRUE(WaitUntil([&] { return engine.Finished(); }));
    EXPECT_EQ(engine.status, CTransferEngine::Ok);
    EXPECT_EQ(engine.ExitCode(), 0);
    auto lk = loader.Lock();
    EXPECT_EQ(loader.bytes, "aX");
    EXPECT_TRUE(loader.lines.empty());
}

TEST_F(EngineOnPty, ReceiveProtocolErrorEndsTheReceiveSide) {
    loader.byteResult = [](std::uint8_t b) { return b == '!' ? 0x103 : 0; };
    StartAndWaitInit();
    pty.WriteMaster("!x");
    ASSERT_TRUE(loader.WaitFor([&] { return engine.status == CTransferEngine::Protocol_Error; }));
    auto lk = loader.Lock();
    EXPECT_EQ(loader.bytes, "!"); // the rest of the block is dropped
}

TEST_F(EngineOnPty, LoaderThatThrowsEndsTheRunWithOtherError) {
    loader.byteResult = [](std::uint8_t) -> int { throw std::runtime_error("loader broke"); };
    StartAndWaitInit();
    pty.WriteMaster("a");
    ASSERT_TRUE(WaitUntil([&] { return engine.Finished(); }));
    EXPECT_EQ(engine.status, CTransferEngine::Other_Error);
    EXPECT_EQ(engine.LastError(), "loader broke");
    EXPECT_TRUE(engine.Stop(true));
}

TEST_F(EngineOnPty, StopEndsTheRunWithTerminated) {
    StartAndWaitInit();
    EXPECT_TRUE(engine.Stop(false));
    EXPECT_TRUE(engine.Stop(true));
    EXPECT_EQ(engine.status, CTransferEngine::Terminated);
    EXPECT_EQ(engine.ExitCode(), 2);
}

TEST_F(EngineOnPty, StopReturnsFalseWhileTheLoaderIsStuckAndCanBeCalledAgain) {
    StartAndWaitInit();
    loader.holdInTimeout = true;
    ASSERT_TRUE(loader.WaitFor([&] { return loader.heldInTimeout.load(); }));
    // The worker stays inside the loader for longer than Stop waits.
    EXPECT_FALSE(engine.Stop(true));
    loader.holdInTimeout = false;
    // Called again, Stop succeeds once the worker is out of the loader (each
    // call waits its 2 s at most).
    EXPECT_TRUE(WaitUntil([&] { return engine.Stop(true); }));
    EXPECT_EQ(engine.status, CTransferEngine::Terminated);
}

TEST_F(EngineOnPty, VanishedPortEndsReceivingWithReasonAndDoesNotSpin) {
    StartAndWaitInit();
    pty.CloseMaster();
    pty.CloseSlave();
    ASSERT_TRUE(loader.WaitFor([&] { return engine.status == CTransferEngine::Com_Send_Error; }));
    EXPECT_FALSE(engine.LastError().empty());
    int before;
    {
        auto lk = loader.Lock();
        before = loader.transmitCalls;
    }
    std::this_thread::sleep_for(200ms);
    {
        // The transmit side still asks, but paced, not in a tight loop.
        auto lk = loader.Lock();
        EXPECT_LT(loader.transmitCalls - before, 200);
    }
    EXPECT_TRUE(engine.Stop(true));
    EXPECT_EQ(engine.status, CTransferEngine::Terminated);
}

TEST_F(EngineOnPty, FailedWriteEndsTransmitWithSendError) {
    // Nobody reads the master: the pty fills up, a write times out (10 ms per
    // byte) and the transmit side ends. Single bytes keep each time-out short.
    for (int i = 0; i < 120; ++i)
        loader.AddTx({std::string(1024, 'a'), 0, 1});
    StartAndWaitInit();
    ASSERT_TRUE(loader.WaitFor([&] { return engine.status == CTransferEngine::Com_Send_Error; }, 60000));
    EXPECT_EQ(engine.LastError(), "Write timed out");
    int calls;
    {
        auto lk = loader.Lock();
        calls = loader.transmitCalls;
    }
    std::this_thread::sleep_for(50ms);
    auto lk = loader.Lock();
    EXPECT_EQ(loader.transmitCalls, calls); // no more transmit requests
}

TEST(LineSplitter, PairsSingleEndsAndLongLines) {
    const struct {
        std::string input;
        std::vector<std::string> lines;
    } cases[] = {
        {"A\r\nB\r\n", {"A", "B"}},
        {"A\r\n\r\n", {"A", ""}},
        {"A\rB\r", {"A", "B"}},
        {"A\nB\n", {"A", "B"}},
        {"A\r\n\n", {"A"}}, // the remembered CR still pairs with the second LF
        {"A\n\rB\n\r", {"A", "B"}},
        {"A\r\rB", {"A", ""}}, // two CRs are two ends; "B" is still open
        {"\r\n", {""}},
        {"noend", {}},
    };
    for (const auto& c : cases) {
        LineSplitter s;
        std::vector<std::string> got;
        for (char ch : c.input)
            if (const char* line = s.Feed(static_cast<std::uint8_t>(ch)))
                got.emplace_back(line);
        EXPECT_EQ(got, c.lines) << c.input;
    }
}

TEST(LineSplitter, LineOf1500CharactersKeepsTheFirst1023) {
    LineSplitter s;
    std::string input;
    for (int i = 0; i < 1500; ++i)
        input.push_back(static_cast<char>('a' + i % 26));
    const char* line = nullptr;
    for (char ch : input)
        ASSERT_EQ(s.Feed(static_cast<std::uint8_t>(ch)), nullptr);
    line = s.Feed('\r');
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(std::string(line), input.substr(0, 1023));
    // The next line starts empty again.
    s.Feed('\n');
    s.Feed('z');
    EXPECT_STREQ(s.Feed('\n'), "z");
}
