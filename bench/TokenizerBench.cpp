// Tokenizer throughput: every token of an instruction source, read from
// memory, as the line parser pulls them.

#include <benchmark/benchmark.h>

#include "asm/engine/Expression.h"
#include "asm/frontend/AssemblyTokenizer.h"
#include "bench/BenchSource.h"
#include "core/MemoryStream.h"

namespace {

void BM_TokenizeInstructions(benchmark::State& state) {
    const std::string text = bench::InstructionSource(static_cast<int>(state.range(0)));
    DefaultExpression expression;
    AssemblyTokenizer tokenizer;
    // The base is taken from this tokenizer before the two are joined and a token is read.
    expression.base = tokenizer.FirstExtensionKind();
    tokenizer.extension = &expression;
    int64_t tokens = 0;
    for (auto _ : state) {
        // The stream is filled again for each pass, since the last pass read to its end; the copy
        // is part of the measured time.
        daReda::MemoryStream input;
        bench::FillStream(input, text);
        tokenizer.SetInput(&input, "bench.asm");
        // Line ends count as tokens too, as the loop stops at the end of input alone.
        while (tokenizer.NextToken() != TOKEN_EOF)
            ++tokens;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(text.size()));
    state.counters["tokens/s"] =
        benchmark::Counter(static_cast<double>(tokens), benchmark::Counter::kIsRate);
}
// 8184 lines make 511 whole blocks and 8 lines more, so block numbers end at 511, the largest a
// nine-bit immediate holds.
BENCHMARK(BM_TokenizeInstructions)->Arg(8184)->Unit(benchmark::kMillisecond);

// Comment lines cost only the scan to the line end.
void BM_TokenizeComments(benchmark::State& state) {
    std::string text;
    for (int i = 0; i < 10000; ++i)
        text += "; The quick brown fox jumps over the lazy dog; comments cost the scan only.\n";
    // No expression is attached here: the text holds nothing but comments and line ends.
    AssemblyTokenizer tokenizer;
    for (auto _ : state) {
        daReda::MemoryStream input;
        bench::FillStream(input, text);
        tokenizer.SetInput(&input, "bench.asm");
        while (tokenizer.NextToken() != TOKEN_EOF) {
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_TokenizeComments)->Unit(benchmark::kMillisecond);

} // namespace
