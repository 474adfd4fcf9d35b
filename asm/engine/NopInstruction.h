#pragma once

// `nop`: no operands, and a condition of never unless the line gives one, so
// the long is all zeros.

#include "asm/engine/Instruction.h"

class NopInstruction : public Instruction {
public:
    explicit NopInstruction(const InstructionRow& row) : Instruction(row) {}

    const char* DefaultPrecondition() const override;
};
