// Hub reads and writes, locks, cogid, coginit/cognew and cogstop.

#include <gtest/gtest.h>

#include "tests/chip/ChipTestSupport.h"

using namespace chiptest;

namespace {

// Runs small programs on simulated cogs to check the hub instructions: memory access, locks, and
// the starting and stopping of cogs. A test builds instruction words with Op, hands them to
// RunProgram along with starting register values, then reads back cog registers, flags and hub
// memory. Since RunProgram expects every cog to have stopped, those reads see the final state. The
// numbers below serve both as operands inside the programs and as indexes into the loaded image,
// so program code has to stay below R0, register 40.
enum : uint32_t { R0 = 40, R1, R2, R3, R4, R5, R6, R7, ADDR = 60, VALUE = 61, SCRATCH = 62 };

// Runs `program` (followed by a self-stop) on cog `cog` until every cog stops.
Chip& RunProgram(Chip& chip, std::vector<uint32_t> program, int cog = 0,
                 std::vector<std::pair<uint32_t, uint32_t>> registers = {}) {
    // Unfilled cells stay zero, so a register that a test does not list starts at 0; the lock test
    // relies on this for R4.
    std::vector<uint32_t> code(64, 0);
    size_t at = 0;
    for (uint32_t word : program)
        code[at++] = word;
    // cogstop stops the cog named in its operand, so the program first asks for its own number.
    // This overwrites SCRATCH, which therefore cannot hold a result. Neither word carries WZ or
    // WC, so the flags of the program's last instruction survive for CogZ and CogC.
    code[at++] = Op("cogid", SCRATCH, 0);
    code[at++] = Op("cogstop", SCRATCH, 0);
    // Register values go in after the code and would overwrite it where they overlap. With the two
    // closing words, a program can have 38 words before it reaches R0.
    for (auto& [address, value] : registers)
        code[address] = value;
    chip.LoadCog(cog, code.data(), code.size());
    // The limit must leave room for a cog load, which alone takes over 8,192 clocks. A child cog
    // that never stops fails here too.
    EXPECT_EQ(chip.Run(100000), RunResult::AllCogsStopped);
    return chip;
}

TEST(HubOperations, ReadsAndWritesBytesWordsAndLongs) {
    Chip chip;
    const uint8_t bytes[8] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
    chip.WriteHub(0x100, bytes, 8);
    RunProgram(chip,
               {Op("rdbyte", R0, ADDR), Op("add", ADDR, 3, IMM), Op("rdbyte", R1, ADDR),
                Op("rdword", R2, ADDR),                             // $103 reads the word at $102
                Op("rdlong", R3, ADDR),                             // $103 reads the long at $100
                Op("add", ADDR, 4, IMM), Op("wrbyte", VALUE, ADDR), // $107
                Op("sub", ADDR, 1, IMM), Op("wrword", VALUE, ADDR), // $106 -> $106
                Op("sub", ADDR, 2, IMM), Op("wrlong", VALUE, ADDR), // $104 -> $104
                Op("rdlong", R4, ADDR, WZ), Op("mov", ADDR, 0x1F0, 0), // rdlong at PAR
                Op("rdlong", R5, ADDR, WZ)},
               0, {{ADDR, 0x100}, {VALUE, 0xAABBCCDD}});
    EXPECT_EQ(chip.CogRegister(0, R0), 0x11u);
    EXPECT_EQ(chip.CogRegister(0, R1), 0x44u);
    // Hub memory is low byte first: 0x33 at $102 and 0x44 at $103 make 0x4433.
    EXPECT_EQ(chip.CogRegister(0, R2), 0x4433u);
    EXPECT_EQ(chip.CogRegister(0, R3), 0x44332211u);
    EXPECT_EQ(chip.HubLong(0x104), 0xAABBCCDDu);
    EXPECT_EQ(chip.CogRegister(0, R4), 0xAABBCCDDu);
    EXPECT_EQ(chip.CogRegister(0, R5), 0u);
    // This is the Z of the last rdlong, which read zero; the rdlong before it read a non-zero
    // long.
    EXPECT_TRUE(chip.CogZ(0));
}

TEST(HubOperations, AWritesZTellsWhetherTheLocationHeldZero) {
    for (uint32_t before : {0u, 7u}) {
        Chip chip;
        const uint8_t bytes[4] = {static_cast<uint8_t>(before), 0, 0, 0};
        chip.WriteHub(0x100, bytes, 4);
        // The value written, 5, is not zero, so a set Z can only come from the old contents.
        RunProgram(chip, {Op("wrlong", VALUE, ADDR, WZ)}, 0, {{ADDR, 0x100}, {VALUE, 5}});
        EXPECT_EQ(chip.CogZ(0), before == 0) << before;
        EXPECT_EQ(chip.HubLong(0x100), 5u);
    }
}

TEST(HubOperations, TheRomHoldsTheTablesAndIgnoresWrites) {
    Chip chip;
    // VALUE plays two parts: it is the long aimed at the ROM, whose low word 0x1000 would show in
    // R1 if the write took effect, and then the address $11000, which wraps to $1000.
    RunProgram(chip,
               {Op("rdword", R0, ADDR), Op("wrlong", VALUE, ADDR), Op("rdword", R1, ADDR),
                Op("rdword", R2, VALUE)},
               0, {{ADDR, 0xE000 + 2 * 2048}, {VALUE, 0x11000}});
    EXPECT_EQ(chip.CogRegister(0, R0), 0xFFFFu); // sine of 90 degrees
    EXPECT_EQ(chip.CogRegister(0, R1), 0xFFFFu);
    EXPECT_EQ(chip.CogRegister(0, R2), chip.HubByte(0x1000) | chip.HubByte(0x1001) << 8)
        << "addresses wrap at 64 KB";
}

TEST(HubOperations, LocksAreTakenSetClearedAndReturned) {
    Chip chip;
    // Each muxc copies C into one bit of R4, because the next lock instruction overwrites C. The
    // three answers clear, set, set give binary 110.
    RunProgram(chip, {
                         Op("locknew", R0, 0, WC), // 0, C clear
                         Op("locknew", R1, 0, WC), // 1
                         Op("lockset", R1, 0, WC), // was clear
                         Op("muxc", R4, 1, IMM),   // R4 bit 0 = C
                         Op("lockset", R1, 0, WC), // was set
                         Op("muxc", R4, 2, IMM),   // R4 bit 1
                         Op("lockclr", R1, 0, WC), // was set
                         Op("muxc", R4, 4, IMM),   // R4 bit 2
                         Op("lockret", R0, 0),     // 0 free again
                         Op("locknew", R2, 0, WC), // 0 again
                     });
    EXPECT_EQ(chip.CogRegister(0, R0), 0u);
    EXPECT_EQ(chip.CogRegister(0, R1), 1u);
    EXPECT_EQ(chip.CogRegister(0, R2), 0u);
    EXPECT_EQ(chip.CogRegister(0, R4), 0b110u);
    EXPECT_TRUE(chip.LockAllocated(0));
    EXPECT_TRUE(chip.LockAllocated(1));
    EXPECT_FALSE(chip.LockAllocated(2));
    EXPECT_FALSE(chip.LockState(1));
}

TEST(HubOperations, NoFreeLockAnswersSevenWithCarry) {
    Chip chip;
    std::vector<uint32_t> program;
    for (int i = 0; i < 8; ++i)
        program.push_back(Op("locknew", R0 + i, 0, WC));
    // The ninth request goes to register 61, since the self-stop overwrites SCRATCH itself.
    program.push_back(Op("locknew", SCRATCH - 1, 0, WC));
    RunProgram(chip, program);
    EXPECT_EQ(chip.CogRegister(0, R7), 7u);
    EXPECT_EQ(chip.CogRegister(0, SCRATCH - 1), 7u);
    // 7 is also the number of the last real lock, so only the carry tells failure from success.
    EXPECT_TRUE(chip.CogC(0));
}

TEST(HubOperations, CogidAnswersTheCogsNumber) {
    for (int cog : {0, 3, 7}) {
        Chip chip;
        RunProgram(chip, {Op("cogid", R0, 0)}, cog);
        EXPECT_EQ(chip.CogRegister(cog, R0), static_cast<uint32_t>(cog));
    }
}

// Cog 0 starts a copy of a program from hub $0100 with PAR $0200 in the
// first free cog; the new cog writes its PAR and id into hub memory.
TEST(HubOperations, CognewLoadsTheCodeFromHubAndStartsItAfterTheLoad) {
    Chip chip;
    const uint32_t child[] = {
        Op("cogid", R0, 0),   Op("mov", R1, 0x1F0), Op("wrlong", R0, R1), Op("add", R1, 4, IMM),
        Op("mov", R2, 0x1F1), Op("wrlong", R2, R1), Op("cogstop", R0, 0),
    };
    chip.WriteHub(0x100, reinterpret_cast<const uint8_t*>(child), sizeof child);
    // The operand packs two long-aligned hub addresses without their two low bits: PAR from bit
    // 18, so $200 becomes 0x200 << 16, and the code address from bit 4, so $100 becomes 0x100 <<
    // 2. Bit 3, the 8, asks for any free cog. WR brings the chosen number back into VALUE.
    RunProgram(chip, {Op("mov", R3, 0x1F1), Op("coginit", VALUE, 0, WR | WC)}, 0,
               {{VALUE, 0x200u << 16 | 0x100u << 2 | 8u}});
    EXPECT_EQ(chip.CogRegister(0, VALUE), 1u) << "cognew answers the new cog's id";
    EXPECT_FALSE(chip.CogC(0));
    EXPECT_EQ(chip.HubLong(0x200), 1u);
    // 512 hub windows for the load, then the first instructions.
    const uint32_t started = chip.HubLong(0x204) - chip.CogRegister(0, R3);
    // 512 longs at 16 clocks each make 8,192; the extra 64 cover the wait for the window and the
    // instructions around the two CNT reads.
    EXPECT_GE(started, 8192u);
    EXPECT_LE(started, 8192u + 64);
    EXPECT_FALSE(chip.CogRunning(1));
}

// The new cog reads one long per hub window (16 clocks): 4,000 clocks after
// the cognew, long 0 has been read, long 400 not yet.
TEST(HubOperations, TheLoadReadsEachLongAtItsOwnWindow) {
    Chip chip;
    const uint32_t child[] = {Op("cogid", R0, 0), Op("cogstop", R0, 0)};
    chip.WriteHub(0x100, reinterpret_cast<const uint8_t*>(child), sizeof child);
    // At 16 clocks a long, about 250 longs are loaded after 4,000 clocks. The parent then
    // overwrites long 0 at $100 and long 400, 1,600 bytes further on, so only the second change
    // reaches the new cog.
    RunProgram(
        chip,
        {Op("coginit", VALUE, 0, WR), Op("mov", R2, 0x1F1), Op("add", R2, R3),
         Op("waitcnt", R2, 0, IMM), Op("wrlong", R1, ADDR), Op("add", ADDR, R4),
         Op("wrlong", R1, ADDR)},
        0, {{VALUE, 0x100u << 2 | 8u}, {ADDR, 0x100}, {R1, 0x12345678}, {R3, 4000}, {R4, 4 * 400}});
    chip.Run(10000);
    EXPECT_EQ(chip.CogRegister(1, 0), child[0]) << "long 0 read before the write";
    EXPECT_EQ(chip.CogRegister(1, 400), 0x12345678u) << "long 400 read after it";
    EXPECT_FALSE(chip.CogRunning(1));
}

TEST(HubOperations, CogstopStopsAnotherCogAndReleasesItsPins) {
    Chip chip;
    // Makes P0 an output through DIRA ($1F6), drives it high through OUTA ($1F4), then jumps to
    // itself at register 2 forever. Only a cogstop from outside ends it, so RunProgram's own check
    // also depends on that stop.
    const uint32_t driver[] = {Op("or", 0x1F6, 1, IMM), Op("or", 0x1F4, 1, IMM),
                               Op("jmp", 0, 2, IMM)};
    chip.LoadCog(2, driver, 3);
    chip.Run(100);
    EXPECT_EQ(chip.PinLevels() & 1, 1u);
    RunProgram(chip, {Op("cogstop", VALUE, 0)}, 0, {{VALUE, 2}});
    EXPECT_FALSE(chip.CogRunning(2));
    EXPECT_EQ(chip.PinLevels() & 1, 0u);
    EXPECT_TRUE(chip.AllCogsStopped());
}

} // namespace
