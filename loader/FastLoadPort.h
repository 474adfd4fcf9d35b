#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// What the fast load needs from the line to the board: stage 1 (the ROM
// boot loader running an image), the line's rate, bytes both ways, and the
// ROM protocol's own upload for the fallback. PropLoaderPort is the real
// one; the tests put a scripted peer here.
class FastLoadPort {
public:
    virtual ~FastLoadPort() = default;

    // Resets the chip and has its boot loader run this image (115200 baud).
    virtual void RunStageOne(const std::vector<uint8_t>& image) = 0;
    virtual void SetBaudRate(uint32_t baudRate) = 0;
    virtual void Send(const std::vector<uint8_t>& bytes) = 0;
    // Reads up to count bytes, waiting at most timeoutMilliseconds for them
    // all; returns how many arrived.
    virtual size_t Receive(uint8_t* buffer, size_t count, uint32_t timeoutMilliseconds) = 0;
    // Drops whatever has arrived and not been read.
    virtual void Discard() = 0;
    // The ROM protocol's upload of the user's image, with its command
    // (PropLoader::COMMAND_RAM_RUN or COMMAND_EEPROM_RUN), at 115200 baud.
    virtual void RomUpload(int32_t command) = 0;
};
