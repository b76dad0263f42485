// On a real serial port (TARVO_HW_PORT names it, e.g. ttyUSB0 or /dev/ttyUSB0):
// the settings a pseudo-terminal cannot keep (data bits, parity) reach the
// driver. Skipped without the variable.
#include <gtest/gtest.h>

#include <cstdlib>

#include "transport/platform/PortTable.h"
#include "transport/platform/SerialPort.h"
#include "transport/platform/SerialSettings.h"

using namespace platform;

// Skipped when TARVO_HW_PORT is unset or empty. Each case reads the current attributes, applies
// the baud rate and the parsed format, writes them, then reads them back and compares the
// character size, parity, stop bits and output speed.
TEST(HardwarePort, DataBitsParityAndStopBitsReachTheDriver) {
    const char* name = std::getenv("TARVO_HW_PORT");
    if (name == nullptr || *name == '\0')
        GTEST_SKIP() << "TARVO_HW_PORT is not set";
    SerialPort port;
    ASSERT_TRUE(port.Open(PortPath(name))) << port.LastError();
    // Each format is paired with the c_cflag bits expected back; for example, 7E2 gives CS7,
    // PARENB without PARODD, and CSTOPB set.
    const struct {
        const char* format;
        int baud;
        tcflag_t size, parity;
        bool twoStop;
    } cases[] = {
        {"7E2", 19200, CS7, PARENB, true},
        {"8O1", 9600, CS8, PARENB | PARODD, false},
        {"8N1", 19200, CS8, 0, false},
    };
    for (const auto& c : cases) {
        termios t{};
        // The attributes are read afresh each round, so each case starts from what the previous
        // case left on the port.
        ASSERT_TRUE(port.GetAttributes(t));
        LineFormat f = ParseLineFormat(c.format);
        ASSERT_TRUE(setBaudRate(t, c.baud));
        ASSERT_TRUE(setDataBits(t, f.dataBits));
        ASSERT_TRUE(setParity(t, f.parity));
        ASSERT_TRUE(setStopBits(t, f.stopBits));
        setRawNoFlowControl(t);
        ASSERT_TRUE(port.SetAttributes(t)) << port.LastError();
        termios back{};
        ASSERT_TRUE(port.GetAttributes(back));
        EXPECT_EQ(back.c_cflag & CSIZE, c.size) << c.format;
        EXPECT_EQ(back.c_cflag & (PARENB | PARODD), c.parity) << c.format;
        EXPECT_EQ((back.c_cflag & CSTOPB) != 0, c.twoStop) << c.format;
        // Only 9600 and 19200 appear in the cases, so this choice covers every expected speed.
        EXPECT_EQ(cfgetospeed(&back), c.baud == 19200 ? speed_t(B19200) : speed_t(B9600)) << c.format;
    }
}
