#include "isa/CogOperation.h"

namespace {
constexpr OpFamily HUB = OpFamily::Hub;
constexpr OpFamily RES = OpFamily::Reserved;
constexpr OpFamily ROT = OpFamily::Rotate;
constexpr OpFamily MNX = OpFamily::MinMax;
constexpr OpFamily MOV = OpFamily::Move;
constexpr OpFamily LOG = OpFamily::Logic;
constexpr OpFamily ADD = OpFamily::Adder;
constexpr OpTiming PL = OpTiming::Plain;
constexpr OpTiming HB = OpTiming::Hub;
constexpr OpTiming WC = OpTiming::WaitCnt;
constexpr OpTiming WE = OpTiming::WaitPeq;
constexpr OpTiming WN = OpTiming::WaitPne;
constexpr OpTiming WV = OpTiming::WaitVid;
constexpr AddMode A = AddMode::Add;
constexpr AddMode S = AddMode::Sub;
constexpr AddMode SN = AddMode::SubIfSNeg;
constexpr AddMode SP = AddMode::SubIfSPos;
constexpr AddMode SC = AddMode::SubIfC;
constexpr AddMode SNC = AddMode::SubIfNC;
constexpr AddMode SZ = AddMode::SubIfZ;
constexpr AddMode SNZ = AddMode::SubIfNZ;
constexpr CarryRule U = CarryRule::Unsigned;
constexpr CarryRule SG = CarryRule::Signed;
constexpr CarryRule OV = CarryRule::Overflow;
constexpr CarryRule MSB = CarryRule::SourceMsb;
constexpr CarryRule NB = CarryRule::NoBorrow;
constexpr JumpRule NJ = JumpRule::None;
constexpr JumpRule JA = JumpRule::Always;
constexpr JumpRule JD = JumpRule::Djnz;
constexpr JumpRule JN = JumpRule::Tjnz;
constexpr JumpRule JZ = JumpRule::Tjz;
constexpr bool Y = true;
constexpr bool N = false;
} // namespace

// Indexed by INSTR (bits 31..26). The min/max rows use the adder for their
// compare (D - S); the move rows' C is the borrow of that compare too.
// clang-format off
const CogOperation cogOperations[64] = {
    //  family timing add   0D allS cIn 1In carry zAnd wNB jump
    {HUB, HB, S,   N, N, N, N, U,   N, N, NJ}, // 000000 wrbyte / rdbyte
    {HUB, HB, S,   N, N, N, N, U,   N, N, NJ}, // 000001 wrword / rdword
    {HUB, HB, S,   N, N, N, N, U,   N, N, NJ}, // 000010 wrlong / rdlong
    {HUB, HB, S,   N, N, N, N, U,   N, N, NJ}, // 000011 hubop
    {RES, PL, S,   N, N, N, N, U,   N, N, NJ}, // 000100 (unassigned)
    {RES, PL, S,   N, N, N, N, U,   N, N, NJ}, // 000101
    {RES, PL, S,   N, N, N, N, U,   N, N, NJ}, // 000110
    {RES, PL, S,   N, N, N, N, U,   N, N, NJ}, // 000111
    {ROT, PL, S,   N, N, N, N, U,   N, N, NJ}, // 001000 ror
    {ROT, PL, S,   N, N, N, N, U,   N, N, NJ}, // 001001 rol
    {ROT, PL, S,   N, N, N, N, U,   N, N, NJ}, // 001010 shr
    {ROT, PL, S,   N, N, N, N, U,   N, N, NJ}, // 001011 shl
    {ROT, PL, S,   N, N, N, N, U,   N, N, NJ}, // 001100 rcr
    {ROT, PL, S,   N, N, N, N, U,   N, N, NJ}, // 001101 rcl
    {ROT, PL, S,   N, N, N, N, U,   N, N, NJ}, // 001110 sar
    {ROT, PL, S,   N, N, N, N, U,   N, N, NJ}, // 001111 rev
    {MNX, PL, S,   N, N, N, N, SG,  N, N, NJ}, // 010000 mins
    {MNX, PL, S,   N, N, N, N, SG,  N, N, NJ}, // 010001 maxs
    {MNX, PL, S,   N, N, N, N, U,   N, N, NJ}, // 010010 min
    {MNX, PL, S,   N, N, N, N, U,   N, N, NJ}, // 010011 max
    {MOV, PL, S,   N, N, N, N, U,   N, N, NJ}, // 010100 movs
    {MOV, PL, S,   N, N, N, N, U,   N, N, NJ}, // 010101 movd
    {MOV, PL, S,   N, N, N, N, U,   N, N, NJ}, // 010110 movi
    {MOV, PL, S,   N, N, N, N, U,   N, N, JA}, // 010111 jmpret / jmp / call / ret
    {LOG, PL, S,   N, N, N, N, U,   N, N, NJ}, // 011000 and / test
    {LOG, PL, S,   N, N, N, N, U,   N, N, NJ}, // 011001 andn
    {LOG, PL, S,   N, N, N, N, U,   N, N, NJ}, // 011010 or
    {LOG, PL, S,   N, N, N, N, U,   N, N, NJ}, // 011011 xor
    {LOG, PL, S,   N, N, N, N, U,   N, N, NJ}, // 011100 muxc
    {LOG, PL, S,   N, N, N, N, U,   N, N, NJ}, // 011101 muxnc
    {LOG, PL, S,   N, N, N, N, U,   N, N, NJ}, // 011110 muxz
    {LOG, PL, S,   N, N, N, N, U,   N, N, NJ}, // 011111 muxnz
    {ADD, PL, A,   N, N, N, N, U,   N, N, NJ}, // 100000 add
    {ADD, PL, S,   N, N, N, N, U,   N, N, NJ}, // 100001 sub / cmp
    {ADD, PL, SN,  N, N, N, N, U,   N, N, NJ}, // 100010 addabs
    {ADD, PL, SP,  N, N, N, N, U,   N, N, NJ}, // 100011 subabs
    {ADD, PL, SC,  N, N, N, N, OV,  N, N, NJ}, // 100100 sumc
    {ADD, PL, SNC, N, N, N, N, OV,  N, N, NJ}, // 100101 sumnc
    {ADD, PL, SZ,  N, N, N, N, OV,  N, N, NJ}, // 100110 sumz
    {ADD, PL, SNZ, N, N, N, N, OV,  N, N, NJ}, // 100111 sumnz
    {ADD, PL, A,   Y, N, N, N, MSB, N, N, NJ}, // 101000 mov
    {ADD, PL, S,   Y, N, N, N, MSB, N, N, NJ}, // 101001 neg
    {ADD, PL, SN,  Y, N, N, N, MSB, N, N, NJ}, // 101010 abs
    {ADD, PL, SP,  Y, N, N, N, MSB, N, N, NJ}, // 101011 absneg
    {ADD, PL, SC,  Y, N, N, N, MSB, N, N, NJ}, // 101100 negc
    {ADD, PL, SNC, Y, N, N, N, MSB, N, N, NJ}, // 101101 negnc
    {ADD, PL, SZ,  Y, N, N, N, MSB, N, N, NJ}, // 101110 negz
    {ADD, PL, SNZ, Y, N, N, N, MSB, N, N, NJ}, // 101111 negnz
    {ADD, PL, S,   N, N, N, N, SG,  N, N, NJ}, // 110000 cmps
    {ADD, PL, S,   N, N, Y, N, SG,  Y, N, NJ}, // 110001 cmpsx
    {ADD, PL, A,   N, N, Y, N, U,   Y, N, NJ}, // 110010 addx
    {ADD, PL, S,   N, N, Y, N, U,   Y, N, NJ}, // 110011 subx / cmpx
    {ADD, PL, A,   N, N, N, N, OV,  N, N, NJ}, // 110100 adds
    {ADD, PL, S,   N, N, N, N, OV,  N, N, NJ}, // 110101 subs
    {ADD, PL, A,   N, N, Y, N, OV,  Y, N, NJ}, // 110110 addsx
    {ADD, PL, S,   N, N, Y, N, OV,  Y, N, NJ}, // 110111 subsx
    {ADD, PL, S,   N, N, N, N, NB,  N, Y, NJ}, // 111000 cmpsub
    {ADD, PL, S,   N, Y, N, Y, U,   N, N, JD}, // 111001 djnz
    {ADD, PL, S,   N, Y, N, N, U,   N, N, JN}, // 111010 tjnz
    {ADD, PL, S,   N, Y, N, N, U,   N, N, JZ}, // 111011 tjz
    {ADD, WE, A,   N, N, N, N, U,   N, N, NJ}, // 111100 waitpeq
    {ADD, WN, A,   N, N, N, Y, U,   N, N, NJ}, // 111101 waitpne (wr: D + S + 1)
    {ADD, WC, A,   N, N, N, N, U,   N, N, NJ}, // 111110 waitcnt
    {ADD, WV, A,   N, N, N, N, U,   N, N, NJ}, // 111111 waitvid
};
// clang-format on
