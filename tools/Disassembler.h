#pragma once

// Turns instruction longs back into cogforge source. It reads the same
// instruction, condition and effect tables the assembler is built from, so a
// line it writes assembles to exactly the long it was made from.

#include <cstdint>
#include <string>

#include "asm/engine/ROMImage.h"

class Disassembler {
public:
    // The statement that reproduces `word` bit for bit: the condition prefix
    // when the instruction's default condition does not match, the mnemonic,
    // the operands ("#" for an immediate source) and only the effects the
    // bits need, e.g. "if_z add $003, #$004 wc". A long that no instruction
    // reproduces, or that only an if_never instruction other than nop
    // reproduces, is data: "long $xxxxxxxx".
    static std::string Statement(uint32_t word);

    // One listing line: the indented statement followed by a comment naming
    // the hub address, the cog address (cog base $20) and the long.
    static std::string Line(uint32_t hubAddress, uint32_t word);

    // A listing line for the last one to three bytes of an image that does
    // not end on a long: "byte $xx, ..." with the hub address.
    static std::string ByteLine(uint32_t hubAddress, const uint8_t* bytes, uint32_t count);

    // First hub address of cog code; cog address 0 lies there.
    static constexpr uint32_t COG_BASE = ROMImage::CODE_START;
};
