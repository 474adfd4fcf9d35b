#pragma once

#include <cstdint>

#include "chip/Chip.h"
#include "chip/io/UartEncoder.h"

// A host's serial transmitter on one of the chip's pins: bytes sent through
// `line` reach the pin bit by bit while RunUntil runs the chip, each edge on
// the clock at or just after its time. The line idles high.
class SerialInput {
public:
    SerialInput(Chip& chip, int pin, uint32_t baud);

    // Runs the chip up to `clock` (or until it stops for another reason),
    // stopping at every edge of the line to drive the pin.
    RunResult RunUntil(uint64_t clock);

    UartEncoder line;

private:
    void Drive();

    Chip& chip;
    int pin;
};
