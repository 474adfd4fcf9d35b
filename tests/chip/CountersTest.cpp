// The counters on pins: NCO and DUTY outputs, the edge and level detectors
// counting host input, feedback, LOGIC modes, PLL counting.

#include <gtest/gtest.h>

#include "tests/chip/ChipTestSupport.h"

using namespace chiptest;

namespace {

// Sets up counter A of a cog and measures what it does to pins or to PHSA. StartCounter loads a
// small cog program around a Ctr value, but nothing happens until the chip is run; the program
// then spends its first 12 clocks writing FRQA, CTRA and DIRA. Outputs are measured through pin
// listeners or PinLevels, detectors by the gain of PHSA between two clocks.
enum : uint32_t { DIRA = 0x1F6, CTRA = 0x1F8, FRQA = 0x1FA, PHSA = 0x1FC };
// Registers for the operands, clear of the four instructions and inside the 32 longs loaded.
enum : uint32_t { CTR_VALUE = 20, FRQ_VALUE = 21, DIR_VALUE = 22 };

// The fields aren't masked, so a divider above 7 would spill into the mode. Ctr(0b00101, 7, 8)
// gives $14000000 | $1000 | 7 = $14001007.
uint32_t Ctr(uint32_t mode, uint32_t pinA, uint32_t pinB = 0, uint32_t divider = 0) {
    return mode << 26 | divider << 23 | pinB << 9 | pinA;
}

// Cog 0 sets CTRA, FRQA and DIRA, then spins.
void StartCounter(Chip& chip, uint32_t ctr, uint32_t frq, uint32_t dir) {
    std::vector<uint32_t> code(32, 0);
    // The values come from registers because an immediate has just 9 bits. A mov takes 4 clocks:
    // FRQA is in place before the mode starts at clock 8, and the pin is enabled at 12.
    code[0] = Op("mov", FRQA, FRQ_VALUE);
    code[1] = Op("mov", CTRA, CTR_VALUE);
    code[2] = Op("mov", DIRA, DIR_VALUE);
    // The cog has to keep running, since its counter stops with it.
    code[3] = Op("jmp", 0, 3, IMM);
    code[CTR_VALUE] = ctr;
    code[FRQ_VALUE] = frq;
    code[DIR_VALUE] = dir;
    chip.LoadCog(0, code.data(), code.size());
}

// Lists rising and falling edges alike, so a full period adds two entries. `until` is an absolute
// clock, not a length.
std::vector<uint64_t> Edges(Chip& chip, int pin, uint64_t until) {
    std::vector<uint64_t> edges;
    chip.AddPinListener([&, pin](Chip&, const PinEvent& e) {
        if (e.Changed(pin))
            edges.push_back(e.clock);
    });
    chip.RunUntil(until);
    return edges;
}

TEST(Counters, NcoTogglesItsPinAtFrqOver2To32OfTheClock) {
    Chip chip;
    StartCounter(chip, Ctr(0b00100, 7), 0x10000000, 1u << 7); // clock / 16
    const auto edges = Edges(chip, 7, 20000);
    ASSERT_GT(edges.size(), 100u);
    // Bit 31 of PHSA flips every 2^31 / 2^28 = 8 clocks. The first interval is left out, as DIRA
    // may enable the pin partway through a half period.
    for (size_t i = 2; i < edges.size(); ++i)
        EXPECT_EQ(edges[i] - edges[i - 1], 8u) << i;
}

TEST(Counters, NcoDifferentialDrivesBInverse) {
    Chip chip;
    StartCounter(chip, Ctr(0b00101, 7, 8), 0x20000000, 3u << 7);
    chip.Run(1000);
    // The pins swap every 2^31 / 2^29 = 4 clocks, so 20 single steps see both polarities.
    for (int i = 0; i < 20; ++i) {
        chip.Run(1);
        const uint32_t pins = chip.PinLevels();
        EXPECT_NE((pins >> 7) & 1, (pins >> 8) & 1);
    }
}

TEST(Counters, DutyIsHighForFrqOver2To32OfTheClocks) {
    Chip chip;
    StartCounter(chip, Ctr(0b00110, 2), 0x40000000, 1u << 2); // a quarter
    uint64_t high = 0;
    uint64_t last = 0;
    bool level = false;
    chip.AddPinListener([&](Chip&, const PinEvent& e) {
        // Closes the interval since the previous event with the old level, so it must come before
        // the two updates.
        if (level)
            high += e.clock - last;
        last = e.clock;
        level = e.Level(2);
    });
    // DIRA takes effect at clock 12, which leaves 4,000 clocks, a quarter of them high. An
    // interval still open at the end isn't added; the tolerance covers it.
    chip.RunUntil(4012);
    EXPECT_NEAR(static_cast<double>(high), 1000.0, 4.0);
}

struct DetectorCase {
    const char* name;
    uint32_t mode;
    uint32_t expected; // PHSA after the input pattern
};

// Input on P3: high for 100 clocks, low for 50, high for 30, low for the rest.
class Detectors : public ::testing::TestWithParam<DetectorCase> {};

TEST_P(Detectors, CountTheHostsInput) {
    const DetectorCase& c = GetParam();
    Chip chip;
    chip.SetPinDrive(4, PinDrive::High); // B for the LOGIC modes
    StartCounter(chip, Ctr(c.mode, 3, 4), 1, 0);
    chip.RunUntil(1000); // settled, counting from here
    // Reads the counter's running value, not the shadow register. Taking the difference below
    // drops whatever was counted before the pattern.
    const uint32_t before = chip.CogSourceRegister(0, PHSA);
    chip.SetPinDrive(3, PinDrive::High);
    chip.RunUntil(1100);
    chip.SetPinDrive(3, PinDrive::Low);
    chip.RunUntil(1150);
    chip.SetPinDrive(3, PinDrive::High);
    chip.RunUntil(1180);
    chip.SetPinDrive(3, PinDrive::Low);
    chip.RunUntil(1300);
    EXPECT_EQ(chip.CogSourceRegister(0, PHSA) - before, c.expected) << c.name;
}

// FRQA is 1, so the gain is the number of matching clocks or edges. In the 300 clocks A is high
// for 100 + 30 = 130 and low for 50 + 120 = 170, with two edges each way. B stays high, so A&B and
// !A&B give the same figures as POS and NEG.
INSTANTIATE_TEST_SUITE_P(Modes, Detectors,
                         ::testing::Values(DetectorCase{"POS", 0b01000, 130},
                                           DetectorCase{"NEG", 0b01100, 170},
                                           DetectorCase{"POSEDGE", 0b01010, 2},
                                           DetectorCase{"NEGEDGE", 0b01110, 2},
                                           DetectorCase{"LOGIC A&B", 0b11000, 130},
                                           DetectorCase{"LOGIC !A&B", 0b10100, 170},
                                           DetectorCase{"LOGIC never", 0b10000, 0},
                                           DetectorCase{"LOGIC always", 0b11111, 300}),
                         [](const auto& info) {
                             // Test names take letters, digits and underscores: "LOGIC !A&B"
                             // becomes LOGIC__A_B, still distinct from LOGIC_A_B.
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

TEST(Counters, FeedbackDrivesBWithTheInverseOfA) {
    Chip chip;
    StartCounter(chip, Ctr(0b01001, 3, 9), 1, 1u << 9); // POS with feedback
    const auto edges = Edges(chip, 9, 100);
    // Nothing drives P3 yet and it reads low, so B is high.
    EXPECT_EQ(chip.PinLevels() >> 9 & 1, 1u);
    chip.SetPinDrive(3, PinDrive::High);
    chip.RunUntil(200);
    EXPECT_EQ(chip.PinLevels() >> 9 & 1, 0u);
}

TEST(Counters, PllModeCountsLikeNcoAndDrivesAPin) {
    Chip chip;
    // NCO rate clock / 256, PLL x16 / 2^(7-7): clock / 16.
    StartCounter(chip, Ctr(0b00010, 5, 0, 7), 0x01000000, 1u << 5);
    const auto edges = Edges(chip, 5, 10012);
    // A period of 16 clocks has two edges, so the 10,000 clocks after DIRA is set give about
    // 1,250.
    EXPECT_NEAR(static_cast<double>(edges.size()), 10000.0 / 8, 4.0);
    // PHSA gained FRQA on every clock since CTRA was set (at clock 8).
    EXPECT_EQ(chip.CogSourceRegister(0, PHSA), static_cast<uint32_t>((10012 - 8) * 0x01000000u));
}

TEST(Counters, StoppingTheCogStopsItsCounterOutput) {
    Chip chip;
    StartCounter(chip, Ctr(0b00100, 7), 0x10000000, 1u << 7);
    chip.Run(100);
    // Register 10 holds 0, so the first cogstop ends cog 0. Cog 1 then reads its own number into
    // register 11 and stops itself; otherwise the run couldn't end with all cogs stopped.
    const uint32_t stop[] = {
        Op("cogstop", 10, 0), Op("cogid", 11, 0), Op("cogstop", 11, 0), 0, 0, 0, 0, 0, 0, 0, 0, 0};
    chip.LoadCog(1, stop, 12);
    EXPECT_EQ(chip.Run(1000), RunResult::AllCogsStopped);
    EXPECT_EQ(chip.PinDirections(), 0u);
}

} // namespace
