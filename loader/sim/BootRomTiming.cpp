#include "loader/sim/BootRomTiming.h"

namespace {

const BootRomTiming TIMINGS[] = {
    {8, 150, 4700, 2000},
    {12, 100, 4000, 1300},
    {20, 60, 3400, 800},
};

} // namespace

const BootRomTiming& BootRomTimingAt(uint32_t oscillatorMHz) {
    const BootRomTiming* best = &TIMINGS[0];
    for (const BootRomTiming& row : TIMINGS) {
        const uint32_t distance = row.oscillatorMHz > oscillatorMHz
                                      ? row.oscillatorMHz - oscillatorMHz
                                      : oscillatorMHz - row.oscillatorMHz;
        const uint32_t bestDistance = best->oscillatorMHz > oscillatorMHz
                                          ? best->oscillatorMHz - oscillatorMHz
                                          : oscillatorMHz - best->oscillatorMHz;
        if (distance < bestDistance)
            best = &row;
    }
    return *best;
}
