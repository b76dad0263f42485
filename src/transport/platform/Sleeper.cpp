/*
 * Puts the real sleeper behind the ISleeper interface and hands out one shared instance.
 */
#include "transport/platform/Sleeper.h"

#include <chrono>
#include <thread>

namespace platform {

void RealSleeper::SleepMs(std::uint32_t ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

ISleeper& DefaultSleeper() {
    static RealSleeper sleeper;
    return sleeper;
}

} // namespace platform
