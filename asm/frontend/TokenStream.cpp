#include "asm/frontend/TokenStream.h"

#include "asm/frontend/TokenKind.h"

bool TokenStream::Add(int kind, const Value& value, int line, int column) {
    // A cursor moved back into the stream rewrites it in place from there.
    if (cursor >= 0 && cursor < Count() - 1) {
        Token& token = tokens[cursor];
        token.kind = kind;
        token.value = value;
        ++cursor;
        return true;
    }
    // Most streams hold one token: reserving it is cheaper than the
    // general insert path, and the growth that follows is the same.
    if (tokens.capacity() == 0)
        tokens.reserve(1);
    // Built in place: a temporary token would copy the value's text twice.
    Token& token = tokens.emplace_back();
    token.kind = kind;
    token.value = value;
    token.line = line;
    token.column = column;
    cursor = Count() - 1;
    return true;
}

void TokenStream::RemoveAt(int index) {
    if (index < 0 || index >= Count())
        return;
    tokens.erase(tokens.begin() + index);
}

void TokenStream::TrimWhitespace() {
    if (tokens.empty())
        return;
    if (tokens.front().kind == TOKEN_WHITESPACE)
        tokens.erase(tokens.begin());
    if (!tokens.empty() && tokens.back().kind == TOKEN_WHITESPACE)
        tokens.pop_back();
    if (!tokens.empty())
        cursor = -1;
}

void TokenStream::Clear() {
    tokens.clear();
    tokens.shrink_to_fit();
    cursor = -1;
}

int TokenStream::Next() {
    while (cursor + 1 < Count()) {
        ++cursor;
        if (tokens[cursor].kind != TOKEN_WHITESPACE)
            return tokens[cursor].kind;
    }
    return TOKEN_EOF; // the cursor never moves past the last token
}

int TokenStream::NextRaw() {
    if (cursor + 1 >= Count())
        return TOKEN_EOF;
    ++cursor;
    return tokens[cursor].kind;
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
    return token && token->value.type == VALUE_INT ? token->value.integer : 0;
}

const char* TokenStream::CurrentString() const {
    const Token* token = Current();
    return token ? token->value.StringOrNull() : nullptr;
}
