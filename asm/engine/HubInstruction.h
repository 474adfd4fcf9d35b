#pragma once

// The hub operations (clkset, cogid, coginit, ...): DEST is the register that
// holds or receives the argument, SRC is the fixed operation number and the
// source is always immediate.

#include "asm/engine/Instruction.h"

#include <cstdint>

class HubInstruction : public Instruction {
public:
    explicit HubInstruction(const InstructionRow& row)
        : Instruction(row), hubOperation(row.hubOperation) {}

    uint32_t DefaultSource(Assembler& assembler, AsmLine& line) override;

    uint8_t hubOperation; // 0 to 7
};
