#pragma once

// Small reading steps the line parser and the directives share: where a line
// ends, skipping white space, whether a stream has more tokens, and evaluating
// an operand stream from its cursor.

#include "asm/engine/Assembler.h"
#include "asm/engine/Expression.h"
#include "asm/frontend/TokenKind.h"
#include "asm/frontend/TokenStream.h"
#include "asm/frontend/Tokenizer.h"

#include <cstdint>

namespace DirectiveOperands {

inline bool EndsLine(int kind) {
    return kind == TOKEN_EOL || kind == TOKEN_EOF;
}

// Reads tokens until one is not white space; returns its kind.
inline int NextNonWhitespace(Tokenizer& tokenizer) {
    int kind;
    do
        kind = tokenizer.NextToken();
    while (kind == TOKEN_WHITESPACE);
    return kind;
}

// True when a token (white space included) follows the stream's cursor.
inline bool TokenFollows(const TokenStream& stream) {
    return stream.Cursor() + 1 < stream.Count();
}

// Evaluates the expression after the cursor and leaves the cursor on the
// first token not used; 0 when the assembler has no evaluator.
inline int64_t Evaluate(Assembler& assembler, TokenStream& stream) {
    return assembler.expression ? assembler.expression->Evaluate(assembler, stream) : 0;
}

// Reports the token the last Evaluate of `stream` stopped at, if it did not
// reach the stream's end: `expected` names what may stand there instead.
// True when nothing was left over.
inline bool CheckReachedEnd(Assembler& assembler, const TokenStream& stream, const char* expected) {
    if (!assembler.expression || assembler.expression->reachedEnd)
        return true;
    assembler.ReportExpected(stream.CurrentKind(), stream.CurrentLine(), stream.CurrentColumn(),
                             expected, stream.CurrentString());
    return false;
}

// Evaluates the whole stream from its start; a token left over after the
// expression is reported ("Expected end of line got ...").
inline int64_t EvaluateAll(Assembler& assembler, TokenStream& stream) {
    stream.Rewind();
    int64_t value = Evaluate(assembler, stream);
    CheckReachedEnd(assembler, stream, "end of line");
    return value;
}

// The low 32 bits of a value, as the symbols of constants and variables hold it.
inline int64_t Low32(int64_t value) {
    return static_cast<int64_t>(static_cast<uint32_t>(value));
}

} // namespace DirectiveOperands
