#pragma once

// The tokenizer of the assembly language: adds the line punctuation (`:` `,`
// `#`), keywords, conditions and effects, and hands operator characters and
// words to the attached extension (the expression evaluator), whose kinds
// start at FirstExtensionKind(), 17.

#include "asm/frontend/Tokenizer.h"
#include "asm/frontend/TokenizerExtension.h"

class AssemblyTokenizer : public Tokenizer {
public:
    AssemblyTokenizer() = default;

    int ClassifyChar(int ch) const override;
    int ClassifyWord() override;
    uint32_t FirstExtensionKind() const override;
    const char* KindName(int kind) const override;
    const void* CharClassKey() const override { return extension; }

    // Supplies the operator tokens; not owned, may be null.
    TokenizerExtension* extension = nullptr;
};
