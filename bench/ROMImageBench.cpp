// Image writes: the longs pass 2 stores, in address order as a program
// emits them and in a scattered order (cog images placed out of order), and
// the bytes of byte and res lines.

#include <benchmark/benchmark.h>

#include <cstdint>

#include "asm/engine/ROMImage.h"

namespace {

constexpr uint32_t FIRST = ROMImage::CODE_START;
constexpr uint32_t LONGS = (ROMImage::HUB_SIZE - FIRST) / 4;

void BM_ImageWriteLongsInOrder(benchmark::State& state) {
    for (auto _ : state) {
        ROMImage image;
        for (uint32_t i = 0; i < LONGS; ++i)
            image.WriteLong(FIRST + 4 * i, i * 0x9E3779B9u);
        benchmark::DoNotOptimize(image.highWater);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * LONGS);
}
BENCHMARK(BM_ImageWriteLongsInOrder)->Unit(benchmark::kMicrosecond);

void BM_ImageWriteLongsScattered(benchmark::State& state) {
    for (auto _ : state) {
        ROMImage image;
        // A stride coprime with the count visits every long once, out of
        // order, so pages are made apart and merged as they meet.
        for (uint32_t i = 0, at = 0; i < LONGS; ++i, at = (at + 4093) % LONGS)
            image.WriteLong(FIRST + 4 * at, at);
        benchmark::DoNotOptimize(image.highWater);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * LONGS);
}
BENCHMARK(BM_ImageWriteLongsScattered)->Unit(benchmark::kMicrosecond);

void BM_ImageWriteBytes(benchmark::State& state) {
    const uint32_t bytes = ROMImage::HUB_SIZE - FIRST;
    for (auto _ : state) {
        ROMImage image;
        for (uint32_t i = 0; i < bytes; ++i)
            image.WriteByte(FIRST + i, static_cast<uint8_t>(i));
        benchmark::DoNotOptimize(image.highWater);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * bytes);
}
BENCHMARK(BM_ImageWriteBytes)->Unit(benchmark::kMicrosecond);

void BM_ImageChecksum(benchmark::State& state) {
    ROMImage image;
    for (uint32_t i = 0; i < LONGS; ++i)
        image.WriteLong(FIRST + 4 * i, i);
    for (auto _ : state)
        benchmark::DoNotOptimize(image.Checksum());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * LONGS * 4);
}
BENCHMARK(BM_ImageChecksum)->Unit(benchmark::kMicrosecond);

} // namespace
