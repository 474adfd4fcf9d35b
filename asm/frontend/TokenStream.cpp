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
    tokens.push_back(Token{kind, value, line, column});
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

const TokenStream::Token* TokenStream::At(int index) const {
    if (index < 0 || index >= Count())
        return nullptr;
    return &tokens[index];
}

int TokenStream::CurrentKind() const {
    const Token* token = Current();
    return token ? token->kind : TOKEN_EOF;
}

int TokenStream::PeekKind() const {
    const Token* token = At(cursor + 1);
    return token ? token->kind : TOKEN_EOF;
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
