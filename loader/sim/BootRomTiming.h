#pragma once

#include <cstdint>

// How long the chip's boot ROM takes for each of its steps, in milliseconds.
// It runs on the internal RC oscillator, which the datasheet gives as 8 to
// 20 MHz: the steps take longest on the slowest chip.
struct BootRomTiming {
    uint32_t oscillatorMHz;
    uint32_t ramCheckMilliseconds;      // checking the sum of RAM
    uint32_t eepromProgramMilliseconds; // programming all 32 KB
    uint32_t eepromVerifyMilliseconds;  // reading them back
};

// The timing at 8, 12 (typical) or 20 MHz; other values give the nearest.
const BootRomTiming& BootRomTimingAt(uint32_t oscillatorMHz);

// Times that do not depend on the oscillator, in milliseconds.
constexpr uint32_t BOOT_RESET_DELAY_MS = 50;       // reset released to listening
constexpr uint32_t BOOT_HANDSHAKE_WINDOW_MS = 250; // listening for the calibration byte
constexpr uint32_t BOOT_SILENCE_LIMIT_MS = 166;    // the longest pause between bytes
