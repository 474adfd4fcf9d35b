#pragma once

// One run of an image on the emulated chip for cogsim: the chip with the
// board's EEPROM on P28/P29, the watchers cogsim's options ask for (pin
// trace, value change dump, serial decoders, stop on a pin level), standard
// input fed to a pin, and the dumps at the end.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "chip/Chip.h"
#include "chip/io/EepromWiring.h"
#include "chip/io/I2cEeprom.h"
#include "chip/io/SerialInput.h"
#include "chip/io/SerialOutput.h"
#include "chip/io/VcdWriter.h"
#include "tools/CogsimOptions.h"

class CogsimRun {
public:
    // How a run ended.
    enum Outcome {
        RAN_AS_ASKED, // the time or clocks ran out, every cog stopped, or the stop pin was met
        NEVER_MET,    // the time ran out before any stop pin reached its level
        FAULT,        // the chip met what it cannot do (message in `error`)
    };

    CogsimRun(const CogsimOptions& options, std::FILE* out);

    // Boots `image` (after `rom` when not empty); false with `error` on a bad one.
    bool Boot(const std::vector<uint8_t>& image, const std::vector<uint8_t>& rom,
              std::string& error);
    // Standard input's bytes, sent to the --uart-in pin once the boot is done.
    void Feed(const std::vector<uint8_t>& bytes);
    // Records a value change dump from now on, in a time unit that suits the
    // clock frequency in the booted image's header; VcdText() is the dump.
    void RecordVcd();
    const std::string& VcdText() const { return vcd->Text(); }
    Outcome Run(std::string& error);
    // After the run: the dumps.
    void DumpCog(int cog);
    const uint8_t* HubRam() const { return chip.HubRam(); }

    // When standard input starts to go out: after the boot loader's launch
    // (its 20 ms on RCFAST) and the cog's load.
    static constexpr uint64_t FEED_START = 50000000000ull; // 50 ms in picoseconds

private:
    void PinsChanged(const PinEvent& event);
    void Trace(const PinEvent& event, uint64_t time);
    uint64_t EndClock() const;

    Chip chip;
    const CogsimOptions& options;
    std::FILE* out;
    I2cEeprom eeprom;
    std::unique_ptr<EepromWiring> eepromWiring;
    std::vector<std::unique_ptr<SerialOutput>> uarts;
    std::unique_ptr<SerialInput> uartIn;
    std::unique_ptr<VcdWriter> vcd;
    bool met = false;
};
