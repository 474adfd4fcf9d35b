#pragma once

#include <cstddef>
#include <cstdint>

// The long stored at bytes[offset], low byte first, as the hub holds it.
inline uint32_t LongAt(const uint8_t* bytes, size_t offset) {
    return uint32_t(bytes[offset]) | uint32_t(bytes[offset + 1]) << 8 |
           uint32_t(bytes[offset + 2]) << 16 | uint32_t(bytes[offset + 3]) << 24;
}
