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

// Stamps received bytes with the process clock at a fraction of the cost of
// reading the precise clock for each. One thread only.
//
// Bytes of one numbered block (see CLoader::receiveBlock) had all arrived when
// the read returned, so they share one precise reading, taken again every
// 64 bytes so that a long block handed over slowly does not carry an old
// stamp. Bytes outside a block (block 0) get the precise clock for the first
// byte after Invalidate(), whenever the coarse system clock (a few ns to read,
// 1 to 4 ms resolution) has moved on, and at least every 64 bytes; otherwise
// the last stamp is reused, so a stamp is never older than one coarse tick.
// Stamps never go back.
class ClockStamper {
public:
    void Invalidate() { fresh_ = false; }

    // Runs once per received byte: the reuse cases are inline.
    std::int64_t Now(std::uint32_t block = 0) {
        if (block != 0) {
            if (fresh_ && block == block_ && ++uses_ < kMaxUses)
                return stampMs_;
            return RefreshForBlock(block);
        }
        timespec ts;
        clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
        if (fresh_ && block_ == 0 && ts.tv_nsec == coarseNsec_ && ts.tv_sec == coarseSec_ &&
            ++uses_ < kMaxUses)
            return stampMs_;
        return Refresh(ts);
    }

private:
    static constexpr int kMaxUses = 64;
    std::int64_t Refresh(const timespec& coarse);
    std::int64_t RefreshForBlock(std::uint32_t block);

    bool fresh_ = false;
    int uses_ = 0;
    std::uint32_t block_ = 0; // block of the last stamp; 0 = taken outside a block
    long coarseNsec_ = 0;
    std::int64_t coarseSec_ = 0;
    std::int64_t stampMs_ = 0;
};

} // namespace platform
