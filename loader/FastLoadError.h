#pragma once

#include "loader/PropLoaderError.h"

// A failure of the fast load that the ROM protocol cannot stand in for (the
// image or the EEPROM is at fault, not the line), with the exit status that
// names its cause.
class FastLoadError : public PropLoaderError {
public:
    enum Status : int {
        STATUS_NO_ANSWER = 20,     // stage 2 never answered (EEPROM read: no fallback)
        STATUS_LENGTH = 21,        // stage 2 received another length than sent
        STATUS_CHECKSUM = 22,      // hub RAM did not add up
        STATUS_EEPROM_ABSENT = 23, // the EEPROM did not answer
        STATUS_EEPROM_VERIFY = 24, // the EEPROM read back differently
        STATUS_NO_REPORT = 25,     // stage 2 fell silent after taking the image
        STATUS_OUTPUT = 26,        // the EEPROM's contents could not be written to the file
    };

    FastLoadError(const std::string& text, Status status) : PropLoaderError(text), status(status) {}

    Status status;
};
