/*
 * Holds the clock and delay functions to their promises: readings do not go back, delays do not
 * end early, and milliseconds agree with microseconds. Two tests swap the time source these
 * functions share, one for a counting stub, one for a VirtualClock. Each swap is undone within its
 * test, because later tests measure real time.
 */
#include "loader/MillisecondClock.h"

#include <chrono>

#include <gtest/gtest.h>

#include "loader/sim/VirtualClock.h"

namespace {

TEST(ClockTest, ReadingsNeverDecrease) {
    uint64_t last = NowMilliseconds();
    for (int i = 0; i < 100000; ++i) {
        const uint64_t now = NowMilliseconds();
        ASSERT_GE(now, last);
        last = now;
    }
}

TEST(ClockTest, DelayNeverEndsEarly) {
    const auto start = std::chrono::steady_clock::now();
    const uint64_t before = NowMilliseconds();
    DelayMilliseconds(20);
    EXPECT_GE(NowMilliseconds() - before, 20u);
    // One millisecond of slack covers whole-millisecond readings: from 0.9 ms, read as 0, to 20.0
    // ms is a count of 20 but a span of 19.1 ms.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(19));
}

// A clock that stands still and counts how often it is read.
class StoppedClock : public ClockSource {
public:
    uint64_t NowMicroseconds() override { return ++readings, 5000; }
    int readings = 0;
};

TEST(ClockTest, ZeroDelayReadsTheClockOnceMore) {
    StoppedClock clock;
    UseClockSource(&clock);
    DelayMilliseconds(0);
    // The source is a local object, so it is taken out before the test returns.
    UseClockSource(nullptr);
    EXPECT_EQ(clock.readings, 2); // the target, then one reading at it
}

TEST(ClockTest, MillisecondsFollowMicroseconds) {
    const uint64_t us = NowMicroseconds();
    const uint64_t ms = NowMilliseconds();
    EXPECT_LE(us / 1000, ms);
    EXPECT_LE(ms, us / 1000 + 50);
}

TEST(ClockTest, VirtualClockReplacesTheTimeBaseWhileItLives) {
    {
        VirtualClock clock(1000);
        const uint64_t a = NowMilliseconds();
        EXPECT_EQ(NowMilliseconds(), a + 1);
        const auto start = std::chrono::steady_clock::now();
        DelayMilliseconds(60000); // a minute of virtual time
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
        EXPECT_GE(NowMilliseconds(), a + 60000);
    }
    const auto start = std::chrono::steady_clock::now();
    DelayMilliseconds(5);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(4));
}

} // namespace
