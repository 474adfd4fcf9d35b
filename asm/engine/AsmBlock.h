#pragma once

// A recorded run of lines: the first part or the else part of a conditional,
// a loop body, a macro body. The block owns the lines recorded into it; the
// line that opened it owns the block.

#include <cstdint>
#include <memory>
#include <vector>

struct AsmLine;

enum AsmBlockKind {
    BLOCK_PLAIN = 0, // just opened
    BLOCK_IF = 1,    // first part of a conditional
    BLOCK_ELSE = 2,  // else part
    BLOCK_LOOP = 3,  // while body
    BLOCK_MACRO = 4, // macro body (an AsmMacro)
};

struct AsmBlock {
    AsmBlock() = default;
    AsmBlock(int32_t blockKind, AsmLine* blockOwner)
        : kind(blockKind), open(true), owner(blockOwner) {}
    virtual ~AsmBlock();
    AsmBlock(const AsmBlock&) = delete;
    AsmBlock& operator=(const AsmBlock&) = delete;

    int32_t kind = BLOCK_PLAIN;
    bool open = false;        // lines are still being recorded into it
    AsmLine* owner = nullptr; // the line whose directive opened it
    std::vector<std::unique_ptr<AsmLine>> lines;
};
