/*
 * Turns a line rate and the user image's clock into stage 2's parameters. Rates lists the
 * candidates from fast to slow, and ForRate works out one of them, with usable telling whether the
 * clock gives enough clocks a bit.
 */
#include "loader/Stage2Plan.h"

namespace Stage2Plan {

const uint32_t STEPS[4] = {921600, 460800, 230400, 115200};

namespace {

constexpr uint8_t CLOCK_SELECT = 0x07; // RCFAST 0, RCSLOW 1, XINPUT 2, PLL 3 to 7
constexpr uint8_t CLOCK_RESET = 0x80;  // writing it resets the chip
// The fastest an RCFAST chip may run, for the I2C timing.
constexpr uint32_t INTERNAL_MAX_FREQUENCY = 20000000;

// Rounds to the nearest, in 64 bits so that the sum cannot overflow: 80000000 / 921600 gives 87.
// The rate must not be zero.
uint32_t Divide(uint32_t clocks, uint32_t rate) {
    return uint32_t((uint64_t(clocks) + rate / 2) / rate);
}

} // namespace

bool UsesInternalClock(uint8_t clockMode) {
    return (clockMode & CLOCK_SELECT) < 2;
}

std::vector<uint32_t> Rates(uint32_t top, bool internalClock) {
    if (internalClock && top > INTERNAL_TOP_RATE)
        top = INTERNAL_TOP_RATE;
    std::vector<uint32_t> rates = {top};
    for (uint32_t step : STEPS)
        if (step < top)
            rates.push_back(step);
    return rates;
}

Plan ForRate(uint32_t rate, uint32_t clockFrequency, uint8_t clockMode, bool internalClock,
             uint32_t packetSize, uint32_t i2cRate) {
    Plan plan;
    Stage2Parameters& p = plan.parameters;
    p.packetSize = packetSize;
    p.baudRate = rate;
    if (internalClock || UsesInternalClock(clockMode) || clockFrequency == 0) {
        p.clockMode = 0;
        p.clockFrequency = INTERNAL_FREQUENCY;
        p.options = Stage2Parameters::OPTION_CALIBRATE;
        // Timed for the fastest RCFAST: 380 kHz gives 26 clocks a half, less 18 leaves 8, which
        // the minimum raises to 20.
        const uint32_t half = Divide(INTERNAL_MAX_FREQUENCY, 2 * i2cRate);
        p.i2cHalfPeriod = half > I2C_OVERHEAD ? half - I2C_OVERHEAD : 0;
    } else {
        p.clockMode = clockMode & uint8_t(~CLOCK_RESET);
        p.clockFrequency = clockFrequency;
        p.options = 0;
        const uint32_t half = Divide(clockFrequency, 2 * i2cRate);
        p.i2cHalfPeriod = half > I2C_OVERHEAD ? half - I2C_OVERHEAD : 0;
    }
    if (p.i2cHalfPeriod < MIN_I2C_HALF_PERIOD)
        p.i2cHalfPeriod = MIN_I2C_HALF_PERIOD;
    p.bitPeriod = rate ? Divide(p.clockFrequency, rate) : 0;
    // 12 MHz at 460800 gives 26 clocks a bit, too few; 115200 gives 104.
    plan.usable = rate > 0 && p.bitPeriod >= MIN_BIT_PERIOD;
    return plan;
}

} // namespace Stage2Plan
