#pragma once

#include <cstdint>
#include <cstdio>

class FTDIDevice;

// The serial console after a load (-t): the line is set to baudRate, then what
// the running program sends goes to output, and what is typed on input goes to
// the program, byte for byte. A terminal on input is put into raw mode with
// its echo off and restored afterwards. Ctrl-C ends it (as a typed byte in raw
// mode, or as the signal), and so does the end of input. The exit key is
// named on notices when the console starts. Returns false when the line
// cannot be set to that rate.
bool RunSerialTerminal(FTDIDevice& device, uint32_t baudRate, int input, int output,
                       std::FILE* notices);
