// Millisecond clocks shared by the transport and the window.
#pragma once

#include <cstdint>

namespace platform {

// Milliseconds of CLOCK_MONOTONIC, kept in 32 bits: wraps after about 49.7 days,
// like the system tick it stands for. Callers that print it use a signed
// conversion ("%d").
std::uint32_t TickCountMs();

// Milliseconds since the program started (monotonic, never wraps in practice).
// Used for the time stamp of every received byte.
std::int64_t ProcessClockMs();

} // namespace platform
