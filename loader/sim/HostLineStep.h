#pragma once

#include <cstdint>

#include "chip/Chip.h"
#include "chip/io/UartEncoder.h"

// One step of an emulated chip fed by a host's serial line: the pin shows the
// line's level now, and the chip runs to the line's next edge, to `until` or
// by `longest` (picoseconds), whichever comes first.
RunResult StepWithHostLine(Chip& chip, UartEncoder& line, int pin, uint64_t until,
                           uint64_t longest);
