#pragma once

// A re-readable sequence of tokens with a cursor. Lines keep their operands in
// token streams so that pass 2 and macro expansion can read them again.
// A stream is one pointer: its count, cursor and tokens share one block,
// taken on the first Add (most streams of a line stay empty), sized to a
// power of two of tokens while it grows and to its tokens once sealed.

#include <cstdint>

#include "asm/frontend/TokenKind.h"
#include "asm/frontend/Value.h"

class TokenStream {
public:
    // A token is its value and where it stands; its own fields take the
    // value's tail padding, so a token is 24 bytes.
    struct Token : Value {
        int32_t kind = 0; // TokenKind or operator kind
        int32_t line = 0; // position of the token's last character
        int32_t column = 0;

        const Value& value() const { return *this; }
        Value& value() { return *this; }
    };

    TokenStream() = default;
    TokenStream(const TokenStream& other);
    TokenStream& operator=(const TokenStream& other);
    TokenStream(TokenStream&& other) noexcept : block(other.block) { other.block = nullptr; }
    TokenStream& operator=(TokenStream&& other) noexcept;
    ~TokenStream() { Release(); }

    // Writes at the cursor: overwrites the token after a cursor that stands
    // inside the stream (keeping its position), else appends. Always true.
    // `value` must not be a token's value of this same stream: appending may
    // move the tokens.
    bool Add(int kind, const Value& value, int line, int column);
    // Removes one token; an index outside the stream does nothing.
    void RemoveAt(int index);
    // Drops a leading and a trailing white-space token, then rewinds.
    void TrimWhitespace();
    // Gives back the room past the last token (a later Add grows the block
    // again): for a stream that is complete, such as a placed line's.
    void Seal();
    void Clear();
    void Rewind() { SetCursor(-1); }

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
        const Token* token = At(Cursor() + 1);
        return token ? token->kind : TOKEN_EOF;
    }
    int CurrentLine() const;
    int CurrentColumn() const;
    int64_t CurrentInt() const;
    const char* CurrentString() const;

    int Count() const { return block ? static_cast<int>(block->count) : 0; }
    // Index of the current token; -1 before the first.
    int Cursor() const { return block ? block->cursor : -1; }
    // Moves the cursor (kept as given; an empty stream has none to move).
    void SetCursor(int index) {
        if (block)
            block->cursor = index;
    }
    // The token at `index`, or nullptr outside the stream.
    const Token* At(int index) const {
        return index >= 0 && index < Count() ? Tokens() + index : nullptr;
    }
    Token* At(int index) { return index >= 0 && index < Count() ? Tokens() + index : nullptr; }
    const Token* Current() const { return At(Cursor()); }
    const Token* begin() const { return block ? Tokens() : nullptr; }
    const Token* end() const { return block ? Tokens() + block->count : nullptr; }

private:
    struct Header {
        uint32_t count : 31;
        uint32_t exact : 1; // sized to count by Seal, else to CapacityFor(count)
        int32_t cursor;
    };
    // Tokens a growing block of `count` holds: the power of two at or above it.
    static uint32_t CapacityFor(uint32_t count);
    static uint32_t CapacityOf(const Header* header) {
        return header->exact ? header->count : CapacityFor(header->count);
    }
    static Header* NewBlock(uint32_t capacity);
    static void FreeBlock(Header* header);
    Token* Tokens() const { return reinterpret_cast<Token*>(block + 1); }
    // Moves the first `count` tokens into a new block of `capacity` (exact:
    // sized by Seal), keeping the cursor.
    void Move(uint32_t count, uint32_t capacity, bool exact);
    void Release();

    Header* block = nullptr;
};
