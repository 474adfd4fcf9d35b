#include "loader/sim/BoardProgram.h"

#include "chip/io/ChipTime.h"

BoardProgram::BoardProgram(uint64_t start, uint32_t baud, const std::vector<uint8_t>& contents,
                           ToHost toHost)
    : start(start), toHost(std::move(toHost)), eepromWiring(chip, eeprom),
      tx(chip, TX_PIN, baud,
         [this](uint8_t value, uint64_t time) { this->toHost(value, this->start + time / 1000); }),
      rx(chip, RX_PIN, baud) {
    for (size_t i = 0; i < contents.size() && i < eeprom.memory.size(); ++i)
        eeprom.memory[i] = contents[i];
}

bool BoardProgram::Boot(const uint8_t* image, size_t size, std::string& error,
                        bool verifyChecksum) {
    running = chip.Boot(image, size, error, verifyChecksum);
    return running;
}

void BoardProgram::SetBaud(uint32_t baud) {
    tx.SetBaud(baud);
    rx.line = UartEncoder(baud);
}

void BoardProgram::HostByte(uint8_t value, uint64_t at) {
    rx.line.Send(ChipPicoseconds(at), value);
}

void BoardProgram::RunUntil(uint64_t at) {
    uint64_t target = ChipPicoseconds(at);
    while (running && ChipTime::Now(chip) < target) {
        RunResult result = rx.RunUntil(ChipTime::ClockAt(chip, target));
        if (result == RunResult::AllCogsStopped || result == RunResult::Fault)
            running = false;
    }
    tx.Flush();
}

bool BoardProgram::EepromChanged() {
    if (eeprom.pageWrites == writesReported)
        return false;
    writesReported = eeprom.pageWrites;
    return true;
}
