#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The frames and reports of the fast load's second stage (docs/fast-load.md).
//
// A frame: type (1 byte), payload length (2), argument (2), the payload, and
// the CRC-32 of everything before it (4); all fields lowest byte first. The
// host sends data, run, program and read frames; stage 2 answers a read
// frame with a data frame. Every other answer is a three-byte report: a code
// and a 16-bit argument.
namespace FastLoadFrame {

enum Type : uint8_t {
    TYPE_DATA = 0x44,   // "D": the next bytes of the image; argument: sequence number
    TYPE_RUN = 0x52,    // "R": check the image and start it; argument: long count
    TYPE_EEPROM = 0x45, // "E": check it, program the EEPROM, verify, start
    TYPE_READ = 0x55,   // "U": send back a packet of EEPROM bytes; argument: address
};

enum Code : uint8_t {
    REPORT_ACK = 0x06,           // frame taken; argument: its argument
    REPORT_NAK = 0x15,           // frame refused
    REPORT_SYNC = 0x53,          // "S": stage 2 runs; argument: protocol version
    REPORT_LENGTH = 0x4C,        // "L": the long count disagrees with the bytes received
    REPORT_CHECKSUM = 0x43,      // "C": hub RAM does not add up to 0; argument: the sum
    REPORT_CHECKED = 0x4B,       // "K": image checked
    REPORT_PROGRAMMED = 0x50,    // "P": EEPROM programmed; argument: pages written
    REPORT_VERIFIED = 0x56,      // "V": EEPROM read back equal to the image
    REPORT_VERIFY_FAILED = 0x76, // "v": read back differs; argument: first address
    REPORT_EEPROM_ABSENT = 0x70, // "p": EEPROM does not answer; argument: address
};

// The sync byte: its start bit and four zero bits hold the line low for five
// bit periods, which stage 2 measures on the internal clock.
constexpr uint8_t SYNC = 0xF0;
constexpr uint16_t PROTOCOL_VERSION = 1;
constexpr size_t HEADER_SIZE = 5;
constexpr size_t CRC_SIZE = 4;
constexpr size_t REPORT_SIZE = 3;

struct Report {
    uint8_t code = 0;
    uint16_t argument = 0;
};

// The bytes of a frame.
std::vector<uint8_t> Encode(uint8_t type, uint16_t argument, const uint8_t* payload,
                            uint16_t length);

// A received frame; valid when its CRC checks and it is complete.
struct Decoded {
    bool valid = false;
    uint8_t type = 0;
    uint16_t argument = 0;
    std::vector<uint8_t> payload;
};
Decoded Decode(const uint8_t* bytes, size_t count);

Report DecodeReport(const uint8_t* bytes);

} // namespace FastLoadFrame
