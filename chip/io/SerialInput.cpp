#include "chip/io/SerialInput.h"

#include <algorithm>

#include "chip/io/ChipTime.h"
#include "chip/io/SimTime.h"

SerialInput::SerialInput(Chip& chip, int pin, uint32_t baud) : line(baud), chip(chip), pin(pin) {
    chip.SetPinDrive(pin, PinDrive::High);
}

void SerialInput::Drive() {
    chip.SetPinDrive(pin, line.Level(ChipTime::Now(chip)) ? PinDrive::High : PinDrive::Low);
}

RunResult SerialInput::RunUntil(uint64_t clock) {
    for (;;) {
        Drive();
        uint64_t target = clock;
        uint64_t next = line.NextChange(ChipTime::Now(chip));
        if (next != SimTime::NEVER)
            target = std::min(target, std::max(chip.Clock() + 1, ChipTime::ClockAt(chip, next)));
        RunResult result = chip.RunUntil(target);
        if (result != RunResult::ClockReached || chip.Clock() >= clock)
            return result;
    }
}
