// The connection's states and the five colours of the status bar.
#pragma once

// Values of connectionState. Ready is the only state in which a command is
// accepted.
namespace Conn {
enum : int { Idle = 0, Ready = 1, Connecting = 2, Closing = 3, Busy = 4, Waking = 5 };
}

// The five colours of the status bar: white (port found), yellow (command
// under way), lime (answer handled), red (fault), the window's own colour
// (disconnected).
enum class StatusColour { White, Yellow, Lime, Red, Window };
