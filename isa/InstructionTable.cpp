/*
 * Holds the instruction set as one constant array and looks rows up in it by mnemonic. Rows run in
 * rising INSTR order, where one step of the INSTR field adds 0x04000000 to the opcode, so mov at
 * 0xA0000000 is INSTR 40. Codes 4 to 7 have no row. An opcode alone doesn't identify a row, since
 * several share one; the flags, class and hub number tell those apart. The header has to be
 * included here because its extern declarations give the const table and count external linkage.
 */
#include "isa/InstructionTable.h"

#include <cstring>

namespace {
constexpr bool Y = true;
constexpr bool N = false;
// Rows are initialized by position, so the columns must keep the member order of InstructionRow.
constexpr InstructionClass PLAIN = INSTRUCTION_PLAIN;
// call shares INSTR 0x5C000000 with jmp, jmpret and ret. It has R set but no destination operand,
// because this class supplies DEST.
constexpr InstructionClass CALL = INSTRUCTION_CALL;
// The last column counts only for this class: clkset is hub operation 0, while the 0 in a PLAIN
// row such as hubop means nothing, as hubop takes its source from the line.
constexpr InstructionClass HUB = INSTRUCTION_HUB;
// The opcode of nop is zero, the same as for rdbyte and wrbyte, so the class is what sets it
// apart.
constexpr InstructionClass NOP = INSTRUCTION_NOP;
} // namespace

// Rows sharing an INSTR value differ only in their default R bit (sub/cmp,
// and/test, subx/cmpx, the hub reads/writes, jmp/jmpret/call/ret).
// cmpsx is INSTR 110001 with R clear, as the chip decodes it (subsx without R
// would be a different instruction). waitpeq and waitpne leave R clear: with R
// set the chip writes a result over the register holding the pin mask.
// clang-format off
const InstructionRow instructionTable[] = {
    // mnemonic   opcode       D  S  R  I  class  hub
    {"nop",      0x00000000u, N, N, N, N, NOP,   0},
    {"rdbyte",   0x00000000u, Y, Y, Y, N, PLAIN, 0},
    {"wrbyte",   0x00000000u, Y, Y, N, N, PLAIN, 0},
    {"rdword",   0x04000000u, Y, Y, Y, N, PLAIN, 0},
    {"wrword",   0x04000000u, Y, Y, N, N, PLAIN, 0},
    {"rdlong",   0x08000000u, Y, Y, Y, N, PLAIN, 0},
    {"wrlong",   0x08000000u, Y, Y, N, N, PLAIN, 0},
    {"hubop",    0x0C000000u, Y, Y, N, N, PLAIN, 0},
    {"clkset",   0x0C000000u, Y, N, N, Y, HUB,   0},
    {"cogid",    0x0C000000u, Y, N, Y, Y, HUB,   1},
    {"coginit",  0x0C000000u, Y, N, N, Y, HUB,   2},
    {"cogstop",  0x0C000000u, Y, N, N, Y, HUB,   3},
    {"locknew",  0x0C000000u, Y, N, Y, Y, HUB,   4},
    {"lockret",  0x0C000000u, Y, N, N, Y, HUB,   5},
    {"lockset",  0x0C000000u, Y, N, N, Y, HUB,   6},
    {"lockclr",  0x0C000000u, Y, N, N, Y, HUB,   7},
    {"ror",      0x20000000u, Y, Y, Y, N, PLAIN, 0},
    {"rol",      0x24000000u, Y, Y, Y, N, PLAIN, 0},
    {"shr",      0x28000000u, Y, Y, Y, N, PLAIN, 0},
    {"shl",      0x2C000000u, Y, Y, Y, N, PLAIN, 0},
    {"rcr",      0x30000000u, Y, Y, Y, N, PLAIN, 0},
    {"rcl",      0x34000000u, Y, Y, Y, N, PLAIN, 0},
    {"sar",      0x38000000u, Y, Y, Y, N, PLAIN, 0},
    {"rev",      0x3C000000u, Y, Y, Y, N, PLAIN, 0},
    {"mins",     0x40000000u, Y, Y, Y, N, PLAIN, 0},
    {"maxs",     0x44000000u, Y, Y, Y, N, PLAIN, 0},
    {"min",      0x48000000u, Y, Y, Y, N, PLAIN, 0},
    {"max",      0x4C000000u, Y, Y, Y, N, PLAIN, 0},
    {"movs",     0x50000000u, Y, Y, Y, N, PLAIN, 0},
    {"movd",     0x54000000u, Y, Y, Y, N, PLAIN, 0},
    {"movi",     0x58000000u, Y, Y, Y, N, PLAIN, 0},
    {"jmp",      0x5C000000u, N, Y, N, N, PLAIN, 0},
    {"jmpret",   0x5C000000u, Y, Y, Y, N, PLAIN, 0},
    {"call",     0x5C000000u, N, Y, Y, N, CALL,  0},
    {"ret",      0x5C000000u, N, N, N, Y, PLAIN, 0},
    {"and",      0x60000000u, Y, Y, Y, N, PLAIN, 0},
    {"test",     0x60000000u, Y, Y, N, N, PLAIN, 0},
    {"andn",     0x64000000u, Y, Y, Y, N, PLAIN, 0},
    {"or",       0x68000000u, Y, Y, Y, N, PLAIN, 0},
    {"xor",      0x6C000000u, Y, Y, Y, N, PLAIN, 0},
    {"muxc",     0x70000000u, Y, Y, Y, N, PLAIN, 0},
    {"muxnc",    0x74000000u, Y, Y, Y, N, PLAIN, 0},
    {"muxz",     0x78000000u, Y, Y, Y, N, PLAIN, 0},
    {"muxnz",    0x7C000000u, Y, Y, Y, N, PLAIN, 0},
    {"add",      0x80000000u, Y, Y, Y, N, PLAIN, 0},
    {"sub",      0x84000000u, Y, Y, Y, N, PLAIN, 0},
    {"cmp",      0x84000000u, Y, Y, N, N, PLAIN, 0},
    {"addabs",   0x88000000u, Y, Y, Y, N, PLAIN, 0},
    {"subabs",   0x8C000000u, Y, Y, Y, N, PLAIN, 0},
    {"sumc",     0x90000000u, Y, Y, Y, N, PLAIN, 0},
    {"sumnc",    0x94000000u, Y, Y, Y, N, PLAIN, 0},
    {"sumz",     0x98000000u, Y, Y, Y, N, PLAIN, 0},
    {"sumnz",    0x9C000000u, Y, Y, Y, N, PLAIN, 0},
    {"mov",      0xA0000000u, Y, Y, Y, N, PLAIN, 0},
    {"neg",      0xA4000000u, Y, Y, Y, N, PLAIN, 0},
    {"abs",      0xA8000000u, Y, Y, Y, N, PLAIN, 0},
    {"absneg",   0xAC000000u, Y, Y, Y, N, PLAIN, 0},
    {"negc",     0xB0000000u, Y, Y, Y, N, PLAIN, 0},
    {"negnc",    0xB4000000u, Y, Y, Y, N, PLAIN, 0},
    {"negz",     0xB8000000u, Y, Y, Y, N, PLAIN, 0},
    {"negnz",    0xBC000000u, Y, Y, Y, N, PLAIN, 0},
    {"cmps",     0xC0000000u, Y, Y, N, N, PLAIN, 0},
    {"cmpsx",    0xC4000000u, Y, Y, N, N, PLAIN, 0},
    {"addx",     0xC8000000u, Y, Y, Y, N, PLAIN, 0},
    {"subx",     0xCC000000u, Y, Y, Y, N, PLAIN, 0},
    {"cmpx",     0xCC000000u, Y, Y, N, N, PLAIN, 0},
    {"adds",     0xD0000000u, Y, Y, Y, N, PLAIN, 0},
    {"subs",     0xD4000000u, Y, Y, Y, N, PLAIN, 0},
    {"addsx",    0xD8000000u, Y, Y, Y, N, PLAIN, 0},
    {"subsx",    0xDC000000u, Y, Y, Y, N, PLAIN, 0},
    {"cmpsub",   0xE0000000u, Y, Y, Y, N, PLAIN, 0},
    {"djnz",     0xE4000000u, Y, Y, Y, N, PLAIN, 0},
    {"tjnz",     0xE8000000u, Y, Y, N, N, PLAIN, 0},
    {"tjz",      0xEC000000u, Y, Y, N, N, PLAIN, 0},
    {"waitpeq",  0xF0000000u, Y, Y, N, N, PLAIN, 0},
    {"waitpne",  0xF4000000u, Y, Y, N, N, PLAIN, 0},
    {"waitcnt",  0xF8000000u, Y, Y, Y, N, PLAIN, 0},
    {"waitvid",  0xFC000000u, Y, Y, N, N, PLAIN, 0},
};
// clang-format on

const size_t instructionCount = sizeof(instructionTable) / sizeof(instructionTable[0]);

// Scans the table from the top and returns a pointer into it, which stays valid for the whole
// program and must not be freed. No mnemonic occurs twice, so the first match is the only one.
const InstructionRow* FindInstructionRow(const char* mnemonic) {
    // strcmp has undefined behavior on a null pointer, so null is answered before the scan.
    if (mnemonic == nullptr)
        return nullptr;
    // The range loop works because the array's size is known in this file; code that sees only the
    // extern declaration must use instructionCount.
    for (const InstructionRow& row : instructionTable)
        if (std::strcmp(row.mnemonic, mnemonic) == 0)
            return &row;
    // The comparison is exact, so MOV in upper case ends here too.
    return nullptr;
}
