#include "tools/CogsimRun.h"

#include <algorithm>

#include "chip/Boot.h"
#include "chip/io/ChipTime.h"
#include "chip/io/SimTime.h"

namespace {

// The longest step between two looks at the clock frequency: a clkset
// inside a step moves the end of the run by at most this much.
constexpr uint64_t STEP = SimTime::PER_MILLISECOND;

const char* const SPECIAL_NAMES[16] = {"PAR",  "CNT",  "INA",  "INB",  "OUTA", "OUTB",
                                       "DIRA", "DIRB", "CTRA", "CTRB", "FRQA", "FRQB",
                                       "PHSA", "PHSB", "VCFG", "VSCL"};

} // namespace

CogsimRun::CogsimRun(const CogsimOptions& options, std::FILE* out) : options(options), out(out) {}

bool CogsimRun::Boot(const std::vector<uint8_t>& image, const std::vector<uint8_t>& rom,
                     std::string& error) {
    if (!rom.empty() && !chip.LoadRom(rom.data(), rom.size(), error))
        return false;
    eepromWiring = std::make_unique<EepromWiring>(chip, eeprom);
    for (const CogsimOptions::SerialPin& uart : options.uarts) {
        uarts.push_back(std::make_unique<SerialOutput>(
            chip, uart.pin, uart.baud,
            [this](uint8_t value, uint64_t) { std::fputc(value, out); }));
    }
    if (options.hasUartIn)
        uartIn = std::make_unique<SerialInput>(chip, options.uartIn.pin, options.uartIn.baud);
    if (!chip.Boot(image.data(), image.size(), error))
        return false;
    chip.AddPinListener([this](Chip&, const PinEvent& event) { PinsChanged(event); });
    return true;
}

void CogsimRun::Feed(const std::vector<uint8_t>& bytes) {
    if (!uartIn)
        return;
    for (uint8_t value : bytes)
        uartIn->line.Send(FEED_START, value);
}

void CogsimRun::RecordVcd() {
    const uint32_t hz = chip.HubLong(BootImage::CLOCK_FREQUENCY);
    vcd = std::make_unique<VcdWriter>(0xFFFFFFFFu, hz);
    vcd->Begin(ChipTime::Now(chip), chip.PinLevels());
}

void CogsimRun::PinsChanged(const PinEvent& event) {
    uint32_t changed = event.levels ^ event.previous;
    if (!changed)
        return;
    uint64_t time = ChipTime::Picoseconds(chip, event.clock);
    if (vcd)
        vcd->Change(time, event.levels);
    if (changed & options.traceMask)
        Trace(event, time);
    for (const CogsimOptions::PinLevel& stop : options.untilPins) {
        if (event.Changed(stop.pin) && event.Level(stop.pin) == stop.level) {
            met = true;
            chip.RequestStop();
        }
    }
}

// "clock 40000000  0.500000000 s  P16=1": the clock count, the time to the
// nanosecond and each masked pin that changed.
void CogsimRun::Trace(const PinEvent& event, uint64_t time) {
    uint64_t nanoseconds = time / 1000;
    std::fprintf(out, "clock %llu  %llu.%09llu s ", static_cast<unsigned long long>(event.clock),
                 static_cast<unsigned long long>(nanoseconds / 1000000000),
                 static_cast<unsigned long long>(nanoseconds % 1000000000));
    uint32_t changed = (event.levels ^ event.previous) & options.traceMask;
    for (int pin = 0; pin < Chip::PIN_COUNT; ++pin)
        if (changed >> pin & 1)
            std::fprintf(out, " P%d=%d", pin, event.Level(pin) ? 1 : 0);
    std::fputc('\n', out);
}

// The clock at which this step ends: the end of the run, at most STEP ahead.
uint64_t CogsimRun::EndClock() const {
    if (options.clocks)
        return options.clocks;
    uint64_t now = ChipTime::Now(chip);
    uint64_t end = std::min(options.picoseconds, now + STEP);
    return ChipTime::ClockAt(chip, end);
}

CogsimRun::Outcome CogsimRun::Run(std::string& error) {
    for (;;) {
        bool timeUp = options.clocks ? chip.Clock() >= options.clocks
                                     : ChipTime::Now(chip) >= options.picoseconds;
        if (timeUp || chip.AllCogsStopped())
            break;
        uint64_t target = EndClock();
        RunResult result = uartIn ? uartIn->RunUntil(target) : chip.RunUntil(target);
        if (result == RunResult::Fault) {
            error = chip.FaultMessage();
            return FAULT;
        }
        if (result == RunResult::StopRequested || result == RunResult::AllCogsStopped)
            break;
    }
    for (auto& uart : uarts)
        uart->Flush();
    if (vcd)
        vcd->End(ChipTime::Now(chip));
    return met || options.untilPins.empty() ? RAN_AS_ASKED : NEVER_MET;
}

// "cog 0  running  pc $004  z 0  c 1", then "$000 $A0BC0000" one register a
// line, the special registers named.
void CogsimRun::DumpCog(int cog) {
    std::fprintf(out, "cog %d  %s  pc $%03X  z %d  c %d\n", cog,
                 chip.CogRunning(cog) ? "running" : "stopped", chip.CogPc(cog),
                 chip.CogZ(cog) ? 1 : 0, chip.CogC(cog) ? 1 : 0);
    for (uint32_t address = 0; address < Chip::COG_REGISTERS; ++address) {
        std::fprintf(out, "$%03X $%08X", address, chip.CogRegister(cog, address));
        if (address >= 0x1F0)
            std::fprintf(out, " %s", SPECIAL_NAMES[address - 0x1F0]);
        std::fputc('\n', out);
    }
}
