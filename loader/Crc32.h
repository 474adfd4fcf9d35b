#pragma once

#include <cstddef>
#include <cstdint>

// CRC-32 as in Ethernet and zlib: reflected, polynomial $EDB88320, started
// at all ones and inverted at the end. Crc32Update continues a running value
// (start with CRC32_START, finish with Crc32Finish), so a frame's CRC can be
// taken over its pieces; Crc32 does all three steps over one buffer.
constexpr uint32_t CRC32_START = 0xFFFFFFFFu;

uint32_t Crc32Update(uint32_t crc, const uint8_t* bytes, size_t count);
inline uint32_t Crc32Finish(uint32_t crc) {
    return crc ^ 0xFFFFFFFFu;
}
uint32_t Crc32(const uint8_t* bytes, size_t count);
