#pragma once

// A .binary image as cogforge writes it, checked and read back: the 32-byte
// header and boot loader, then the hub bytes from $20 to the end of the file.

#include <cstdint>
#include <string>
#include <vector>

#include "asm/engine/ROMImage.h"

class BinaryImage {
public:
    // One 16-bit area field of the header and the value the writer gives it:
    // the header template's word when `fixed`, otherwise the file size plus
    // `sizeOffset`.
    struct AreaField {
        const char* name;
        uint32_t offset;
        bool fixed;
        int32_t sizeOffset;
    };
    static const AreaField areaFields[];
    static const int areaFieldCount;

    // The layout is the writer's: ROMImage.
    static constexpr uint32_t HEADER_SIZE = ROMImage::CODE_START;
    static constexpr uint32_t HUB_SIZE = ROMImage::HUB_SIZE;
    // Every byte of a valid image adds up to this, modulo 256.
    static constexpr uint8_t CHECKSUM_TOTAL = ROMImage::CHECKSUM_TOTAL;

    // Takes `data` as the image. False, with a message in `error`, when it is
    // no cogforge image: shorter than the header, larger than hub memory, or
    // with a boot loader other than the one cogforge writes. The checksum and
    // the area fields are only read: a damaged image can still be listed.
    bool Load(std::vector<uint8_t> data, std::string& error);

    uint32_t Size() const { return static_cast<uint32_t>(bytes.size()); }
    uint32_t ClockFrequency() const { return Long(ROMImage::HEADER_CLOCK_FREQUENCY); }
    uint8_t ClockMode() const { return bytes[ROMImage::HEADER_CLOCK_MODE]; }
    uint8_t Checksum() const { return bytes[ROMImage::HEADER_CHECKSUM]; }
    // Sum of every byte modulo 256; CHECKSUM_TOTAL for a valid image.
    uint8_t ByteSum() const;
    bool ChecksumValid() const { return ByteSum() == CHECKSUM_TOTAL; }
    uint16_t Word(uint32_t offset) const;
    uint32_t Long(uint32_t offset) const;
    // The value the area field should hold for this file.
    uint16_t ExpectedValue(const AreaField& field) const;

    std::vector<uint8_t> bytes;
};
