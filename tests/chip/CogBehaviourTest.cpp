// The pipeline (self-modifying code), jmpret, the special registers and
// their shadows, pins combined across cogs, listeners, the clock.

#include <gtest/gtest.h>

#include "tests/chip/ChipTestSupport.h"

using namespace chiptest;

namespace {

enum : uint32_t { PAR = 0x1F0, CNT, INA, OUTA = 0x1F4, DIRA = 0x1F6, PHSA = 0x1FC };
enum : uint32_t { R0 = 40, R1, R2, R3, K = 50, RET = 60 };

TEST(Pipeline, ModifyingTheNextInstructionIsTooLateTheOneAfterSeesIt) {
    const uint32_t code[] = {
        Op("movs", 1, 7, IMM), // 0: patches 1, already fetched
        Op("mov", R0, 1, IMM), // 1: runs as fetched
        Op("movs", 4, 9, IMM), // 2: patches 4
        Op("nop", 0, 0),       // 3
        Op("mov", R1, 2, IMM), // 4: runs patched
    };
    Chip chip;
    chip.LoadCog(0, code, 5);
    chip.Run(20);
    EXPECT_EQ(chip.CogRegister(0, R0), 1u);
    EXPECT_EQ(chip.CogRegister(0, R1), 9u);
    EXPECT_EQ(chip.CogRegister(0, 1), Op("mov", R0, 7, IMM));
}

TEST(Pipeline, JmpretStoresTheReturnAddressAndRetComesBack) {
    std::vector<uint32_t> code(64, 0);
    code[0] = Op("jmpret", RET, 10, IMM); // call
    code[1] = Op("mov", R1, 1, IMM);
    code[2] = Op("jmp", 0, 2, IMM);
    code[10] = Op("mov", R0, 5, IMM);
    code[11] = Op("jmp", 0, RET); // ret: through the return register
    code[RET] = Op("jmp", 0, 0, IMM);
    Chip chip;
    chip.LoadCog(0, code.data(), code.size());
    chip.Run(40);
    EXPECT_EQ(chip.CogRegister(0, RET), Op("jmp", 0, 1, IMM));
    EXPECT_EQ(chip.CogRegister(0, R0), 5u);
    EXPECT_EQ(chip.CogRegister(0, R1), 1u);
}

TEST(Pipeline, ConditionsFollowZAndC) {
    // C=1, Z=0; each conditional mov sets one bit of R0 when it runs.
    std::vector<uint32_t> code(128, 0);
    code[0] = Op("shr", K, 1, IMM | WC | WZ); // K = 1: C set, result 0 -> Z set
    code[1] = Op("add", K, 1, IMM | WZ);      // Z clear
    const uint32_t conditions[] = {0x0, 0x1, 0x2, 0x3, 0x4, 0x5, 0x6, 0x7,
                                   0x8, 0x9, 0xA, 0xB, 0xC, 0xD, 0xE, 0xF};
    for (uint32_t i = 0; i < 16; ++i)
        code[2 + i] = Op("or", R0, 100 + i, 0, conditions[i]);
    for (uint32_t i = 0; i < 16; ++i)
        code[100 + i] = 1u << i;
    code[K] = 1;
    Chip chip;
    chip.LoadCog(0, code.data(), code.size());
    chip.Run(4 * 18);
    // Condition bit {C,Z} = {1,0} = bit 2 of each condition code.
    uint32_t expected = 0;
    for (uint32_t i = 0; i < 16; ++i)
        if ((conditions[i] >> 2) & 1)
            expected |= 1u << i;
    EXPECT_EQ(chip.CogRegister(0, R0), expected);
}

TEST(SpecialRegisters, SourceReadsTheLiveRegisterDestinationTheShadow) {
    std::vector<uint32_t> code(64, 0);
    code[0] = Op("mov", INA, 5, IMM);   // the shadow only
    code[1] = Op("mov", R0, INA);       // live pins
    code[2] = Op("mov", R1, 0, IMM);    //
    code[3] = Op("add", R1, INA);       // live as source too
    code[4] = Op("mov", 0x1FA, 1, IMM); // frqa 1
    code[5] = Op("mov", 0x1F8, K);      // ctra: POS detector on P3
    code[6] = Op("nop", 0, 0);
    code[7] = Op("mov", R2, PHSA);    // live PHSA
    code[8] = Op("or", PHSA, 0, IMM); // D reads the shadow (0) and writes it back
    code[9] = Op("mov", R3, PHSA);
    code[10] = Op("jmp", 0, 10, IMM);
    code[K] = 0x08u << 26 | 3;
    Chip chip;
    chip.SetPinDrive(3, PinDrive::High);
    chip.LoadCog(0, code.data(), code.size());
    chip.Run(60);
    EXPECT_EQ(chip.CogRegister(0, INA), 5u);
    EXPECT_EQ(chip.CogRegister(0, R0), 1u << 3);
    EXPECT_EQ(chip.CogRegister(0, R1), 1u << 3);
    // CTRA set at clock 24, the input latched a clock later, counting from
    // 26 to the read at 30.
    EXPECT_EQ(chip.CogRegister(0, R2), 5u);
    EXPECT_LE(chip.CogRegister(0, R3), 4u) << "PHSA restarted from the shadow's 0";
}

TEST(SpecialRegisters, ParAndCntReadLive) {
    std::vector<uint32_t> code(64, 0);
    code[0] = Op("mov", PAR, 0, IMM);
    code[1] = Op("mov", R0, PAR);
    code[2] = Op("mov", R1, CNT);
    Chip chip;
    chip.LoadCog(0, code.data(), code.size(), 0x1234);
    chip.Run(12);
    EXPECT_EQ(chip.CogRegister(0, R0), 0x1234u & 0xFFFC);
    EXPECT_EQ(chip.CogRegister(0, R1), 10u);
}

TEST(Pins, OutputsOfAllCogsAreOredWhereTheirDirectionsAreSet) {
    Chip chip;
    const uint32_t high[] = {Op("mov", OUTA, 3, IMM), Op("mov", DIRA, 1, IMM),
                             Op("jmp", 0, 2, IMM)};
    const uint32_t low[] = {Op("mov", OUTA, 0, IMM), Op("mov", DIRA, 3, IMM), Op("jmp", 0, 2, IMM)};
    chip.SetPinDrive(1, PinDrive::PullUp);
    chip.SetPinDrive(2, PinDrive::PullUp);
    chip.LoadCog(0, high, 3);
    chip.LoadCog(5, low, 3);
    chip.Run(20);
    // P0: cog 0 high wins over cog 5 low; P1: cog 5 drives low (cog 0's OUTA
    // bit without DIRA doesn't count), beating the pull-up; P2: the pull-up.
    EXPECT_EQ(chip.PinLevels() & 7, 0b101u);
    EXPECT_EQ(chip.PinDirections(), 3u);
    EXPECT_EQ(chip.PinOutputs(), 1u);
}

// INA is latched on an instruction's third clock: cog 0's output, visible
// from clock 8, reaches an instruction of cog 1 starting at 6 or later.
TEST(Pins, InaSeesAnotherCogsOutputFromTheClockItChanges) {
    const uint32_t raiser[] = {Op("mov", DIRA, 1, IMM), Op("mov", OUTA, 1, IMM),
                               Op("jmp", 0, 2, IMM)};
    const uint32_t reader[] = {Op("mov", R0, INA), Op("jmp", 0, 1, IMM)};
    for (uint64_t start : {3u, 4u, 5u, 6u, 7u}) {
        Chip chip;
        chip.LoadCog(0, raiser, 3);
        chip.RunUntil(start);
        chip.LoadCog(1, reader, 2);
        chip.Run(20);
        EXPECT_EQ(chip.CogRegister(1, R0), start >= 6 ? 1u : 0u) << start;
    }
}

TEST(Pins, ListenerSeesChangesInOrderAndCanAnswerOnTheSameClock) {
    // Cog 0 raises P0 at clock 4; the host answers on P1, which cog 1 waits for.
    std::vector<uint32_t> waiter(64, 0);
    waiter[0] = Op("waitpeq", K, K);
    waiter[1] = Op("mov", R0, CNT);
    waiter[K] = 2;
    const uint32_t raiser[] = {Op("mov", DIRA, 1, IMM), Op("mov", OUTA, 1, IMM),
                               Op("jmp", 0, 2, IMM)};
    Chip chip;
    std::vector<std::pair<uint64_t, uint32_t>> seen;
    chip.AddPinListener([&](Chip& c, const PinEvent& e) {
        seen.push_back({e.clock, e.levels});
        if (e.Changed(0) && e.Level(0))
            c.SetPinDrive(1, PinDrive::High);
    });
    chip.LoadCog(1, waiter.data(), waiter.size());
    chip.LoadCog(0, raiser, 3);
    chip.Run(40);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], (std::pair<uint64_t, uint32_t>{4, 0})); // DIRA set, OUTA low
    EXPECT_EQ(seen[1], (std::pair<uint64_t, uint32_t>{8, 1}));
    EXPECT_EQ(seen[2], (std::pair<uint64_t, uint32_t>{8, 3}));
    EXPECT_EQ(chip.CogRegister(1, R0), 8u + 3 + 2);
}

TEST(Pins, RequestStopFromAListenerEndsTheRun) {
    const uint32_t raiser[] = {Op("mov", DIRA, 1, IMM), Op("xor", OUTA, 1, IMM),
                               Op("jmp", 0, 1, IMM)};
    Chip chip;
    int changes = 0;
    chip.AddPinListener([&](Chip& c, const PinEvent& e) {
        if (e.Changed(0) && ++changes == 3)
            c.RequestStop();
    });
    chip.LoadCog(0, raiser, 3);
    EXPECT_EQ(chip.Run(1000), RunResult::StopRequested);
    EXPECT_EQ(chip.Clock(), 8u + 8 + 8);
}

TEST(Clock, ClksetChangesTheFrequencyAndTheSimulatedTime) {
    std::vector<uint32_t> code(64, 0);
    code[0] = Op("clkset", K, 0); // xtal1 + pll16x: 80 MHz from 5 MHz
    code[1] = Op("jmp", 0, 1, IMM);
    code[K] = 0x6F;
    Chip chip;
    chip.LoadCog(0, code.data(), code.size());
    chip.Run(12000000); // the clkset's hub window comes within 16 clocks
    EXPECT_EQ(chip.ClockFrequency(), 80000000u);
    EXPECT_EQ(chip.ClockMode(), 0x6F);
    const double before = chip.Seconds();
    chip.Run(80000000);
    EXPECT_NEAR(chip.Seconds() - before, 1.0, 1e-9);
    EXPECT_NEAR(before, 12000000.0 / 80000000.0, 16.0 / 12000000.0);
    EXPECT_EQ(chip.ClockAt(0.5), chip.Clock() + 40000000u);
}

TEST(Clock, RcslowAndXinput) {
    for (auto [mode, hz] : {std::pair<uint32_t, uint32_t>{0x01, 20000},
                            {0x22, 5000000},
                            {0x6C, 10000000},
                            {0x00, 12000000}}) {
        std::vector<uint32_t> code(64, 0);
        code[0] = Op("clkset", K, 0);
        code[K] = mode;
        Chip chip;
        chip.LoadCog(0, code.data(), code.size());
        chip.Run(100);
        EXPECT_EQ(chip.ClockFrequency(), hz) << mode;
    }
}

} // namespace
