#pragma once

// The .binary image as the chip's boot loader reads it: facts shared by the
// assembler that writes an image, the loaders that send one and the
// emulator and simulated board that boot one.

#include <cstdint>

namespace daReda {
namespace ImageFormat {

// The bytes of an image file sum to this modulo 256: with the two
// stack-marker longs the boot loader writes after it, hub RAM sums to zero.
constexpr uint8_t CHECKSUM_TOTAL = 0x14;
// The long the boot loader writes at dbase-8 and dbase-4.
constexpr uint32_t STACK_MARKER = 0xFFF9FFFF;

} // namespace ImageFormat
} // namespace daReda
