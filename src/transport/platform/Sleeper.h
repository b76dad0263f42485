// Blocking waits go through a sleeper so that tests can make them instant.
#pragma once

#include <atomic>
#include <cstdint>

namespace platform {

class ISleeper {
public:
    virtual ~ISleeper() = default;
    virtual void SleepMs(std::uint32_t ms) = 0;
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
    std::atomic<std::uint64_t> calls{0};
    std::atomic<std::uint64_t> totalMs{0};
};

// The process-wide real sleeper (a default for objects that take a sleeper).
ISleeper& DefaultSleeper();

} // namespace platform
