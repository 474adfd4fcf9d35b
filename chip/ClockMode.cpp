#include "chip/ClockMode.h"

namespace ClockMode {

// CLKSEL: 000 RCFAST, 001 RCSLOW, 010 XINPUT, 011..111 XIN x 1, 2, 4, 8, 16.
uint32_t PllFactor(uint8_t mode) {
    static const uint32_t factor[8] = {0, 0, 1, 1, 2, 4, 8, 16};
    return factor[mode & CLKSEL_MASK];
}

uint32_t Frequency(uint8_t mode, uint32_t xinHz) {
    switch (mode & CLKSEL_MASK) {
    case 0:
        return RCFAST_HZ;
    case 1:
        return RCSLOW_HZ;
    default:
        return xinHz * PllFactor(mode);
    }
}

} // namespace ClockMode
