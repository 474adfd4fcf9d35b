#pragma once

// The fields of a cog instruction long. Conditions and effects set bits of
// it, and the instruction set encodes and decodes the rest.

#include <cstdint>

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
