#pragma once

// What the tokenizer asks of the object that supplies operator tokens (the
// expression evaluator): which characters are operators, which words it
// claims, and how its kinds are named. Kinds it answers are absolute token
// kinds; it owns the kinds from its base up to base + KindCount() - 1.

#include <cstdint>

class Tokenizer;

class TokenizerExtension {
public:
    virtual ~TokenizerExtension() = default;

    // Number of token kinds the extension owns.
    virtual uint32_t KindCount() const = 0;
    // Kind of a one-character token, or TOKEN_UNKNOWN (1) for a word character.
    // Never called with the end of input.
    virtual int ClassifyChar(int ch) const = 0;
    // Kind of the word just scanned (tokenizer.word), or TOKEN_UNKNOWN.
    virtual int ClassifyWord(Tokenizer& tokenizer) const = 0;
    // Name of one of its kinds, or nullptr.
    virtual const char* KindName(uint32_t kind) const = 0;
};
