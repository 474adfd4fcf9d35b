#pragma once

// A directive that opens a block of recorded lines (conditionals, loops,
// macro definitions). Its Parse opens the block; the `end` line that closes it
// calls ExpandBlock when it is placed, and ExpandBlock decides, usually
// through Condition, which recorded lines to feed back.

#include "asm/engine/Directive.h"

class BlockDirective : public Directive {
public:
    using Directive::Directive;

    // Opens a new block owned by `line` (Assembler::OpenBlock).
    int Parse(Assembler& assembler, AsmLine& line, Tokenizer& tokenizer, int firstKind,
              SymbolTable& globals) override;
    virtual void ExpandBlock(Assembler& assembler, AsmLine& owner);
    virtual bool Condition(Assembler& assembler, AsmLine& line);
};
