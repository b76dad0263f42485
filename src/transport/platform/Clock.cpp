#include "transport/platform/Clock.h"

#include <time.h>

namespace platform {
namespace {

std::int64_t MonotonicMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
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

} // namespace platform
