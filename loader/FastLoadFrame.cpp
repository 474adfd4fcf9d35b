/*
 * Packs frames into bytes and unpacks them again, assembling each field byte by byte so the host's
 * own byte order doesn't matter. Encode and Decode must agree on the layout and on the CRC
 * covering header and payload.
 */
#include "loader/FastLoadFrame.h"

#include "loader/Crc32.h"

namespace FastLoadFrame {

namespace {

uint16_t Word(const uint8_t* bytes) {
    return uint16_t(bytes[0] | bytes[1] << 8);
}

} // namespace

std::vector<uint8_t> Encode(uint8_t type, uint16_t argument, const uint8_t* payload,
                            uint16_t length) {
    std::vector<uint8_t> frame(HEADER_SIZE + length + CRC_SIZE);
    frame[0] = type;
    // A length of 300 (0x012C) is stored as 0x2C, 0x01.
    frame[1] = uint8_t(length);
    frame[2] = uint8_t(length >> 8);
    frame[3] = uint8_t(argument);
    frame[4] = uint8_t(argument >> 8);
    for (size_t i = 0; i < length; ++i)
        frame[HEADER_SIZE + i] = payload[i];
    const uint32_t crc = Crc32(frame.data(), HEADER_SIZE + length);
    for (size_t i = 0; i < CRC_SIZE; ++i)
        frame[HEADER_SIZE + length + i] = uint8_t(crc >> (8 * i));
    return frame;
}

Decoded Decode(const uint8_t* bytes, size_t count) {
    Decoded frame;
    // The smallest frame, with no payload, is 9 bytes; checking this first keeps the length read
    // below inside the buffer.
    if (count < HEADER_SIZE + CRC_SIZE)
        return frame;
    const size_t length = Word(bytes + 1);
    if (count != HEADER_SIZE + length + CRC_SIZE)
        return frame;
    const uint8_t* crcBytes = bytes + HEADER_SIZE + length;
    const uint32_t crc = uint32_t(Word(crcBytes)) | uint32_t(Word(crcBytes + 2)) << 16;
    if (Crc32(bytes, HEADER_SIZE + length) != crc)
        return frame;
    frame.valid = true;
    frame.type = bytes[0];
    frame.argument = Word(bytes + 3);
    frame.payload.assign(bytes + HEADER_SIZE, bytes + HEADER_SIZE + length);
    return frame;
}

// Takes no count, so the caller must supply REPORT_SIZE bytes; reports carry no CRC to check.
Report DecodeReport(const uint8_t* bytes) {
    return Report{bytes[0], Word(bytes + 1)};
}

} // namespace FastLoadFrame
