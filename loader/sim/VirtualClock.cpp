#include "loader/sim/VirtualClock.h"

VirtualClock::VirtualClock(uint64_t stepMicroseconds) : step(stepMicroseconds) {
    UseClockSource(this);
}

VirtualClock::~VirtualClock() {
    UseClockSource(nullptr);
}

uint64_t VirtualClock::NowMicroseconds() {
    return now += step;
}

void VirtualClock::Sleep(uint64_t microseconds) {
    now += microseconds;
}
