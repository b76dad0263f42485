// Millisecond clocks shared by the transport and the window.
#pragma once

#include <cstdint>
#include <time.h>

namespace platform {

// Milliseconds of CLOCK_MONOTONIC, kept in 32 bits: wraps after about 49.7 days,
// like the system tick it stands for. Callers that print it use a signed
// conversion ("%d").
std::uint32_t TickCountMs();

// Milliseconds since the program started (monotonic, never wraps in practice).
// Used for the time stamp of every received byte.
std::int64_t ProcessClockMs();

// Stamps a burst of events with the process clock at a fraction of the cost
// of reading the precise clock for each. The precise clock is read for the
// first event after Invalidate(), whenever the coarse system clock (a few ns
// to read, 1 to 4 ms resolution) has moved on, and at least every 64 events;
// otherwise the last stamp is reused. So a stamp is never older than one
// coarse tick, and after Invalidate() it is exact. One thread only.
class ClockStamper {
public:
    void Invalidate() { fresh_ = false; }
    // Runs once per received byte: the reuse case is inline, one coarse clock
    // read (served from the vDSO, no system call) and a few compares.
    std::int64_t Now() {
        timespec ts;
        clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
        if (fresh_ && ts.tv_nsec == coarseNsec_ && ts.tv_sec == coarseSec_ && ++uses_ < kMaxUses)
            return stampMs_;
        return Refresh(ts);
    }

private:
    static constexpr int kMaxUses = 64;
    std::int64_t Refresh(const timespec& coarse);

    bool fresh_ = false;
    int uses_ = 0;
    long coarseNsec_ = 0;
    std::int64_t coarseSec_ = 0;
    std::int64_t stampMs_ = 0;
};

} // namespace platform
