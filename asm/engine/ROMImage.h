#pragma once

// The memory image pass 2 fills: a sparse copy of the chip's 32 KB hub memory,
// held as pages sorted by address, and the writer of the .binary file (32-byte
// header and boot loader, then everything from $20 up, with a checksum that
// makes the file's bytes add up to $14 modulo 256).

#include "core/ImageFormat.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ROMImage {
public:
    // One contiguous run of written bytes starting at hub address `base`.
    // An address equal to base + size still belongs to the page: a write
    // there extends it.
    struct Page {
        uint32_t base = 0;
        std::vector<uint8_t> data;
        uint32_t Size() const { return static_cast<uint32_t>(data.size()); }
        uint32_t End() const { return base + Size(); }
    };

    // Size of hub memory; no byte at or past it is ever stored.
    static constexpr uint32_t HUB_SIZE = 0x8000;
    // Past this end the boot loader's two stack-marker longs would lie in ROM.
    static constexpr uint32_t BOOTABLE_END = HUB_SIZE - 8;
    // First byte after the header and loader.
    static constexpr uint32_t CODE_START = 0x20;
    // Every file written sums to this value modulo 256.
    static constexpr uint8_t CHECKSUM_TOTAL = daReda::ImageFormat::CHECKSUM_TOTAL;
    static constexpr uint32_t DEFAULT_CLOCK_FREQUENCY = 12000000;

    // Where the header fields lie. The area fields are 16-bit; H is the end of
    // the image (the high-water mark).
    enum HeaderOffset : uint32_t {
        HEADER_CLOCK_FREQUENCY = 0,
        HEADER_CLOCK_MODE = 4,
        HEADER_CHECKSUM = 5,
        HEADER_PROGRAM_AREA = 6,     // always $0010
        HEADER_VARIABLE_AREA = 8,    // H
        HEADER_STACK_AREA = 10,      // H + 8
        HEADER_PROGRAM_COUNTER = 12, // always $0018
        HEADER_STACK_POINTER = 14,   // H + 4
        HEADER_PROGRAM_LENGTH = 16,  // H - 16: the program area from $10
        HEADER_LOADER = 18,          // from here to CODE_START the bytes never change
    };
    // Header and loader as written before the variable fields are filled in:
    // the default clock frequency, then a minimal Spin program whose byte
    // codes at offset 24 start cog 0 with the code at hub address $20.
    static const uint8_t headerTemplate[CODE_START];

    ROMImage() = default;
    virtual ~ROMImage() = default;
    ROMImage(const ROMImage&) = delete;
    ROMImage& operator=(const ROMImage&) = delete;

    // Stores `length` bytes at hub `address`; bytes at or past HUB_SIZE are
    // dropped. Returns the number of bytes stored. Later writes win where
    // they overlap earlier ones.
    uint32_t Write(uint32_t address, const uint8_t* bytes, uint32_t length);
    // Little-endian stores of 1, 2 and 4 bytes; each returns the bytes stored.
    uint32_t WriteByte(uint32_t address, uint8_t value);
    uint32_t WriteWord(uint32_t address, uint16_t value);
    uint32_t WriteLong(uint32_t address, uint32_t value);

    // Index of the first page with base <= address <= base + size, or -1.
    int FindPage(uint32_t address) const;
    // A new empty page at `address`, kept in address order; returns its index.
    int NewPage(uint32_t address);
    // Joins page index + 1 onto page index, filling any gap with zeros.
    void MergeWithNext(int index);

    // The byte that makes all bytes of the pages add up to CHECKSUM_TOTAL.
    uint8_t Checksum() const;
    void Clear();

    // Completes the header (template, clock, area fields, checksum), pads the
    // image with zeros to a whole number of longs and returns the file's
    // bytes, from hub address 0 to the end of the image.
    std::vector<uint8_t> FileBytes(uint8_t clockMode, uint32_t clockFrequency);
    // Writes FileBytes to the file as a whole (daReda::WriteWholeFile): a
    // failed write leaves the file as it was. False on failure, with the
    // system's reason in *reason when given; nothing is printed.
    bool WriteBinary(const char* fileName, uint8_t clockMode, uint32_t clockFrequency,
                     std::string* reason = nullptr);

    // Byte at hub `address` as the file would hold it (0 where never written).
    uint8_t ByteAt(uint32_t address) const;

    uint32_t limit = HUB_SIZE;
    std::vector<std::unique_ptr<Page>> pages; // ascending base, never overlapping
    uint32_t highWater = 0;                   // one past the highest byte written; 0 when none

private:
    void PadToLong();
    uint32_t WriteLittleEndian(uint32_t address, uint32_t value, uint32_t count);
};
