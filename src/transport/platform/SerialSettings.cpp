/*
 * Turns a line format and mode settings into termios fields and read time-outs without touching a
 * device. Each set function edits only its own bits of a caller's termios and returns false on a
 * value it does not know, so settings made before a false result stay in place.
 * setRawNoFlowControl sets VMIN and VTIME to 0, which leaves every wait to the port's poll.
 * ParseLineFormat splits a text such as "8N1", BitsPerCharacter counts its bits, and
 * ComputeReadTimeouts uses that count with the baud rate in mode 3.
 */
#include "transport/platform/SerialSettings.h"

#include <cmath>

namespace platform {

// Looks the rate up in a fixed table and gives input and output the same speed code; a rate not in
// the table, e.g. 14400, returns false before either speed is touched.
bool setBaudRate(termios& t, int baud) {
    static const struct {
        int rate;
        speed_t code;
    } kRates[] = {{50, B50},         {75, B75},         {110, B110},        {134, B134},
                  {150, B150},       {200, B200},       {300, B300},        {600, B600},
                  {1200, B1200},     {1800, B1800},     {2400, B2400},      {4800, B4800},
                  {9600, B9600},     {19200, B19200},   {38400, B38400},    {57600, B57600},
                  {115200, B115200}, {230400, B230400}, {460800, B460800},  {500000, B500000},
                  {576000, B576000}, {921600, B921600}, {1000000, B1000000}};
    for (const auto& r : kRates) {
        if (r.rate == baud) {
            cfsetispeed(&t, r.code);
            cfsetospeed(&t, r.code);
            return true;
        }
    }
    return false;
}

bool setDataBits(termios& t, int bits) {
    tcflag_t size;
    switch (bits) {
    case 5:
        size = CS5;
        break;
    case 6:
        size = CS6;
        break;
    case 7:
        size = CS7;
        break;
    case 8:
        size = CS8;
        break;
    default:
        return false;
    }
    // The whole CSIZE field is cleared first, so going from CS8 to CS7 leaves no stray size bits.
    t.c_cflag = (t.c_cflag & ~CSIZE) | size;
    return true;
}

bool setParity(termios& t, char letter) {
    tcflag_t bits;
    switch (letter) {
    case 'N':
        bits = 0;
        break;
    case 'O':
        bits = PARENB | PARODD;
        break;
    case 'E':
        bits = PARENB;
        break;
    case 'M':
        // CMSPAR makes the parity bit fixed: with PARODD it is always 1 (mark), without it always
        // 0 (space).
        bits = PARENB | PARODD | CMSPAR;
        break;
    case 'S':
        bits = PARENB | CMSPAR;
        break;
    default:
        return false;
    }
    // All three parity flags are cleared before the new ones are set, so 'N' after 'M' leaves no
    // CMSPAR behind.
    t.c_cflag = (t.c_cflag & ~(PARENB | PARODD | CMSPAR)) | bits;
    return true;
}

bool setStopBits(termios& t, char code) {
    switch (code) {
    case '1':
        t.c_cflag &= ~CSTOPB;
        return true;
    case '2':
    // termios has only CSTOPB, so '2' and '5' end up with the same flag.
    case '5':
        t.c_cflag |= CSTOPB;
        return true;
    default:
        return false;
    }
}

void setRawNoFlowControl(termios& t) {
    // Input processing is cleared so that every byte arrives unchanged: no CR/LF translation, no
    // XON/XOFF, no stripping of bit 7, no parity marking or checking.
    t.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY | INPCK);
    t.c_oflag &= ~OPOST;
    t.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    t.c_cflag &= ~CRTSCTS;
    // CLOCAL keeps the state of the carrier line from affecting the port; CREAD switches the
    // receiver on.
    t.c_cflag |= CLOCAL | CREAD;
    // Reads never block in the driver: waiting is done with poll.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
}

// Each position is judged on its own: "7X2" gives valid data bits 7, parity 'X' marked invalid and
// valid stop bits '2'.
LineFormat ParseLineFormat(const char* format) {
    LineFormat f;
    if (format == nullptr)
        return f;
    if (format[0] >= '5' && format[0] <= '9') {
        f.dataBits = format[0] - '0';
        f.dataBitsValid = true;
    }
    // An empty text returns here, before format[1] is read, so no index passes the terminator; the
    // same holds at the next check.
    if (format[0] == '\0')
        return f;
    switch (format[1]) {
    case 'N':
    case 'O':
    case 'E':
    case 'M':
    case 'S':
        f.parity = format[1];
        f.parityValid = true;
        break;
    default:
        // A letter other than N still means parity on, even when it is invalid.
        f.parity = format[1];
        break;
    }
    if (format[1] == '\0')
        return f;
    if (format[2] == '1' || format[2] == '2' || format[2] == '5') {
        f.stopBits = format[2];
        f.stopBitsValid = true;
    } else {
        f.stopBits = format[2];
    }
    return f;
}

// Example: "8N1" gives 1 + 8 + 0 + 1 = 10 bits; "7E2" gives 1 + 7 + 1 + 2 = 11.
int BitsPerCharacter(const LineFormat& format) {
    int bits = 1 + (format.dataBitsValid ? format.dataBits : 8);
    if (format.parity != 'N')
        bits += 1;
    bits += (format.stopBits == '2' || format.stopBits == '5') ? 2 : 1;
    return bits;
}

ReadTimeouts ComputeReadTimeouts(int mode, int value, int bitsPerCharacter, int baud) {
    // The value is taken as unsigned, so -1 becomes kMaxDword.
    const std::uint32_t v = static_cast<std::uint32_t>(value);
    switch (mode) {
    case 0:
        // Interval kMaxDword with multiplier and constant 0 is the pattern SerialPort::ReadBlock
        // reads as return at once with what is there.
        return {kMaxDword, 0, 0};
    case 1:
        return {v, 0, 0};
    case 2:
        // With v of 0 or kMaxDword this no longer matches ReadBlock's wait-for-the-first-byte
        // pattern and is handled by its general case.
        return {kMaxDword, kMaxDword, v};
    default: {
        // Example: 10 bits at 9600 baud gives ceil(30 / 9600) = 1; a baud of 0 or below gives 1 as
        // well.
        double gap = baud > 0 ? std::ceil(3.0 * bitsPerCharacter / baud) : 1.0;
        if (gap < 1.0)
            gap = 1.0;
        return {static_cast<std::uint32_t>(gap), 0, v};
    }
    }
}

} // namespace platform
