/*
 * Sorts characters and words into token kinds by asking several sources in a fixed order, where
 * TOKEN_UNKNOWN passes the question on. Line ends are settled first, then the extension is asked,
 * then the fixed punctuation. Words go to the base class, the extension, and last to the keyword,
 * condition and effect look-up.
 */
#include "asm/frontend/AssemblyTokenizer.h"

#include "asm/frontend/Effect.h"
#include "asm/frontend/KeywordTable.h"
#include "asm/frontend/Precondition.h"
#include "asm/frontend/WordMeaning.h"

int AssemblyTokenizer::ClassifyChar(int ch) const {
    if (ch == '\r' || ch == '\n')
        return TOKEN_EOL;
    if (extension) {
        const int kind = extension->ClassifyChar(ch);
        if (kind != TOKEN_UNKNOWN)
            return kind;
    }
    switch (ch) {
    case '#':
        return TOKEN_SOURCE_CONSTANT;
    case ',':
        return TOKEN_LIST_SEPARATOR;
    case ':':
        return TOKEN_LOCAL_LABEL;
    default:
        return TOKEN_UNKNOWN;
    }
}

int AssemblyTokenizer::ClassifyWord() {
    int kind = Tokenizer::ClassifyWord();
    if (kind != TOKEN_UNKNOWN)
        return kind;
    if (extension) {
        kind = extension->ClassifyWord(*this);
        if (kind != TOKEN_UNKNOWN)
            return kind;
    }
    const WordMeaning& meaning = WordMeaning::Of(value.chars.chars);
    // A word with several meanings counts as a keyword first, then a condition, then an effect.
    if (meaning.keyword)
        kind = TOKEN_DIRECTIVE;
    else if (meaning.precondition)
        kind = TOKEN_PRECONDITION;
    else if (meaning.effect)
        kind = TOKEN_EFFECT;
    else
        return TOKEN_UNKNOWN;
    value.type = VALUE_STRING;
    return kind;
}

uint32_t AssemblyTokenizer::FirstExtensionKind() const {
    return TOKEN_FIXED_KIND_COUNT;
}

const char* AssemblyTokenizer::KindName(int kind) const {
    if (kind >= 0 && kind < TOKEN_FIXED_KIND_COUNT)
        return FixedKindName(kind);
    // Signed 64-bit, so a negative kind stays below it; against a uint32_t, -1 would compare as
    // 4294967295.
    const int64_t first = FirstExtensionKind();
    if (extension && kind >= first && kind < first + extension->KindCount()) {
        const char* name = extension->KindName(static_cast<uint32_t>(kind));
        return name ? name : UNKNOWN_TOKEN_NAME;
    }
    return UNKNOWN_TOKEN_NAME;
}
