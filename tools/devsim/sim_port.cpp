/*
 * Opens and closes the simulator's end of a serial line, either a new pseudo-terminal or a real
 * serial device, filling a SimPort with the descriptors and the path another program opens. Both
 * open functions apply the same raw 8N1 setup from makeRaw8N1 and make the descriptor non-blocking
 * and close-on-exec. Only openSerialPort saves the device's earlier termios, so that closePort can
 * restore it before closing.
 */
#include "devsim/sim_port.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

namespace devsim {

namespace {

// After cfmakeraw, parity, two stop bits and hardware and software flow control are cleared
// explicitly, and CLOCAL makes the line ignore modem control lines; VMIN 1 with VTIME 0 matters
// only for blocking reads.
void makeRaw8N1(termios& t) {
    cfmakeraw(&t);
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
    t.c_cflag |= CS8 | CREAD | CLOCAL;
    t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
}

// Existing flags are read and extended, so other flags stay set; false if any of the four fcntl
// calls fails.
bool setFlags(int fd) {
    const int fl = fcntl(fd, F_GETFL);
    const int fdfl = fcntl(fd, F_GETFD);
    return fl >= 0 && fdfl >= 0 && fcntl(fd, F_SETFL, fl | O_NONBLOCK) == 0 &&
           fcntl(fd, F_SETFD, fdfl | FD_CLOEXEC) == 0;
}

// Must run right after the failing call, before close or anything else can change errno.
std::string sysError(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

} // namespace

speed_t baudConstant(int baud) {
    switch (baud) {
    case 1200:
        return B1200;
    case 2400:
        return B2400;
    case 4800:
        return B4800;
    case 9600:
        return B9600;
    case 19200:
        return B19200;
    case 38400:
        return B38400;
    case 57600:
        return B57600;
    case 115200:
        return B115200;
    default:
        // B0 serves as the "unsupported" result because it is no usable data rate.
        return B0;
    }
}

bool openPseudoTerminal(SimPort& port, std::string& error) {
    int master = -1;
    int slave = -1;
    char name[256] = {};
    termios t{};
    makeRaw8N1(t);
    cfsetispeed(&t, B19200);
    cfsetospeed(&t, B19200);
    // openpty gets the raw settings, so the slave is already 19200 baud 8N1 when a client opens
    // it.
    if (openpty(&master, &slave, name, &t, nullptr) != 0) {
        error = sysError("cannot open a pseudo-terminal");
        return false;
    }
    // Only the master is made non-blocking; the slave just gets close-on-exec.
    if (!setFlags(master) || fcntl(slave, F_SETFD, FD_CLOEXEC) != 0) {
        error = sysError("cannot configure the pseudo-terminal");
        close(master);
        close(slave);
        return false;
    }
    port.fd = master;
    port.slaveFd = slave;
    port.path = name;
    return true;
}

bool openSerialPort(const std::string& path, int baud, SimPort& port, std::string& error) {
    const speed_t speed = baudConstant(baud);
    if (speed == B0) {
        error = "unsupported baud rate " + std::to_string(baud);
        return false;
    }
    // O_NOCTTY keeps the device from becoming the controlling terminal, and O_NONBLOCK keeps open
    // from waiting on modem lines.
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = sysError(("cannot open " + path).c_str());
        return false;
    }
    termios before{};
    if (tcgetattr(fd, &before) != 0) {
        error = sysError((path + " is not a serial port").c_str());
        close(fd);
        return false;
    }
    // Starting from the current settings keeps every field makeRaw8N1 does not touch.
    termios t = before;
    makeRaw8N1(t);
    cfsetispeed(&t, speed);
    cfsetospeed(&t, speed);
    if (tcsetattr(fd, TCSANOW, &t) != 0) {
        error = sysError(("cannot configure " + path).c_str());
        close(fd);
        return false;
    }
    // Drops bytes already waiting in either direction.
    tcflush(fd, TCIOFLUSH);
    port.fd = fd;
    port.slaveFd = -1;
    port.path = path;
    port.restoreSettings = true;
    port.savedSettings = before;
    return true;
}

// Repeated calls do nothing more: the descriptors become -1 and restoreSettings false. Settings
// are restored before close because that needs the open descriptor.
void closePort(SimPort& port) {
    if (port.fd >= 0 && port.restoreSettings)
        tcsetattr(port.fd, TCSANOW, &port.savedSettings);
    port.restoreSettings = false;
    if (port.fd >= 0)
        close(port.fd);
    if (port.slaveFd >= 0)
        close(port.slaveFd);
    port.fd = -1;
    port.slaveFd = -1;
}

} // namespace devsim
