#pragma once

// What the host's side of the board does to one pin. A pin the chip drives
// (some cog's DIRA bit set) reads the chip's output whatever the drive; a pin
// the chip releases reads 1 for High and PullUp, 0 for Low, PullDown and
// Floating (an undriven input reads low here, where the chip's would be
// undefined).

#include <cstdint>

enum class PinDrive : uint8_t {
    Floating, // nothing attached (the default)
    Low,      // driven low
    High,     // driven high
    PullDown, // resistor to ground
    PullUp,   // resistor to the supply (an idle serial line, I2C)
};

// The level a released pin reads under `drive`.
inline bool PinDriveLevel(PinDrive drive) {
    return drive == PinDrive::High || drive == PinDrive::PullUp;
}
