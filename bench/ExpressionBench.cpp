// Expression evaluation: constant arithmetic and symbol operands, from token
// streams as the line parser leaves them in a line.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "asm/engine/Assembler.h"
#include "asm/engine/Expression.h"
#include "asm/frontend/AssemblyTokenizer.h"
#include "asm/frontend/TokenStream.h"
#include "bench/BenchSource.h"
#include "core/MemoryStream.h"

namespace {

// Wires one assembler, tokenizer and expression together. The assembler owns the expression and
// the raw pointer borrows it; the assembler also holds the address of this object's tokenizer, so
// an Evaluator must stay where it was built.
struct Evaluator {
    Assembler assembler{0};
    AssemblyTokenizer tokenizer;
    DefaultExpression* expression = nullptr;

    Evaluator() {
        auto owned = std::make_unique<DefaultExpression>();
        expression = owned.get();
        assembler.expression = std::move(owned);
        expression->base = tokenizer.FirstExtensionKind();
        tokenizer.extension = expression;
        assembler.tokenizer = &tokenizer;
        assembler.PushFilename("bench.asm");
    }

    // The tokens of one line, trimmed and rewound as a line's operands are.
    TokenStream Tokens(const std::string& text) {
        daReda::MemoryStream input;
        bench::FillStream(input, text);
        tokenizer.SetInput(&input, "bench.asm");
        TokenStream stream;
        // Stops at the first line end or end of input and leaves that token out, so text after the
        // first newline is not read.
        for (int kind = tokenizer.NextToken(); kind != TOKEN_EOL && kind != TOKEN_EOF;
             kind = tokenizer.NextToken())
            stream.Add(kind, tokenizer.value, tokenizer.line, tokenizer.column);
        stream.TrimWhitespace();
        return stream;
    }
};

void Run(benchmark::State& state, Evaluator& evaluator, TokenStream& stream) {
    int64_t sum = 0;
    for (auto _ : state) {
        // Evaluation reads on from the stream's position, so each pass needs the rewind to see the
        // whole expression again.
        stream.Rewind();
        sum += evaluator.expression->Evaluate(evaluator.assembler, stream);
    }
    // Using the sum keeps the compiler from dropping the evaluations.
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

void BM_EvaluateArithmetic(benchmark::State& state) {
    Evaluator evaluator;
    TokenStream stream = evaluator.Tokens("((2 + 3) * 4) & 31 | $100 >> 2 - %1010\n");
    Run(state, evaluator, stream);
}
BENCHMARK(BM_EvaluateArithmetic);

void BM_EvaluateSymbols(benchmark::State& state) {
    Evaluator evaluator;
    // Defines c0 to c999 before timing starts; the expression names c999, so a smaller count would
    // leave it undefined.
    for (int i = 0; i < 1000; ++i)
        evaluator.assembler.DefineConstant(("c" + std::to_string(i)).c_str(), i);
    TokenStream stream = evaluator.Tokens("c12 + c345 * 2 - (c678 & $1FF) == c999\n");
    Run(state, evaluator, stream);
}
BENCHMARK(BM_EvaluateSymbols);

// A single token with no operator, as a base cost to set beside the other two.
void BM_EvaluateNumber(benchmark::State& state) {
    Evaluator evaluator;
    TokenStream stream = evaluator.Tokens("$1F0\n");
    Run(state, evaluator, stream);
}
BENCHMARK(BM_EvaluateNumber);

} // namespace
