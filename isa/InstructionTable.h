#pragma once

#include <cstddef>
#include <cstdint>

#include "isa/InstructionWord.h"

// The cog instruction set as plain data. The assembler builds its instruction
// keywords from these rows, and anything that reads code back (a disassembler)
// matches longs against the same rows, so both directions share one truth.

// Which object class a row becomes; each changes one default of the base.
enum InstructionClass {
    INSTRUCTION_PLAIN, // `Instruction`
    INSTRUCTION_CALL,  // `CallInstruction`: DEST is the routine's return label
    INSTRUCTION_HUB,   // `HubInstruction`: SRC is the fixed hub operation
    INSTRUCTION_NOP,   // `NopInstruction`: condition defaults to never
};

struct InstructionRow {
    const char* mnemonic; // lower case, as written in source
    uint32_t opcode;      // INSTR field set, every other bit zero
    bool hasDestination;
    bool hasSource;
    bool writesResult;   // R set unless the line says otherwise
    bool forceImmediate; // I always set
    InstructionClass instructionClass;
    uint8_t hubOperation; // SRC of a hub instruction, 0 to 7
};

extern const InstructionRow instructionTable[];
extern const size_t instructionCount;

// The row with this mnemonic, or null.
const InstructionRow* FindInstructionRow(const char* mnemonic);
