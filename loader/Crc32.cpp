/*
 * Computes a CRC-32 byte by byte through a table built at compile time; the caller carries the
 * running value, so no state is shared.
 */
#include "loader/Crc32.h"

namespace {

constexpr uint32_t POLYNOMIAL = 0xEDB88320u;

// One entry per byte value: the register after shifting that byte through.
struct Crc32Table {
    uint32_t entry[256];
    constexpr Crc32Table() : entry() {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t crc = i;
            // Bits leave at the low end: entry 128 is 1 after seven rounds, and the eighth turns
            // it into POLYNOMIAL.
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc >> 1) ^ ((crc & 1) ? POLYNOMIAL : 0);
            entry[i] = crc;
        }
    }
};
constexpr Crc32Table TABLE;

} // namespace

uint32_t Crc32Update(uint32_t crc, const uint8_t* bytes, size_t count) {
    for (size_t i = 0; i < count; ++i)
        crc = (crc >> 8) ^ TABLE.entry[(crc ^ bytes[i]) & 0xFF];
    return crc;
}

uint32_t Crc32(const uint8_t* bytes, size_t count) {
    return Crc32Finish(Crc32Update(CRC32_START, bytes, count));
}
