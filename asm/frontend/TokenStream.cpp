#include "asm/frontend/TokenStream.h"

#include "asm/frontend/SlabAllocator.h"
#include "asm/frontend/TokenKind.h"

#include <cstring>
#include <type_traits>

static_assert(std::is_trivially_copyable<TokenStream::Token>::value,
              "tokens are moved between blocks as bytes");
static_assert(sizeof(TokenStream::Token) == 24, "a token packs into the value's padding");

uint32_t TokenStream::CapacityFor(uint32_t count) {
    // 0 as well: an empty block holds one.
    return count <= 1 ? 1 : uint32_t{1} << (32 - __builtin_clz(count - 1));
}

TokenStream::Header* TokenStream::NewBlock(uint32_t capacity) {
    void* storage = SlabAllocator::Allocate(sizeof(Header) + capacity * sizeof(Token));
    Header* header = static_cast<Header*>(storage);
    header->count = 0;
    header->exact = 0;
    header->cursor = -1;
    return header;
}

void TokenStream::FreeBlock(Header* header) {
    if (header)
        SlabAllocator::Release(header, sizeof(Header) + CapacityOf(header) * sizeof(Token));
}

TokenStream::TokenStream(const TokenStream& other) {
    if (!other.block)
        return;
    block = NewBlock(CapacityOf(other.block));
    *block = *other.block;
    std::memcpy(Tokens(), other.Tokens(), other.block->count * sizeof(Token));
}

TokenStream& TokenStream::operator=(const TokenStream& other) {
    if (this != &other) {
        TokenStream copy(other);
        *this = std::move(copy);
    }
    return *this;
}

TokenStream& TokenStream::operator=(TokenStream&& other) noexcept {
    if (this != &other) {
        Release();
        block = other.block;
        other.block = nullptr;
    }
    return *this;
}

void TokenStream::Release() {
    FreeBlock(block);
    block = nullptr;
}

void TokenStream::Move(uint32_t count, uint32_t capacity, bool exact) {
    Header* moved = NewBlock(capacity);
    moved->count = count;
    moved->exact = exact ? 1 : 0;
    moved->cursor = block->cursor;
    std::memcpy(reinterpret_cast<Token*>(moved + 1), Tokens(), count * sizeof(Token));
    FreeBlock(block); // its header still tells the size it was taken with
    block = moved;
}

bool TokenStream::Add(int kind, const Value& value, int line, int column) {
    // A cursor moved back into the stream rewrites it in place from there.
    const int count = Count();
    const int cursor = Cursor();
    if (cursor >= 0 && cursor < count - 1) {
        Token& token = Tokens()[cursor];
        token.kind = kind;
        token.value() = value;
        ++block->cursor;
        return true;
    }
    const uint32_t size = static_cast<uint32_t>(count);
    if (!block)
        block = NewBlock(1);
    else if (size == CapacityOf(block))
        Move(size, CapacityFor(size + 1), false);
    Token& token = Tokens()[size];
    token.kind = kind;
    token.value() = value;
    token.line = line;
    token.column = column;
    block->count = size + 1;
    block->cursor = static_cast<int32_t>(size);
    return true;
}

void TokenStream::RemoveAt(int index) {
    if (index < 0 || index >= Count())
        return;
    Token* tokens = Tokens();
    const uint32_t count = block->count - 1;
    std::memmove(tokens + index, tokens + index + 1,
                 (count - static_cast<uint32_t>(index)) * sizeof(Token));
    // The block keeps the size its header gives: a smaller one when that
    // changes with the count (an empty stream keeps a block of one).
    if (block->exact)
        Move(count, count == 0 ? 1 : count, count != 0 && CapacityFor(count) != count);
    else if (CapacityFor(count) != CapacityFor(count + 1))
        Move(count, CapacityFor(count), false);
    else
        block->count = count;
}

void TokenStream::TrimWhitespace() {
    if (Count() == 0)
        return;
    if (Tokens()[0].kind == TOKEN_WHITESPACE)
        RemoveAt(0);
    if (Count() > 0 && Tokens()[Count() - 1].kind == TOKEN_WHITESPACE)
        RemoveAt(Count() - 1);
    if (Count() > 0)
        block->cursor = -1;
}

void TokenStream::Seal() {
    if (!block || block->exact || block->count == 0)
        return;
    const uint32_t count = block->count;
    if (CapacityFor(count) != count)
        Move(count, count, true);
}

void TokenStream::Clear() {
    Release();
}

int TokenStream::Next() {
    const int count = Count();
    if (count == 0)
        return TOKEN_EOF;
    const Token* tokens = Tokens();
    int cursor = block->cursor;
    while (cursor + 1 < count) {
        ++cursor;
        if (tokens[cursor].kind != TOKEN_WHITESPACE) {
            block->cursor = cursor;
            return tokens[cursor].kind;
        }
    }
    block->cursor = cursor;
    return TOKEN_EOF; // the cursor never moves past the last token
}

int TokenStream::NextRaw() {
    if (Cursor() + 1 >= Count())
        return TOKEN_EOF;
    ++block->cursor;
    return Tokens()[block->cursor].kind;
}

int TokenStream::CurrentLine() const {
    const Token* token = Current();
    return token ? token->line : 0;
}

int TokenStream::CurrentColumn() const {
    const Token* token = Current();
    return token ? token->column : 0;
}

int64_t TokenStream::CurrentInt() const {
    const Token* token = Current();
    return token && token->value().type == VALUE_INT ? token->value().integer : 0;
}

const char* TokenStream::CurrentString() const {
    const Token* token = Current();
    return token ? token->value().StringOrNull() : nullptr;
}
