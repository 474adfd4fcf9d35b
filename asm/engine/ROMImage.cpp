#include "asm/engine/ROMImage.h"

#include "core/AtomicFile.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

const uint8_t ROMImage::headerTemplate[ROMImage::CODE_START] = {
    0x00, 0x1B, 0xB7, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x18, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x02, 0x00, 0x08, 0x00, 0x00, 0x00, 0x35, 0x37, 0x04, 0x35, 0x2C, 0x00, 0x00, 0x00,
};

uint32_t ROMImage::Write(uint32_t address, const uint8_t* bytes, uint32_t length) {
    // Hub memory ends at `limit`: bytes past it would be lost on the chip, so
    // they are never stored (the assembler reports the line that produced them).
    if (address >= limit)
        return 0;
    length = std::min(length, limit - address);
    if (length == 0)
        return 0;
    int index = FindPage(address);
    if (index < 0)
        index = NewPage(address);
    Page& page = *pages[index];
    uint32_t offset = address - page.base;
    if (offset + length > page.Size())
        page.data.resize(offset + length);
    std::memcpy(page.data.data() + offset, bytes, length);
    // A write that reaches or runs into the following pages joins them, so
    // pages never overlap or touch and the file writer never sees a negative gap.
    while (static_cast<size_t>(index) + 1 < pages.size() && pages[index + 1]->base <= page.End())
        MergeWithNext(index);
    highWater = std::max(highWater, address + length);
    return length;
}

uint32_t ROMImage::WriteByte(uint32_t address, uint8_t value) {
    return Write(address, &value, 1);
}

uint32_t ROMImage::WriteLittleEndian(uint32_t address, uint32_t value, uint32_t count) {
    // One Write of all bytes, stopping where the address would wrap round to 0.
    uint8_t bytes[4];
    for (uint32_t i = 0; i < count; ++i)
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    const uint32_t room = UINT32_MAX - address + 1; // 0 stands for all 2^32
    if (room != 0 && count > room)
        count = room;
    return Write(address, bytes, count);
}

uint32_t ROMImage::WriteWord(uint32_t address, uint16_t value) {
    return WriteLittleEndian(address, value, 2);
}

uint32_t ROMImage::WriteLong(uint32_t address, uint32_t value) {
    return WriteLittleEndian(address, value, 4);
}

int ROMImage::FindPage(uint32_t address) const {
    // Pages are sorted and apart, so only the last page starting at or below
    // the address can hold it.
    auto after =
        std::upper_bound(pages.begin(), pages.end(), address,
                         [](uint32_t a, const std::unique_ptr<Page>& p) { return a < p->base; });
    if (after == pages.begin())
        return -1;
    const Page& candidate = **(after - 1);
    if (address > candidate.End())
        return -1;
    return static_cast<int>(after - 1 - pages.begin());
}

int ROMImage::NewPage(uint32_t address) {
    auto position =
        std::upper_bound(pages.begin(), pages.end(), address,
                         [](uint32_t a, const std::unique_ptr<Page>& p) { return a < p->base; });
    auto page = std::make_unique<Page>();
    page->base = address;
    auto inserted = pages.insert(position, std::move(page));
    return static_cast<int>(inserted - pages.begin());
}

void ROMImage::MergeWithNext(int index) {
    if (index < 0 || static_cast<size_t>(index) + 1 >= pages.size())
        return;
    Page& page = *pages[index];
    const Page& next = *pages[index + 1];
    if (next.base >= page.End()) {
        page.data.resize(next.base - page.base, 0); // the gap reads as zeros
        page.data.insert(page.data.end(), next.data.begin(), next.data.end());
    } else if (next.End() > page.End()) {
        // Overlap: this page holds the newer bytes; keep the next page's tail.
        uint32_t skip = page.End() - next.base;
        page.data.insert(page.data.end(), next.data.begin() + skip, next.data.end());
    }
    pages.erase(pages.begin() + index + 1);
}

uint8_t ROMImage::Checksum() const {
    uint32_t sum = 0;
    for (const auto& page : pages)
        for (uint8_t byte : page->data)
            sum += byte;
    return static_cast<uint8_t>(CHECKSUM_TOTAL - sum);
}

void ROMImage::Clear() {
    pages.clear();
    highWater = 0;
}

uint8_t ROMImage::ByteAt(uint32_t address) const {
    int index = FindPage(address);
    if (index < 0)
        return 0;
    const Page& page = *pages[index];
    uint32_t offset = address - page.base;
    return offset < page.Size() ? page.data[offset] : 0;
}

// The boot loader reads whole longs and refuses a file of any other length,
// so an image ending in byte or word data is completed with zeros.
void ROMImage::PadToLong() {
    static const uint8_t zeros[3] = {};
    if (uint32_t partial = highWater % 4)
        Write(highWater, zeros, 4 - partial);
}

std::vector<uint8_t> ROMImage::FileBytes(uint8_t clockMode, uint32_t clockFrequency) {
    Write(0, headerTemplate, sizeof headerTemplate);
    WriteLong(HEADER_CLOCK_FREQUENCY, clockFrequency);
    WriteByte(HEADER_CLOCK_MODE, clockMode);
    PadToLong();
    uint16_t end = static_cast<uint16_t>(highWater);
    WriteWord(HEADER_VARIABLE_AREA, end);
    WriteWord(HEADER_STACK_AREA, static_cast<uint16_t>(end + 8));
    WriteWord(HEADER_STACK_POINTER, static_cast<uint16_t>(end + 4));
    WriteWord(HEADER_PROGRAM_LENGTH, static_cast<uint16_t>(end - 16));
    WriteByte(HEADER_CHECKSUM, Checksum()); // computed while the byte still holds 0

    std::vector<uint8_t> bytes(highWater, 0); // gaps between pages read as zeros
    for (const auto& page : pages)
        std::copy(page->data.begin(), page->data.end(), bytes.begin() + page->base);
    return bytes;
}

bool ROMImage::WriteBinary(const char* fileName, uint8_t clockMode, uint32_t clockFrequency,
                           std::string* reason) {
    const std::vector<uint8_t> bytes = FileBytes(clockMode, clockFrequency);
    std::string why;
    bool written = fileName && daReda::WriteWholeFile(fileName, bytes.data(), bytes.size(), why);
    if (!fileName)
        why = "no file name";
    if (!written && reason)
        *reason = why;
    return written;
}
