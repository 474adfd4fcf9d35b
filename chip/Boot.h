#pragma once

// Booting a .binary image: the checks the ROM's boot loader makes, placing
// the image in hub RAM as it does, the loader's launch as cog code, and the
// start-up byte code the chip performs in place of the Spin interpreter.
//
// An image starts with a 16-byte header (clock frequency, clock mode,
// checksum, then the words pbase $0010, vbase, dbase, pcurr, dcurr) and the
// program from $0010. cogforge's program is the Spin byte code at pcurr
// ($0018) pushing three constants and starting cog code: coginit(0, $20, 0).

#include <cstddef>
#include <cstdint>
#include <string>

#include "chip/Hub.h"
#include "core/ImageFormat.h"

namespace BootImage {
constexpr uint32_t CLOCK_FREQUENCY = 0;
constexpr uint32_t CLOCK_MODE = 4;
constexpr uint32_t PBASE = 6;
constexpr uint32_t DBASE = 10;
constexpr uint32_t PCURR = 12;
constexpr uint32_t LAUNCH_DELAY_LOOPS = 100000; // 20 ms at 20 MHz, 4 clocks a loop
} // namespace BootImage

// Why an image can't boot, or "" when it can. `verifyChecksum` is the serial
// load's check (a boot from EEPROM makes none).
std::string CheckBootImage(const uint8_t* image, size_t size, bool verifyChecksum);

// Hub RAM as the boot loader leaves it: the image from $0000, zeros after
// it, $FFF9FFFF at dbase-8 and dbase-4.
void PlaceBootImage(Hub& hub, const uint8_t* image, size_t size);

// The boot loader's launch in cog code: clkset to the header's mode with the
// clock source kept on RCFAST, the settling delay, clkset to the header's
// mode, coginit of the interpreter on the image (PAR $0004). Fills `code`
// (at least LAUNCH_LONGS longs).
constexpr size_t LAUNCH_LONGS = 13;
void LaunchProgram(uint32_t* code);

// The coginit the Spin start-up byte code performs.
struct SpinStartup {
    int cog = 0;
    uint32_t code = 0;
    uint32_t par = 0;
};

// Reads the byte code the interpreter would run for the program whose
// header is at `par` - 4 (pcurr is the word at `par` + 8): constants pushed
// for cog, code address and PAR, then COGINIT. The cog must be `self` (the
// interpreter replacing itself). False with a message otherwise.
bool RecognizeSpinStartup(const Hub& hub, uint32_t par, int self, SpinStartup& startup,
                          std::string& error);
