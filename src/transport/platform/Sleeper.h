// Blocking waits go through a sleeper so that tests can make them instant.
// The connection controller's pauses (which do not block) ask it too: an
// instant sleeper makes them take no time either.
#pragma once

#include <atomic>
#include <cstdint>

namespace platform {

class ISleeper {
public:
    virtual ~ISleeper() = default;
    virtual void SleepMs(std::uint32_t ms) = 0;
    // True when SleepMs returns at once: waits and pauses take no time.
    virtual bool instant() const { return false; }
};

// Really sleeps; what the program uses.
class RealSleeper final : public ISleeper {
public:
    void SleepMs(std::uint32_t ms) override;
};

// Returns at once and only records the request; what tests use. Safe to read
// from another thread while the sleeping thread runs.
class InstantSleeper final : public ISleeper {
public:
    void SleepMs(std::uint32_t ms) override {
        calls.fetch_add(1, std::memory_order_relaxed);
        totalMs.fetch_add(ms, std::memory_order_relaxed);
    }
    bool instant() const override { return true; }
    std::atomic<std::uint64_t> calls{0};
    std::atomic<std::uint64_t> totalMs{0};
};

// The process-wide real sleeper (a default for objects that take a sleeper).
ISleeper& DefaultSleeper();

} // namespace platform
