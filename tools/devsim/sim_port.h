// The simulator's side of the line: a pseudo-terminal in raw mode, or a real serial port.
#pragma once

#include <string>
#include <termios.h>

namespace devsim {

struct SimPort {
    int fd = -1;      // the side the simulator reads and writes (pty master or the serial port)
    int slaveFd = -1; // the pty's slave, held open so the master never sees a hang-up
    std::string path; // what a program opens: the pty's slave path or the device path
};

// The termios speed constant of a baud rate, or B0 when the rate is not supported.
speed_t baudConstant(int baud);

// Opens a new pseudo-terminal: raw mode, 8N1, non-blocking, close-on-exec.
bool openPseudoTerminal(SimPort& port, std::string& error);
// Opens a real serial port: raw mode, 8N1, no flow control, the given baud rate, non-blocking.
bool openSerialPort(const std::string& path, int baud, SimPort& port, std::string& error);
void closePort(SimPort& port);

} // namespace devsim
