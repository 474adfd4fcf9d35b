#pragma once

#include "chip/io/I2cEeprom.h"

class Chip;
struct PinEvent;

// A board's boot EEPROM on the chip's pins: SCL on P28 and SDA on P29, both
// pulled up. The model sees the bus on every change of the two pins and
// pulls SDA low through the pin's host drive.
class EepromWiring {
public:
    static constexpr int SCL_PIN = 28;
    static constexpr int SDA_PIN = 29;

    EepromWiring(Chip& chip, I2cEeprom& eeprom);
    ~EepromWiring();
    EepromWiring(const EepromWiring&) = delete;
    EepromWiring& operator=(const EepromWiring&) = delete;

private:
    void Changed(Chip& chip, const PinEvent& event);

    Chip& chip;
    I2cEeprom& eeprom;
    int listener;
    bool pulling = false;
};
