// The emulator's speed: simulated clocks per second of real time with one
// busy cog and with eight (every cog running a loop of plain instructions,
// a hub read and a djnz, no waits to skip).

#include <benchmark/benchmark.h>

#include <cstdint>

#include "chip/Chip.h"

namespace {

// add/xor/shl/rdlong/djnz in a loop: plain instructions, a hub window, a jump.
const uint32_t busyLoop[] = {
    0xA0FC1001u, // 0: mov   8, #1
    0x80BC1408u, // 1: add   10, 8
    0x6CBC1208u, // 2: xor   9, 8
    0x2CFC1201u, // 3: shl   9, #1
    0x08BC1600u, // 4: rdlong 11, 0
    0xE4FC1601u, // 5: djnz  11, #1   (11 is 0 after the read: loops via the wrap of D)
    0x5C7C0001u, // 6: jmp   #1
};

void RunCogs(benchmark::State& state, int cogs) {
    const uint64_t clocksPerRun = 80000000; // one second at 80 MHz
    uint64_t total = 0;
    for (auto _ : state) {
        Chip chip;
        for (int cog = 0; cog < cogs; ++cog)
            chip.LoadCog(cog, busyLoop, sizeof busyLoop / sizeof busyLoop[0]);
        chip.Run(clocksPerRun);
        total += chip.Clock();
    }
    state.counters["clocks_per_second"] =
        benchmark::Counter(static_cast<double>(total), benchmark::Counter::kIsRate);
}

void OneBusyCog(benchmark::State& state) { RunCogs(state, 1); }
void EightBusyCogs(benchmark::State& state) { RunCogs(state, 8); }

} // namespace

BENCHMARK(OneBusyCog)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(EightBusyCogs)->Unit(benchmark::kMillisecond)->UseRealTime();
