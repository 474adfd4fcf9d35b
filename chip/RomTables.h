#pragma once

// The mathematical tables of the hub ROM, computed from their definitions:
//   log     $C000-$CFFF  2048 words: log2(1 + n/2048), the fraction x 65536
//   antilog $D000-$DFFF  2048 words: 2^(n/2048) x 65536 - 65536 (the 17th
//                        bit, 1, implied)
//   sine    $E000-$F001  2049 words: sin(n/2048 x pi/2) x 65535, the first
//                        quadrant from 0 to 90 degrees
// Each value is rounded to the nearest integer. The rest of the ROM (the
// character font, the interpreter, the boot loader) is not reproduced.

#include <cstdint>

namespace RomTables {
constexpr uint32_t LOG_TABLE = 0xC000;
constexpr uint32_t ANTILOG_TABLE = 0xD000;
constexpr uint32_t SINE_TABLE = 0xE000;
constexpr uint32_t LOG_ENTRIES = 2048;
constexpr uint32_t ANTILOG_ENTRIES = 2048;
constexpr uint32_t SINE_ENTRIES = 2049;

uint16_t LogEntry(uint32_t n);
uint16_t AntilogEntry(uint32_t n);
uint16_t SineEntry(uint32_t n);

// Fills the 32 KB ROM image (hub $8000 at rom[0]) with zeros and the tables.
void Fill(uint8_t* rom);
} // namespace RomTables
