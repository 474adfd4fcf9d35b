// Scans arbitrary bytes with the assembly tokenizer and the expression
// evaluator's operators, as a source file is scanned, to the end of input.

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "asm/engine/Expression.h"
#include "asm/frontend/AssemblyTokenizer.h"
#include "asm/frontend/TextPool.h"
#include "core/MemoryStream.h"

namespace {

void ScanAll(const uint8_t* data, size_t size) {
    daReda::MemoryStream input;
    input.Open(daReda::STREAM_READ | daReda::STREAM_WRITE);
    input.Write(data, static_cast<int32_t>(size));
    input.Seek(0, daReda::STREAM_SEEK_START);

    DefaultExpression operators;
    AssemblyTokenizer tokenizer;
    tokenizer.extension = &operators;
    operators.base = tokenizer.FirstExtensionKind();
    tokenizer.SetInput(&input, "fuzz.asm");

    // Every token but the closing line end and end of input consumes a
    // byte; more tokens than that means the scan stopped moving.
    for (size_t tokens = 0;; ++tokens) {
        if (tokens > size + 2) {
            std::fprintf(stderr, "tokenizer made no progress after %zu tokens\n", tokens);
            std::abort();
        }
        const int kind = tokenizer.NextToken();
        if (kind == TOKEN_EOF)
            break;
        // Token texts keep the 1023-character limit of the language.
        if (tokenizer.value.text().size() > Value::TEXT_LIMIT) {
            std::fprintf(stderr, "token text of %zu characters\n", tokenizer.value.text().size());
            std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ScanAll(data, size);
    // Texts are interned for the process: one run after another would keep
    // every distinct word the fuzzer makes up.
    TextPool::ReleaseAll();
    return 0;
}
