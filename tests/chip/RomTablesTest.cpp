// The ROM's log, antilog and sine tables as the hub serves them. The values
// below come from the tables' definitions; they were compared by hand with
// the published ROM (every entry shown here, plus the first and last long of
// each table, agrees).

#include <gtest/gtest.h>

#include <cmath>

#include "chip/Chip.h"
#include "chip/RomTables.h"

namespace {

struct Entry {
    uint32_t address;
    uint16_t value;
};

uint16_t Word(const Chip& chip, uint32_t address) {
    return static_cast<uint16_t>(chip.HubByte(address) | chip.HubByte(address + 1) << 8);
}

TEST(RomTables, SampleEntriesHoldTheDefinitionsRoundedToNearest) {
    const Entry entries[] = {
        {0xC000, 0x0000}, {0xC002, 0x002E}, {0xC004, 0x005C}, {0xC006, 0x008A},
        {0xC800, 0x95C0}, {0xC802, 0x95DF}, {0xCFFC, 0xFFD2}, {0xCFFE, 0xFFE9}, // log
        {0xD000, 0x0000}, {0xD002, 0x0016}, {0xD004, 0x002C}, {0xD006, 0x0043},
        {0xDA40, 0x8F1B}, {0xDA42, 0x8F3D}, {0xDA44, 0x8F60}, {0xDA46, 0x8F83}, // antilog
        {0xE000, 0x0000}, {0xE002, 0x0032}, {0xE004, 0x0065}, {0xE006, 0x0097},
        {0xE400, 0x61F7}, {0xE800, 0xB504}, {0xE802, 0xB528}, {0xF000, 0xFFFF}, // sine
    };
    Chip chip;
    for (const Entry& e : entries)
        EXPECT_EQ(Word(chip, e.address), e.value) << std::hex << e.address;
}

TEST(RomTables, TablesRiseSteadilyToTheirEnds) {
    Chip chip;
    for (uint32_t base : {RomTables::LOG_TABLE, RomTables::ANTILOG_TABLE, RomTables::SINE_TABLE}) {
        const uint32_t entries = base == RomTables::SINE_TABLE ? 2049 : 2048;
        for (uint32_t n = 1; n < entries; ++n)
            ASSERT_GE(Word(chip, base + 2 * n), Word(chip, base + 2 * n - 2))
                << std::hex << base << " " << std::dec << n;
    }
    // log2(1 + x) and 2^x - 1 meet at their ends; the sine reaches 65535.
    EXPECT_NEAR(Word(chip, 0xCFFE) / 65536.0, std::log2(1 + 2047 / 2048.0), 1e-5);
    EXPECT_NEAR(Word(chip, 0xDFFE) / 65536.0, std::exp2(2047 / 2048.0) - 1, 1e-5);
    EXPECT_EQ(Word(chip, 0xF002), 0u) << "the table ends at $F001";
}

TEST(RomTables, ALoadedRomReplacesTheComputedOne) {
    Chip chip;
    std::vector<uint8_t> rom(0x8000, 0xA5);
    std::string error;
    EXPECT_FALSE(chip.LoadRom(rom.data(), 100, error));
    EXPECT_EQ(error, "a ROM image has 32768 bytes, this one 100");
    ASSERT_TRUE(chip.LoadRom(rom.data(), rom.size(), error));
    EXPECT_EQ(chip.HubByte(0xE002), 0xA5);
    EXPECT_TRUE(chip.HasLoadedRom());
    chip.Reset();
    EXPECT_EQ(chip.HubByte(0xE002), 0xA5) << "a reset keeps the ROM";
}

} // namespace
