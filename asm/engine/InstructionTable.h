#pragma once

#include <cstddef>
#include <cstdint>

// The cog instruction set as plain data. The assembler builds its instruction
// keywords from these rows, and anything that reads code back (a disassembler)
// matches longs against the same rows, so both directions share one truth.

// Fields of an instruction long.
namespace InstructionWord {
constexpr uint32_t INSTR_MASK = 0xFC000000u; // bits 31..26, the operation
constexpr uint32_t Z_BIT = 0x02000000u;      // write the Z flag
constexpr uint32_t C_BIT = 0x01000000u;      // write the C flag
constexpr uint32_t R_BIT = 0x00800000u;      // write the result
constexpr uint32_t I_BIT = 0x00400000u;      // the source field is immediate
constexpr uint32_t CON_MASK = 0x003C0000u;   // bits 21..18, the condition
constexpr uint32_t FIELD_MASK = 0x1FFu;      // DEST and SRC are 9 bits wide
constexpr int DEST_SHIFT = 9;
constexpr int CON_SHIFT = 18;
} // namespace InstructionWord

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
