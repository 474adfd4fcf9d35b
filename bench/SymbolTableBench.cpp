// Symbol tables from 100 to 100,000 names: a look-up must cost the same
// whatever the table holds, and defining N names must cost N times one.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "asm/frontend/SymbolTable.h"

namespace {

// Gives distinct names with spread-out numbers: label_0, label_7919, label_15838. For 100,000
// names the largest number is 791,892,081; the int product would overflow beyond 271,182 names.
std::vector<std::string> Names(int count) {
    std::vector<std::string> names;
    names.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        names.push_back("label_" + std::to_string(i * 7919));
    return names;
}

void BM_SymbolFind(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const std::vector<std::string> names = Names(count);
    SymbolTable table(true);
    for (int i = 0; i < count; ++i)
        table.Define(SYMBOL_LABEL, names[i].c_str(), Value::Int(i), nullptr);
    // The stride 7717 shares no factor with the powers of ten used as counts, so every name is
    // looked up once before one repeats. With 100 names the indexes run 17, 34, 51.
    size_t next = 0;
    int64_t found = 0;
    for (auto _ : state) {
        // A stride through the names, so successive look-ups touch other buckets.
        next = (next + 7717) % names.size();
        found += table.Find(names[next].c_str()) != nullptr;
    }
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_SymbolFind)->RangeMultiplier(10)->Range(100, 100000);

void BM_SymbolFindMissing(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const std::vector<std::string> names = Names(count);
    SymbolTable table(false);
    for (int i = 0; i < count; ++i)
        table.Define(SYMBOL_CONSTANT, names[i].c_str(), Value::Int(i), nullptr);
    int64_t found = 0;
    // The name has no label_ prefix, so each look-up is a miss and found stays 0.
    for (auto _ : state)
        found += table.Find("no_such_name") != nullptr;
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_SymbolFindMissing)->RangeMultiplier(10)->Range(100, 100000);

void BM_SymbolDefine(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const std::vector<std::string> names = Names(count);
    for (auto _ : state) {
        // A fresh table each pass makes every Define add a new name. Its construction and
        // destruction are timed too; the names are built beforehand.
        SymbolTable table(true);
        for (int i = 0; i < count; ++i)
            table.Define(SYMBOL_LABEL, names[i].c_str(), Value::Int(i), nullptr);
        benchmark::DoNotOptimize(table.Count());
    }
    // Counts names, not passes, so the rate can be compared between table sizes.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * count);
}
BENCHMARK(BM_SymbolDefine)->RangeMultiplier(10)->Range(100, 100000)->Unit(benchmark::kMicrosecond);

} // namespace
