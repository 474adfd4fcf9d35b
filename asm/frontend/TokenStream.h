#pragma once

// A re-readable sequence of tokens with a cursor. Lines keep their operands in
// token streams so that pass 2 and macro expansion can read them again.
// Storage is taken on the first Add: most streams of a line stay empty.

#include <cstdint>
#include <vector>

#include "asm/frontend/TokenKind.h"
#include "asm/frontend/Value.h"

class TokenStream {
public:
    struct Token {
        int32_t kind = 0; // TokenKind or operator kind
        Value value;
        int32_t line = 0; // position of the token's last character
        int32_t column = 0;
    };

    // Writes at the cursor: overwrites the token after a cursor that stands
    // inside the stream (keeping its position), else appends. Always true.
    // `value` must not be a token's value of this same stream: appending may
    // move the tokens.
    bool Add(int kind, const Value& value, int line, int column);
    // Removes one token; an index outside the stream does nothing.
    void RemoveAt(int index);
    // Drops a leading and a trailing white-space token, then rewinds.
    void TrimWhitespace();
    void Clear();
    void Rewind() { cursor = -1; }

    // Moves on past white space; TOKEN_EOF (cursor on the last token) at the end.
    int Next();
    // Moves on exactly one token; TOKEN_EOF (cursor unchanged) at the end.
    int NextRaw();
    // Inline, like At: the expression parser asks for kinds at every step.
    int CurrentKind() const {
        const Token* token = Current();
        return token ? token->kind : TOKEN_EOF;
    }
    // Kind of the token right after the cursor, white space included; 0 at the end.
    int PeekKind() const {
        const Token* token = At(cursor + 1);
        return token ? token->kind : TOKEN_EOF;
    }
    int CurrentLine() const;
    int CurrentColumn() const;
    int64_t CurrentInt() const;
    const char* CurrentString() const;

    int Count() const { return static_cast<int>(tokens.size()); }
    // The token at `index`, or nullptr outside the stream.
    const Token* At(int index) const {
        return index >= 0 && index < Count() ? &tokens[static_cast<size_t>(index)] : nullptr;
    }
    const Token* Current() const { return At(cursor); }

    std::vector<Token> tokens;
    int32_t cursor = -1; // index of the current token; -1 before the first
};
