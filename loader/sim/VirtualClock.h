#pragma once

#include <atomic>
#include <cstdint>

#include "loader/MillisecondClock.h"

// A deterministic time base: every reading advances the time by a fixed step
// and a sleep advances it by its length, so the loader's waits and timeouts
// pass in no real time while their order and lengths stay as they are.
// Installs itself for its lifetime.
class VirtualClock : public ClockSource {
public:
    explicit VirtualClock(uint64_t stepMicroseconds = 10);
    VirtualClock(const VirtualClock&) = delete;
    VirtualClock& operator=(const VirtualClock&) = delete;
    ~VirtualClock() override;

    uint64_t NowMicroseconds() override;
    void Sleep(uint64_t microseconds) override;

private:
    // Read and advanced by the upload's thread and the window's alike.
    std::atomic<uint64_t> now{1000000};
    uint64_t step;
};
