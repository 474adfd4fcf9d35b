#pragma once

// `call`: a jmpret whose DEST is the cog address of the routine's return
// instruction, the label formed from the routine's name and "_ret".

#include "asm/engine/Instruction.h"

class CallInstruction : public Instruction {
public:
    explicit CallInstruction(const InstructionRow& row) : Instruction(row) {}

    uint32_t DefaultDestination(Assembler& assembler, AsmLine& line) override;
};
