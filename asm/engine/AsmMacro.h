#pragma once

// A macro body: a block of kind BLOCK_MACRO with the parameter names and the
// names declared `local` inside it. It is owned by its definition line (the
// line's first block); the macro's name is a SYMBOL_MACRO symbol whose defining
// line is that line. Expand is implemented with the macro directives.

#include "asm/engine/AsmBlock.h"

#include <string>
#include <vector>

class Assembler;

struct AsmMacro : AsmBlock {
    explicit AsmMacro(AsmLine* definitionLine) : AsmBlock(BLOCK_MACRO, definitionLine) {}
    ~AsmMacro() override = default;

    // Instantiates the macro for `line`, whose operands hold the arguments.
    virtual bool Expand(Assembler& assembler, AsmLine& line);

    std::vector<std::string> parameters; // in declaration order
    std::vector<std::string> localNames; // in declaration order
};
