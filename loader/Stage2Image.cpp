/*
 * Makes the stage 2 image for one run: a fresh copy of the built-in binary gets its parameters
 * written at fixed offsets, then a new checksum. ReadParameters takes them back from the same
 * offsets, but only from an image that HoldsParameters accepts.
 */
#include "loader/Stage2Image.h"

#include "core/ImageFormat.h"
#include "loader/LongAt.h"

namespace Stage2Image {

namespace {

// Stores the lowest byte first: 0x12345678 becomes 78 56 34 12. The four bytes must lie inside the
// image.
void PutLong(std::vector<uint8_t>& image, size_t offset, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        image[offset + i] = uint8_t(value >> (8 * i));
}

} // namespace

std::vector<uint8_t> Original() {
    return std::vector<uint8_t>(STAGE2_BINARY, STAGE2_BINARY + STAGE2_BINARY_SIZE);
}

std::vector<uint8_t> Patched(const Stage2Parameters& parameters) {
    std::vector<uint8_t> image = Original();
    if (parameters.options & Stage2Parameters::OPTION_CORE) {
        // The cog image starts at hub $20, one long a register.
        const size_t end = 0x20 + 4 * size_t(LongAt(image.data(), CORE_END_OFFSET));
        // Cuts off what follows the core, unless that would cut into the parameters: $100 longs
        // end at $420. The checksum below covers just what is left.
        if (end > PARAMETERS_END && end < image.size())
            image.resize(end);
    }
    PutLong(image, BIT_PERIOD_OFFSET, parameters.bitPeriod);
    PutLong(image, CLOCK_MODE_OFFSET, parameters.clockMode);
    PutLong(image, CLOCK_FREQUENCY_OFFSET, parameters.clockFrequency);
    PutLong(image, PACKET_SIZE_OFFSET, parameters.packetSize);
    PutLong(image, OPTIONS_OFFSET, parameters.options);
    PutLong(image, I2C_HALF_PERIOD_OFFSET, parameters.i2cHalfPeriod);
    PutLong(image, SETTLE_OFFSET, parameters.settleLoops);
    // The boot loader starts stage 2 on this clock already (after its own
    // settling wait), so stage 2 has nothing to switch.
    PutLong(image, 0, parameters.clockFrequency);
    image[CLOCK_MODE_HEADER_OFFSET] = uint8_t(parameters.clockMode);
    // Zeroed first so that the old checksum does not count; the new byte brings the sum of all
    // bytes, modulo 256, to CHECKSUM_TOTAL.
    image[CHECKSUM_OFFSET] = 0;
    uint8_t sum = 0;
    for (uint8_t byte : image)
        sum = uint8_t(sum + byte);
    image[CHECKSUM_OFFSET] = uint8_t(daReda::ImageFormat::CHECKSUM_TOTAL - sum);
    return image;
}

bool HoldsParameters(const uint8_t* image, size_t size) {
    return image && size >= PARAMETERS_END && LongAt(image, MAGIC_OFFSET) == MAGIC;
}

Stage2Parameters ReadParameters(const uint8_t* image, size_t size) {
    Stage2Parameters parameters;
    if (!HoldsParameters(image, size))
        return parameters;
    parameters.bitPeriod = LongAt(image, BIT_PERIOD_OFFSET);
    parameters.clockMode = LongAt(image, CLOCK_MODE_OFFSET);
    parameters.clockFrequency = LongAt(image, CLOCK_FREQUENCY_OFFSET);
    parameters.packetSize = LongAt(image, PACKET_SIZE_OFFSET);
    parameters.options = LongAt(image, OPTIONS_OFFSET);
    parameters.i2cHalfPeriod = LongAt(image, I2C_HALF_PERIOD_OFFSET);
    parameters.settleLoops = LongAt(image, SETTLE_OFFSET);
    // Not the rate asked for but the one the whole bit period gives: 80000000 / 87 is 919540.
    parameters.baudRate =
        parameters.bitPeriod ? parameters.clockFrequency / parameters.bitPeriod : 0;
    return parameters;
}

} // namespace Stage2Image
