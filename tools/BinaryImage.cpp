#include "tools/BinaryImage.h"

#include <cstdio>
#include <utility>

namespace {

// Bytes 18 to 31 never change: the rest of the minimal Spin program that
// starts cog 0 with the code at $20.
constexpr uint32_t LOADER_OFFSET = 18;
const uint8_t loaderBytes[] = {0x02, 0x00, 0x08, 0x00, 0x00, 0x00, 0x35,
                               0x37, 0x04, 0x35, 0x2C, 0x00, 0x00, 0x00};

} // namespace

// clang-format off
const BinaryImage::AreaField BinaryImage::areaFields[] = {
    // name               offset  fixed  value
    {"program area",      6,      true,  0x0010},
    {"variable area",     8,      false, 0},
    {"stack area",        10,     false, 8},
    {"program counter",   12,     true,  0x0018},
    {"stack pointer",     14,     false, 4},
    {"program length",    16,     false, -16},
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
    bytes = std::move(data);
    bool fixedFieldsMatch = true;
    for (const AreaField& field : areaFields)
        if (field.fixed)
            fixedFieldsMatch = fixedFieldsMatch && Word(field.offset) == ExpectedValue(field);
    for (uint32_t i = 0; i < sizeof loaderBytes; ++i)
        fixedFieldsMatch = fixedFieldsMatch && bytes[LOADER_OFFSET + i] == loaderBytes[i];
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
    return static_cast<uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

uint32_t BinaryImage::Long(uint32_t offset) const {
    return static_cast<uint32_t>(Word(offset)) | static_cast<uint32_t>(Word(offset + 2)) << 16;
}

uint16_t BinaryImage::ExpectedValue(const AreaField& field) const {
    int64_t value = field.fixed ? field.value : int64_t(Size()) + field.value;
    return static_cast<uint16_t>(value); // 16-bit fields hold their value modulo 65536
}
