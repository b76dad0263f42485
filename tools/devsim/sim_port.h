// The simulator's side of the line: a pseudo-terminal in raw mode, or a real serial port.
#pragma once

#include <string>
#include <termios.h>

namespace devsim {

struct SimPort {
    int fd = -1;      // the side the simulator reads and writes (pty master or the serial port)
    int slaveFd = -1; // the pty's slave, held open so the master never sees a hang-up
    std::string path; // what a program opens: the pty's slave path or the device path
    // A real serial port's settings as they were before the simulator set its own; closePort puts
    // them back, so that the port is left as it was found.
    bool restoreSettings = false;
    termios savedSettings{};
};

// The termios speed constant of a baud rate, or B0 when the rate is not supported.
speed_t baudConstant(int baud);

// Opens a new pseudo-terminal: raw mode, 8N1, non-blocking, close-on-exec.
bool openPseudoTerminal(SimPort& port, std::string& error);
// Opens a real serial port: raw mode, 8N1, no flow control, the given baud rate, non-blocking. The
// port's settings before are kept in the SimPort.
bool openSerialPort(const std::string& path, int baud, SimPort& port, std::string& error);
// Closes the port; a real serial port gets its settings from before openSerialPort back first.
void closePort(SimPort& port);

} // namespace devsim
