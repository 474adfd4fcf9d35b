#include "chip/Hub.h"

uint32_t Hub::Read(int size, uint32_t address) const {
    address &= 0xFFFF;
    switch (size) {
    case 0:
        return memory[address];
    case 1:
        address &= ~1u;
        return memory[address] | memory[address + 1] << 8;
    default:
        address &= ~3u;
        return memory[address] | memory[address + 1] << 8 | memory[address + 2] << 16 |
               static_cast<uint32_t>(memory[address + 3]) << 24;
    }
}

void Hub::Write(int size, uint32_t address, uint32_t value) {
    address &= 0xFFFF;
    if (address >= RAM_SIZE)
        return;
    const int count = size == 0 ? 1 : size == 1 ? 2 : 4;
    address &= ~static_cast<uint32_t>(count - 1);
    for (int i = 0; i < count; ++i)
        memory[address + i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t Hub::Unscramble(uint32_t romLong) {
    // Result bit 31 - i comes from ROM bit source[i].
    static const uint8_t source[32] = {3,  7, 21, 12, 6,  19, 4,  17, 20, 15, 8,
                                       11, 0, 14, 30, 1,  23, 31, 16, 5,  9,  18,
                                       25, 2, 28, 22, 13, 27, 29, 24, 26, 10};
    uint32_t result = 0;
    for (int i = 0; i < 32; ++i)
        result |= ((romLong >> source[i]) & 1u) << (31 - i);
    return result;
}

int Hub::FirstFree(uint8_t used) {
    for (int n = 0; n < 7; ++n)
        if (!(used & (1u << n)))
            return n;
    return 7;
}
