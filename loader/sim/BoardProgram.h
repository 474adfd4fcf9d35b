#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "chip/Chip.h"
#include "chip/io/EepromWiring.h"
#include "chip/io/I2cEeprom.h"
#include "chip/io/SerialInput.h"
#include "chip/io/SerialOutput.h"

// What a simulated board runs once an image is loaded: the image booted on
// the emulated chip, its P30 (serial out) and P31 (serial in) on the
// converter's lines at the line's baud, its P28/P29 on the board's EEPROM.
// Times are the board's nanoseconds; the chip's time starts at `start`.
class BoardProgram {
public:
    static constexpr int TX_PIN = 30; // chip to host
    static constexpr int RX_PIN = 31; // host to chip

    // A byte for the host and when its stop bit is through.
    using ToHost = std::function<void(uint8_t value, uint64_t at)>;

    BoardProgram(uint64_t start, uint32_t baud, const std::vector<uint8_t>& eeprom, ToHost toHost);
    BoardProgram(const BoardProgram&) = delete;
    BoardProgram& operator=(const BoardProgram&) = delete;

    // Boots the loaded image; false with `error` when the chip cannot run it.
    // A boot from the EEPROM checks no checksum, as the boot loader does.
    bool Boot(const uint8_t* image, size_t size, std::string& error, bool verifyChecksum = true);
    // The converter's line changes rate: both directions run at `baud` now.
    void SetBaud(uint32_t baud);
    // A byte from the host, on the line from `at` on.
    void HostByte(uint8_t value, uint64_t at);
    // Runs the chip up to `at` (no further than a stopped chip goes).
    void RunUntil(uint64_t at);
    // The EEPROM's contents, with whatever the program has written.
    const std::vector<uint8_t>& Eeprom() const { return eeprom.memory; }
    // Whether the program has written the EEPROM since the last time asked.
    bool EepromChanged();

    Chip chip;

private:
    uint64_t ChipPicoseconds(uint64_t at) const { return at > start ? (at - start) * 1000 : 0; }

    uint64_t start;
    ToHost toHost;
    I2cEeprom eeprom;
    EepromWiring eepromWiring;
    SerialOutput tx;
    SerialInput rx;
    bool running = false;
    uint32_t writesReported = 0;
};
