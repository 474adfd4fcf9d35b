// Results, Z and C of every family of instructions, against the manual's
// descriptions: one table of cases per family, each run on a cog.

#include <gtest/gtest.h>

#include "tests/chip/ChipTestSupport.h"

using namespace chiptest;

namespace {

// Checks what single cog instructions leave in D, Z, C and the program counter. Each table row is
// a Case giving the operands and flags before the instruction and the values expected after it.
// The Family suite is instantiated once per table and passes each row to RunCase, which builds a
// three-instruction program on a fresh Chip, runs it for exactly those instructions and compares.
// Rows share no state, so their order does not matter. For instructions that only compare, such as
// cmp and test, the expected result is the unchanged D.
struct Case {
    const char* mnemonic;
    uint32_t d;
    uint32_t s; // an immediate when it fits 9 bits and `immediate`
    // True puts S into the instruction itself, where only 0 to 511 fit; false makes the
    // instruction read S from S_REG.
    bool immediate;
    // The flags before the instruction. They matter to instructions that read them, such as addx
    // or muxz, and elsewhere show that an old flag is replaced: xor of 0xFF with 0xFF starts with
    // C set and ends with it clear.
    bool cIn;
    bool zIn;
    uint32_t result; // D afterwards
    bool z;
    bool c;
};

// Names the failing row in the messages of RunCase. Operands print in hexadecimal, flags as 0 or
// 1.
std::ostream& operator<<(std::ostream& os, const Case& c) {
    return os << c.mnemonic << " $" << std::hex << c.d << ", $" << c.s << " c=" << c.cIn
              << " z=" << c.zIn;
}

// Registers of the little program: flags are set from C_SRC and Z_SRC, then
// the instruction under test runs on D_REG and S_REG with wz wc.
enum : uint32_t { D_REG = 20, S_REG = 21, C_SRC = 22, Z_SRC = 23, SCRATCH = 24 };

// Expects a mnemonic that Op knows and, for immediate rows, an S of at most 511. The instruction
// under test must finish in four clocks, or the run ends too early.
void RunCase(const Case& c) {
    uint32_t code[32] = {};
    // shr puts the old bit 0 of its operand into C, so a C_SRC of 1 sets C and 0 clears it.
    // Without WZ it leaves Z alone.
    code[0] = Op("shr", C_SRC, 1, IMM | WC);
    // mov sets Z when the value moved is zero, and without WC it keeps the C just prepared.
    code[1] = Op("mov", SCRATCH, Z_SRC, WZ);
    // WZ and WC are given for every row, so both flags are checked even where an instruction is
    // mostly used without them.
    code[2] = Op(c.mnemonic, D_REG, c.immediate ? c.s : S_REG,
                 (c.immediate ? uint32_t(IMM) : 0u) | WZ | WC);
    code[D_REG] = c.d;
    code[S_REG] = c.s;
    code[C_SRC] = c.cIn ? 1 : 0;
    // Inverted on purpose: a zero in Z_SRC is what sets Z, so zIn true stores 0.
    code[Z_SRC] = c.zIn ? 0 : 1;
    Chip chip;
    chip.LoadCog(0, code, 32);
    // Stopping here keeps the cog from running on into the data registers. The djnz rows all jump,
    // taking four clocks; one that falls through, with D at 1, takes eight and would need a longer
    // run.
    chip.Run(12); // three instructions
    EXPECT_EQ(chip.CogRegister(0, D_REG), c.result) << c;
    EXPECT_EQ(chip.CogZ(0), c.z) << c;
    EXPECT_EQ(chip.CogC(0), c.c) << c;
    // djnz jumps while the decremented D is not zero: 5 becomes 4 and the cog goes to S, 100.
    // After any other row the counter stands at 3, just past the instruction tested.
    const bool jumps = std::string(c.mnemonic) == "djnz" && c.result != 0;
    EXPECT_EQ(chip.CogPc(0), jumps ? c.s : 3u) << c;
}

// Adds nothing to the gtest base; it only gives the tables a common suite to be instantiated
// under.
class Family : public ::testing::TestWithParam<Case> {};
TEST_P(Family, ResultZAndC) {
    RunCase(GetParam());
}

// Short values for the imm column. A row needs R once S exceeds 511, as with 0xFFFFFFFD, which
// stands for -3.
constexpr bool I = true;
constexpr bool R = false;

// clang-format off
const Case arithmetic[] = {
    // mnemonic  D            S            imm cIn zIn  result       Z  C
    {"add",    1,           2,           I, 0, 0, 3,           0, 0},
    {"add",    0xFFFFFFFF,  1,           I, 0, 0, 0,           1, 1},
    {"sub",    5,           7,           I, 0, 0, 0xFFFFFFFE,  0, 1},
    {"sub",    7,           7,           I, 0, 0, 0,           1, 0},
    {"cmp",    0xFFFFFFFF,  1,           I, 0, 0, 0xFFFFFFFF,  0, 0},
    {"addx",   0xFFFFFFFF,  0,           I, 1, 1, 0,           1, 1},
    {"addx",   0xFFFFFFFF,  0,           I, 1, 0, 0,           0, 1},
    {"subx",   0,           0,           I, 1, 1, 0xFFFFFFFF,  0, 1},
    {"cmpx",   5,           5,           I, 0, 1, 5,           1, 0},
    {"cmpx",   5,           5,           I, 1, 1, 5,           0, 1},
    {"adds",   0x7FFFFFFF,  1,           I, 0, 0, 0x80000000,  0, 1},
    {"adds",   0xFFFFFFFF,  1,           I, 0, 0, 0,           1, 0},
    {"subs",   0x80000000,  1,           I, 0, 0, 0x7FFFFFFF,  0, 1},
    {"subs",   3,           5,           I, 0, 0, 0xFFFFFFFE,  0, 0},
    {"addsx",  0x7FFFFFFE,  1,           I, 1, 0, 0x80000000,  0, 1},
    {"subsx",  0,           0,           I, 1, 1, 0xFFFFFFFF,  0, 0},
    {"cmps",   0xFFFFFFFF,  1,           I, 0, 0, 0xFFFFFFFF,  0, 1},
    {"cmps",   1,           0xFFFFFFFF,  R, 0, 0, 1,           0, 0},
    {"cmpsx",  5,           5,           I, 0, 1, 5,           1, 0},
    {"cmpsx",  5,           5,           I, 0, 0, 5,           0, 0},
    {"cmpsx",  0xFFFFFFFF,  0xFFFFFFFF,  R, 1, 1, 0xFFFFFFFF,  0, 1},
    {"cmpsub", 10,          3,           I, 0, 0, 7,           0, 1},
    {"cmpsub", 3,           3,           I, 0, 0, 0,           1, 1},
    {"cmpsub", 2,           3,           I, 1, 1, 2,           0, 0},
    {"addabs", 10,          3,           I, 0, 0, 13,          0, 0},
    // With S negative the chip subtracts it: C is that subtraction's borrow
    // (addabs), or the carry of adding it (subabs).
    {"addabs", 10,          0xFFFFFFFD,  R, 0, 0, 13,          0, 1},
    {"subabs", 10,          3,           I, 0, 0, 7,           0, 0},
    {"subabs", 10,          0xFFFFFFFD,  R, 0, 0, 7,           0, 1},
    {"sumc",   10,          3,           I, 1, 0, 7,           0, 0},
    {"sumc",   10,          3,           I, 0, 0, 13,          0, 0},
    {"sumc",   0x7FFFFFFF,  1,           I, 0, 0, 0x80000000,  0, 1},
    {"sumnc",  10,          3,           I, 1, 0, 13,          0, 0},
    {"sumz",   10,          3,           I, 0, 1, 7,           0, 0},
    {"sumnz",  10,          3,           I, 0, 1, 13,          0, 0},
    {"mov",    1,           0x80000000,  R, 0, 0, 0x80000000,  0, 1},
    {"mov",    1,           0,           I, 1, 0, 0,           1, 0},
    {"neg",    0,           5,           I, 0, 0, 0xFFFFFFFB,  0, 0},
    {"neg",    0,           0xFFFFFFFB,  R, 0, 0, 5,           0, 1},
    {"abs",    0,           0xFFFFFFFB,  R, 0, 0, 5,           0, 1},
    {"abs",    0,           0x80000000,  R, 0, 0, 0x80000000,  0, 1},
    {"absneg", 0,           5,           I, 0, 0, 0xFFFFFFFB,  0, 0},
    {"absneg", 0,           0xFFFFFFFB,  R, 0, 0, 0xFFFFFFFB,  0, 1},
    {"negc",   0,           5,           I, 1, 0, 0xFFFFFFFB,  0, 0},
    {"negc",   0,           5,           I, 0, 0, 5,           0, 0},
    {"negnc",  0,           5,           I, 1, 0, 5,           0, 0},
    {"negz",   0,           5,           I, 0, 1, 0xFFFFFFFB,  0, 0},
    {"negnz",  0,           5,           I, 0, 1, 5,           0, 0},
    {"djnz",   5,           100,         I, 1, 1, 4,           0, 0},
    {"djnz",   0,           100,         I, 0, 0, 0xFFFFFFFF,  0, 1},
};

// C is the parity of the result, set when it has an odd number of one bits: 1 or 6 gives 7, three
// bits, so C is set. test takes the parity of the value it does not store: 7 and 0x1C share one
// bit, so C is set while D stays 7.
const Case logic[] = {
    {"and",    0xF0F0,      0x0FF0,      R, 0, 0, 0x00F0,      0, 0},
    {"and",    1,           2,           I, 0, 0, 0,           1, 0},
    {"test",   7,           0x1C,        I, 0, 0, 7,           0, 1},
    {"andn",   0xFF,        0x0F,        I, 0, 0, 0xF0,        0, 0},
    {"or",     1,           6,           I, 0, 0, 7,           0, 1},
    {"xor",    0xFF,        0x0F,        I, 0, 0, 0xF0,        0, 0},
    {"xor",    0xFF,        0xFF,        I, 1, 0, 0,           1, 0},
    {"muxc",   0,           0x0F,        I, 1, 0, 0x0F,        0, 0},
    {"muxc",   0xFF,        0x0F,        I, 0, 0, 0xF0,        0, 0},
    {"muxnc",  0,           0x07,        I, 0, 0, 0x07,        0, 1},
    {"muxz",   0xFF,        0x0F,        I, 0, 0, 0xF0,        0, 0},
    {"muxz",   0,           0x0F,        I, 0, 1, 0x0F,        0, 0},
    {"muxnz",  0,           0x0F,        I, 0, 0, 0x0F,        0, 0},
};

// C is a bit of the original D whatever the count: bit 31 for rol, shl and rcl, bit 0 for the
// others. Only the low five bits of S count, so 36 shifts by 4. rcr and rcl fill every vacated bit
// with the old C: 1 moved left by 4 with C set gives 0x1F. rev keeps the lowest 32 - S bits,
// mirrored: with S at 28, binary 1011 becomes 1101.
const Case shifts[] = {
    {"ror",    1,           1,           I, 0, 0, 0x80000000,  0, 1},
    {"ror",    0x12345678,  0,           I, 0, 0, 0x12345678,  0, 0},
    {"rol",    0x80000000,  1,           I, 0, 0, 1,           0, 1},
    {"rol",    0x12345678,  8,           I, 0, 0, 0x34567812,  0, 0},
    {"shr",    3,           1,           I, 0, 0, 1,           0, 1},
    {"shr",    0x80000000,  31,          I, 0, 0, 1,           0, 0},
    {"shl",    0x80000001,  1,           I, 0, 0, 2,           0, 1},
    {"shl",    1,           32 + 4,      I, 0, 0, 0x10,        0, 0},
    {"rcr",    2,           1,           I, 1, 0, 0x80000001,  0, 0},
    {"rcr",    0x10,        4,           I, 0, 0, 1,           0, 0},
    {"rcl",    1,           4,           I, 1, 0, 0x1F,        0, 0},
    {"rcl",    0x80000000,  1,           I, 0, 0, 0,           1, 1},
    {"sar",    0x80000000,  4,           I, 0, 0, 0xF8000000,  0, 0},
    {"sar",    0x40000001,  1,           I, 0, 0, 0x20000000,  0, 1},
    {"rev",    1,           0,           I, 0, 0, 0x80000000,  0, 1},
    {"rev",    0x0B,        28,          I, 0, 0, 0x0D,        0, 1},
    {"rev",    0x80000000,  1,           I, 0, 0, 0,           1, 0},
};

// min/max write S when the compare says so; Z tells whether S is zero.
const Case minMax[] = {
    {"min",    5,           10,          I, 0, 0, 10,          0, 1},
    {"min",    20,          10,          I, 0, 0, 20,          0, 0},
    {"min",    5,           0,           I, 0, 0, 5,           1, 0},
    {"max",    20,          10,          I, 0, 0, 10,          0, 0},
    {"max",    5,           10,          I, 0, 0, 5,           0, 1},
    {"mins",   0xFFFFFFFB,  3,           I, 0, 0, 3,           0, 1},
    {"mins",   7,           3,           I, 0, 0, 7,           0, 0},
    {"maxs",   0xFFFFFFFB,  3,           I, 0, 0, 0xFFFFFFFB,  0, 1},
    {"maxs",   7,           3,           I, 0, 0, 3,           0, 0},
};

// Each instruction replaces one nine-bit field of D with the low nine bits of S and keeps the
// rest: movs bits 0 to 8, movd 9 to 17, movi 23 to 31. So 0x1234 leaves only 0x34 in the movs row.
// C is set in the rows where D is below S, compared unsigned.
const Case moves[] = {
    {"movs",   0xFFFFFFFF,  0,           I, 0, 0, 0xFFFFFE00,  0, 0},
    {"movs",   0,           0x1234,      R, 0, 0, 0x34,        0, 1},
    {"movd",   0,           0x1FF,       I, 0, 0, 0x0003FE00,  0, 1},
    {"movd",   0xFFFFFFFF,  0,           I, 0, 0, 0xFFFC01FF,  0, 0},
    {"movi",   0,           0x1FF,       I, 0, 0, 0xFF800000,  0, 1},
    {"movi",   0x12345678,  0,           I, 0, 0, 0x00345678,  0, 0},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Arithmetic, Family, ::testing::ValuesIn(arithmetic));
// A row added to a table becomes a test without further change. Tests are numbered by row from 0,
// so Logic/Family.ResultZAndC/2 is the test instruction, and inserting a row renumbers those after
// it.
INSTANTIATE_TEST_SUITE_P(Logic, Family, ::testing::ValuesIn(logic));
INSTANTIATE_TEST_SUITE_P(Shifts, Family, ::testing::ValuesIn(shifts));
// In this table C tells whether D was below S. mins and maxs compare signed, so 0xFFFFFFFB counts
// as -5: against 3, mins gives 3 and maxs keeps -5, both with C set.
INSTANTIATE_TEST_SUITE_P(MinMax, Family, ::testing::ValuesIn(minMax));
INSTANTIATE_TEST_SUITE_P(Moves, Family, ::testing::ValuesIn(moves));

} // namespace
