/*
 * Reads CLOCK_MONOTONIC in whole milliseconds, and from that reading derives the wrapping 32-bit
 * tick and the clock relative to program start. The two refresh paths of ClockStamper store a new
 * precise reading and restart the reuse count.
 */
#include "transport/platform/Clock.h"

#include <time.h>

namespace platform {
namespace {

std::int64_t MonotonicMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Example: 5 s and 2,600,000 ns give 5002 ms; the fraction of a millisecond is dropped.
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Taken during static initialisation, i.e. when the program starts.
const std::int64_t programStartMs = MonotonicMs();

} // namespace

std::uint32_t TickCountMs() {
    return static_cast<std::uint32_t>(MonotonicMs());
}

std::int64_t ProcessClockMs() {
    return MonotonicMs() - programStartMs;
}

std::int64_t ClockStamper::Refresh(const timespec& coarse) {
    stampMs_ = ProcessClockMs();
    coarseSec_ = coarse.tv_sec;
    coarseNsec_ = coarse.tv_nsec;
    // block_ 0 marks the stamp as taken outside a block, so a later block call always refreshes.
    block_ = 0;
    uses_ = 0;
    fresh_ = true;
    return stampMs_;
}

std::int64_t ClockStamper::RefreshForBlock(std::uint32_t block) {
    stampMs_ = ProcessClockMs();
    block_ = block;
    uses_ = 0;
    fresh_ = true;
    return stampMs_;
}

} // namespace platform
