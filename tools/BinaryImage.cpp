/*
 * Checks that a block of bytes is an image with the expected header and decodes values from it.
 * Load has to succeed first, because the readers index the stored bytes without a range check.
 * Header fields that are the same in every image decide whether Load accepts the data, while those
 * that depend on the file size are left for callers to compare with ExpectedValue.
 */
#include "tools/BinaryImage.h"

#include <cstdio>
#include <utility>

#include <cstring>

// clang-format off
const BinaryImage::AreaField BinaryImage::areaFields[] = {
    // name               offset                            fixed  sizeOffset
    {"program area",      ROMImage::HEADER_PROGRAM_AREA,    true,  0},
    {"variable area",     ROMImage::HEADER_VARIABLE_AREA,   false, 0},
    {"stack area",        ROMImage::HEADER_STACK_AREA,      false, 8},
    {"program counter",   ROMImage::HEADER_PROGRAM_COUNTER, true,  0},
    {"stack pointer",     ROMImage::HEADER_STACK_POINTER,   false, 4},
    {"program length",    ROMImage::HEADER_PROGRAM_LENGTH,  false, -16},
};
// clang-format on
const int BinaryImage::areaFieldCount = sizeof areaFields / sizeof areaFields[0];

bool BinaryImage::Load(std::vector<uint8_t> data, std::string& error) {
    char text[160];
    if (data.size() < HEADER_SIZE) {
        std::snprintf(text, sizeof text, "not a .binary image: %zu bytes, the header alone has %u",
                      data.size(), static_cast<unsigned>(HEADER_SIZE));
        error = text;
        return false;
    }
    if (data.size() > HUB_SIZE) {
        std::snprintf(text, sizeof text,
                      "not a .binary image: %zu bytes, more than the %u bytes of hub memory",
                      data.size(), static_cast<unsigned>(HUB_SIZE));
        error = text;
        return false;
    }
    // Word reads from the member, so the data has to be moved in before the fields are compared. A
    // refusal for size leaves an earlier image in place; one for the header empties it.
    bytes = std::move(data);
    bool fixedFieldsMatch = true;
    for (const AreaField& field : areaFields)
        if (field.fixed)
            fixedFieldsMatch = fixedFieldsMatch && Word(field.offset) == ExpectedValue(field);
    const uint32_t loader = ROMImage::HEADER_LOADER;
    // Compares from the start of the loader to the end of the header. The size check above
    // guarantees that those bytes exist.
    fixedFieldsMatch =
        fixedFieldsMatch &&
        std::memcmp(&bytes[loader], &ROMImage::headerTemplate[loader], HEADER_SIZE - loader) == 0;
    if (!fixedFieldsMatch) {
        bytes.clear();
        error = "not a .binary image: the header does not hold the boot loader cogforge writes";
        return false;
    }
    return true;
}

uint8_t BinaryImage::ByteSum() const {
    uint8_t sum = 0;
    for (uint8_t byte : bytes)
        sum = static_cast<uint8_t>(sum + byte);
    return sum;
}

uint16_t BinaryImage::Word(uint32_t offset) const {
    // Low byte first: $2C, $00 gives $002C.
    return static_cast<uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

uint32_t BinaryImage::Long(uint32_t offset) const {
    return static_cast<uint32_t>(Word(offset)) | static_cast<uint32_t>(Word(offset + 2)) << 16;
}

uint16_t BinaryImage::ExpectedValue(const AreaField& field) const {
    // For a file of 44 bytes the program length, with its offset of -16, is expected to be 28, or
    // $001C.
    if (field.fixed)
        return static_cast<uint16_t>(ROMImage::headerTemplate[field.offset] |
                                     ROMImage::headerTemplate[field.offset + 1] << 8);
    // 16-bit fields hold their value modulo 65536.
    return static_cast<uint16_t>(int64_t(Size()) + field.sizeOffset);
}
