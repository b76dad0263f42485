// Pure helpers that build serial-line settings: one function per termios field,
// the line-format parser and the read time-outs. None of them touches a device.
#pragma once

#include <cstdint>
#include <termios.h>

namespace platform {

constexpr std::uint32_t kMaxDword = 0xFFFFFFFFu;

// Baud rate: only the standard rates are accepted; anything else returns false
// and leaves the struct unchanged.
bool setBaudRate(termios& t, int baud);
// Data bits 5 to 8; anything else returns false and leaves the struct unchanged.
bool setDataBits(termios& t, int bits);
// Parity letter N, O, E, M (mark) or S (space); anything else returns false and
// leaves the struct unchanged.
bool setParity(termios& t, char letter);
// Stop bits "1", "2" or "5" (one and a half: the UART gives 1.5 stop bits for
// two stop bits at 5 data bits); anything else returns false and leaves the
// struct unchanged.
bool setStopBits(termios& t, char code);
// Binary transfer without any processing, receiver on, modem-status lines
// ignored, no hardware or software flow control.
void setRawNoFlowControl(termios& t);

// A three-character line format such as "8N1", split and checked character by
// character. A missing character counts as invalid.
struct LineFormat {
    int dataBits = 8;
    char parity = 'N';
    char stopBits = '1';
    bool dataBitsValid = false;
    bool parityValid = false;
    bool stopBitsValid = false;
};
LineFormat ParseLineFormat(const char* format);

// 1 start bit + data bits + 1 if the parity letter is not "N" + 1 for stop bits
// "1" (and any invalid code) or 2 for "2" and "5". Invalid data bits count as 8.
int BitsPerCharacter(const LineFormat& format);

struct ReadTimeouts {
    std::uint32_t interval = 0;   // max gap between two characters, kMaxDword = none
    std::uint32_t multiplier = 0; // per requested byte
    std::uint32_t constant = 0;   // added to the total
};

// The read time-outs for a mode (0 to 3; other values act as 3) and value v:
// 0: return at once with what is there; 1: gap v; 2: wait up to v for the
// first byte; 3: gap ceil(3 * bits / baud), total v.
ReadTimeouts ComputeReadTimeouts(int mode, int value, int bitsPerCharacter, int baud);

} // namespace platform
