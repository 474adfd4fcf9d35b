/*
 * Stops each run at the line's next edge at the latest, so the pin's level is never stale while
 * the chip runs.
 */
#include "loader/sim/HostLineStep.h"

#include <algorithm>

#include "chip/io/ChipTime.h"
#include "chip/io/SimTime.h"

RunResult StepWithHostLine(Chip& chip, UartEncoder& line, int pin, uint64_t until,
                           uint64_t longest) {
    const uint64_t now = ChipTime::Now(chip);
    chip.SetPinDrive(pin, line.Level(now) ? PinDrive::High : PinDrive::Low);
    uint64_t target = std::min(until, now + longest);
    const uint64_t next = line.NextChange(now);
    if (next != SimTime::NEVER)
        target = std::min(target, next);
    // At least one clock, so that a target rounding to the present still makes progress.
    return chip.RunUntil(std::max(chip.Clock() + 1, ChipTime::ClockAt(chip, target)));
}
