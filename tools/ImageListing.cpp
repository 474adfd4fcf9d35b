#include "tools/ImageListing.h"

#include <cstdarg>
#include <cstdio>

#include "tools/BinaryImage.h"
#include "tools/Disassembler.h"

namespace {

#if defined(__GNUC__)
__attribute__((format(printf, 2, 3)))
#endif
void Append(std::string& out, const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    out += text;
}

void AppendHeader(std::string& out, const BinaryImage& image, const std::string& name) {
    Append(out, "; %.200s: %u bytes\n", name.c_str(), image.Size());
    Append(out, "; %-16s %u Hz\n", "clock frequency", image.ClockFrequency());
    Append(out, "; %-16s $%02X\n", "clock mode", image.ClockMode());
    if (image.ChecksumValid())
        Append(out, "; %-16s $%02X, valid\n", "checksum", image.Checksum());
    else
        Append(out, "; %-16s $%02X, invalid: the bytes add up to $%02X, not $%02X\n", "checksum",
               image.Checksum(), image.ByteSum(), BinaryImage::CHECKSUM_TOTAL);
    for (int i = 0; i < BinaryImage::areaFieldCount; ++i) {
        const BinaryImage::AreaField& field = BinaryImage::areaFields[i];
        uint16_t value = image.Word(field.offset);
        uint16_t expected = image.ExpectedValue(field);
        if (value == expected)
            Append(out, "; %-16s $%04X\n", field.name, value);
        else
            Append(out, "; %-16s $%04X, expected $%04X for this file\n", field.name, value,
                   expected);
    }
}

// A source without clock directives gets mode 0 and 12 MHz; anything else
// needs both directives, the mode first.
void AppendClock(std::string& out, const BinaryImage& image) {
    if (image.ClockMode() == 0 && image.ClockFrequency() == ROMImage::DEFAULT_CLOCK_FREQUENCY)
        return;
    Append(out, "        clkmode $%02X\n", image.ClockMode());
    Append(out, "        clkfreq %u\n", image.ClockFrequency());
}

} // namespace

std::string ImageListing::Make(const BinaryImage& image, const std::string& name) {
    std::string out;
    AppendHeader(out, image, name);
    AppendClock(out, image);
    uint32_t address = BinaryImage::HEADER_SIZE;
    for (; address + 4 <= image.Size(); address += 4)
        out += Disassembler::Line(address, image.Long(address)) + '\n';
    if (address < image.Size())
        out +=
            Disassembler::ByteLine(address, &image.bytes[address], image.Size() - address) + '\n';
    return out;
}
