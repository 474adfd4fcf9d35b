// The bundled examples, assembled by the build's cogforge, booted and
// watched on their pins.

#include <gtest/gtest.h>

#include "tests/chip/ChipTestSupport.h"

using namespace chiptest;

namespace {

struct Change {
    uint64_t clock;
    uint32_t levels;
};

class Examples : public ::testing::Test {
protected:
    void SetUp() override {
        if (!Assembler::Available())
            GTEST_SKIP() << "cogforge is not built";
    }
    // Boots examples/`name` and records every pin change until `clock`.
    std::vector<Change> Run(const char* name, uint64_t clock) {
        const std::vector<uint8_t> image =
            assembler.AssembleFile(std::string(TEST_SOURCE_DIR) + "/../../examples/" + name);
        EXPECT_FALSE(image.empty()) << name;
        std::string error;
        EXPECT_TRUE(chip.Boot(image.data(), image.size(), error)) << error;
        std::vector<Change> changes;
        chip.AddPinListener([&](Chip&, const PinEvent& e) {
            if (e.levels != e.previous)
                changes.push_back({e.clock, e.levels});
        });
        EXPECT_EQ(chip.RunUntil(clock), RunResult::ClockReached);
        return changes;
    }
    Assembler assembler;
    Chip chip;
};

// blink: P16 toggles every half second at 80 MHz (5 MHz crystal x 16).
TEST_F(Examples, BlinkTogglesP16EveryHalfSecond) {
    const auto changes = Run("blink.asm", 160000000);
    std::vector<uint64_t> toggles;
    for (const Change& c : changes)
        toggles.push_back(c.clock);
    ASSERT_GE(toggles.size(), 3u);
    EXPECT_EQ(toggles[1] - toggles[0], 40000000u);
    EXPECT_EQ(toggles[2] - toggles[1], 40000000u);
    EXPECT_EQ(chip.ClockFrequency(), 80000000u);
    for (size_t i = 0; i < changes.size(); ++i)
        EXPECT_EQ(changes[i].levels, i % 2 ? 0u : 1u << 16) << "only P16 moves";
    // The first toggle follows the boot: 20 ms of crystal start-up at 12 MHz
    // RCFAST, the interpreter and the cog loads, then half a second.
    EXPECT_GT(toggles[0], 400000u + 40000000u);
    EXPECT_LT(toggles[0], 400000u + 40000000u + 30000u);
}

// chaser: one LED at a time walks P16..P23 and back, 120 ms a step.
TEST_F(Examples, ChaserWalksTheLedsAndBack) {
    const auto changes = Run("chaser.asm", 30000000 + 16 * 9600000ull);
    std::vector<uint32_t> steps;
    std::vector<uint64_t> clocks;
    for (const Change& c : changes) {
        steps.push_back(c.levels);
        clocks.push_back(c.clock);
    }
    ASSERT_GE(steps.size(), 15u);
    const uint32_t expected[15] = {16, 17, 18, 19, 20, 21, 22, 23, 22, 21, 20, 19, 18, 17, 16};
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(steps[i], 1u << expected[i]) << "step " << i;
    for (int i = 2; i < 15; ++i)
        EXPECT_NEAR(static_cast<double>(clocks[i] - clocks[i - 1]), 9600000.0, 64.0) << i;
}

// serial_tx: "Hello, Propeller!" and CR LF at 115200 baud on P30.
TEST_F(Examples, SerialTxSendsItsTextAt115200Baud) {
    const auto changes = Run("serial_tx.asm", 40000000);
    auto level = [&](uint64_t clock) {
        bool high = false;
        for (const Change& c : changes) {
            if (c.clock > clock)
                break;
            high = (c.levels >> 30) & 1;
        }
        return high;
    };
    const double bit = 80000000.0 / 115200;
    std::string text;
    for (size_t i = 1; i < changes.size() && text.size() < 19; ++i) {
        const bool was = (changes[i - 1].levels >> 30) & 1;
        const bool now = (changes[i].levels >> 30) & 1;
        if (!(was && !now))
            continue;
        const uint64_t start = changes[i].clock;
        int value = 0;
        for (int b = 0; b < 8; ++b)
            value |= level(start + static_cast<uint64_t>(bit * (1.5 + b))) << b;
        EXPECT_TRUE(level(start + static_cast<uint64_t>(bit * 9.5))) << "stop bit";
        text += static_cast<char>(value);
        while (i + 1 < changes.size() && changes[i + 1].clock < start + bit * 9.5)
            ++i;
    }
    EXPECT_EQ(text, "Hello, Propeller!\r\n");
}

} // namespace
