// How long a test waits for an event (an answer, a line, a state of the
// window). A wait ends the moment its event happens; its limit only decides
// when a test that waits in vain gives up. The limit lies far above the
// normal time (well under a second), so that a machine under heavy load never
// turns a slow answer into a failure.
//
// Once the running test has failed, or one of its waits ran out, later waits
// get a short limit: a test whose unit stopped answering ends after one long
// wait instead of after the long limit of every wait that follows.
//
// Header only: the Qt-free tests (transport, simulator) use it as well.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>

namespace testwait {

// The limit of a wait whose event normally comes within a second or so.
inline constexpr int kLimitMs = 60000;
// The limit once the running test is lost anyway.
inline constexpr int kLimitAfterFailureMs = 2000;

namespace detail {
// The test in which a wait last ran out.
inline std::atomic<const ::testing::TestInfo*>& ranOutIn() {
    static std::atomic<const ::testing::TestInfo*> test{nullptr};
    return test;
}
inline const ::testing::TestInfo* currentTest() {
    return ::testing::UnitTest::GetInstance()->current_test_info();
}
} // namespace detail

// The limit for a wait: kLimitMs, or normalMs where a wait's normal time is
// itself long (a run of several units); short once the test is lost.
inline int limitMs(int normalMs = kLimitMs) {
    const ::testing::TestInfo* current = detail::currentTest();
    const bool lost = ::testing::Test::HasFailure() || (current != nullptr && detail::ranOutIn().load() == current);
    return lost ? kLimitAfterFailureMs : std::max(normalMs, kLimitMs);
}

inline std::chrono::steady_clock::time_point deadline(int normalMs = kLimitMs) {
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs(normalMs));
}

// Called by a wait that ran out: the rest of the test waits briefly.
inline void ranOut() { detail::ranOutIn().store(detail::currentTest()); }

} // namespace testwait
