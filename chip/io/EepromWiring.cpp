#include "chip/io/EepromWiring.h"

#include "chip/Chip.h"
#include "chip/io/ChipTime.h"

EepromWiring::EepromWiring(Chip& chip, I2cEeprom& eeprom) : chip(chip), eeprom(eeprom) {
    chip.SetPinDrive(SCL_PIN, PinDrive::PullUp);
    chip.SetPinDrive(SDA_PIN, PinDrive::PullUp);
    listener = chip.AddPinListener([this](Chip& c, const PinEvent& event) { Changed(c, event); });
}

EepromWiring::~EepromWiring() {
    chip.RemovePinListener(listener);
}

void EepromWiring::Changed(Chip& c, const PinEvent& event) {
    if (!event.Changed(SCL_PIN) && !event.Changed(SDA_PIN))
        return;
    eeprom.Bus(ChipTime::Picoseconds(c, event.clock), event.Level(SCL_PIN), event.Level(SDA_PIN));
    if (eeprom.PullsSdaLow() != pulling) {
        pulling = eeprom.PullsSdaLow();
        c.SetPinDrive(SDA_PIN, pulling ? PinDrive::Low : PinDrive::PullUp);
    }
}
