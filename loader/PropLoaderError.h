#pragma once

#include <stdexcept>
#include <string>

// Every failure of the boot protocol and of reading an image; what() is the
// text shown to the user, cause() what kind of failure it is (the command
// line's exit status follows it).
class PropLoaderError : public std::runtime_error {
public:
    enum Cause {
        CAUSE_OTHER,          // transfer errors and everything not listed below
        CAUSE_NO_BOARD,       // no converter, or no chip answering behind it
        CAUSE_PORT,           // the port is busy or not permitted
        CAUSE_BAD_IMAGE,      // the image file is not a loadable image
        CAUSE_RAM_CHECKSUM,   // the chip refused the image's checksum
        CAUSE_EEPROM_PROGRAM, // programming the EEPROM failed
        CAUSE_EEPROM_VERIFY,  // the EEPROM did not verify
        CAUSE_CANCELLED,      // the user stopped the upload
    };

    explicit PropLoaderError(const std::string& text, Cause cause = CAUSE_OTHER)
        : std::runtime_error(text), kind(cause) {}

    Cause cause() const { return kind; }

private:
    Cause kind;
};
