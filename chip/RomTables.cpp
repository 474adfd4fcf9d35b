#include "chip/RomTables.h"

#include <cmath>
#include <cstring>

namespace RomTables {

uint16_t LogEntry(uint32_t n) {
    return static_cast<uint16_t>(std::lround(std::log2(1.0 + n / 2048.0) * 65536.0));
}

uint16_t AntilogEntry(uint32_t n) {
    return static_cast<uint16_t>(std::lround(std::exp2(n / 2048.0) * 65536.0) - 65536);
}

uint16_t SineEntry(uint32_t n) {
    const double pi = std::acos(-1.0);
    return static_cast<uint16_t>(std::lround(std::sin(n / 2048.0 * pi / 2.0) * 65535.0));
}

namespace {
void Store(uint8_t* rom, uint32_t address, uint16_t value) {
    rom[address - 0x8000] = static_cast<uint8_t>(value);
    rom[address - 0x8000 + 1] = static_cast<uint8_t>(value >> 8);
}
} // namespace

void Fill(uint8_t* rom) {
    std::memset(rom, 0, 0x8000);
    for (uint32_t n = 0; n < LOG_ENTRIES; ++n)
        Store(rom, LOG_TABLE + 2 * n, LogEntry(n));
    for (uint32_t n = 0; n < ANTILOG_ENTRIES; ++n)
        Store(rom, ANTILOG_TABLE + 2 * n, AntilogEntry(n));
    for (uint32_t n = 0; n < SINE_ENTRIES; ++n)
        Store(rom, SINE_TABLE + 2 * n, SineEntry(n));
}

} // namespace RomTables
