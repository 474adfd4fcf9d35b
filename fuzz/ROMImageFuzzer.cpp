// Drives the memory image with a fuzzed sequence of writes (any address,
// including past hub memory and next to the 32-bit wrap) and clears, checks
// every step against a plain 32 KB model, then writes the .binary file and
// checks it byte for byte: header fields, the model's bytes, the checksum.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "asm/engine/ROMImage.h"
#include "fuzz/FuzzScratch.h"

namespace {

constexpr uint32_t HUB = ROMImage::HUB_SIZE;

struct Model {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(HUB, 0);
    uint32_t highWater = 0;
};

void Fail(const char* what, uint32_t at = 0, uint32_t got = 0, uint32_t wanted = 0) {
    std::fprintf(stderr, "%s at $%X: got $%X, expected $%X\n", what, at, got, wanted);
    std::abort();
}

uint32_t PickAddress(FuzzedDataProvider& input) {
    const uint32_t raw = input.ConsumeIntegral<uint32_t>();
    switch (input.ConsumeIntegralInRange<int>(0, 3)) {
    case 0:
        return raw % (HUB + 16); // around the end of hub memory
    case 1:
        return UINT32_MAX - raw % 8; // next to the wrap
    case 2:
        return raw;
    default:
        return raw % 64; // the header
    }
}

void Store(Model& model, uint32_t address, const std::vector<uint8_t>& bytes, uint32_t stored) {
    const uint64_t room = address < HUB ? HUB - address : 0;
    const uint32_t expected = static_cast<uint32_t>(std::min<uint64_t>(bytes.size(), room));
    if (stored != expected)
        Fail("bytes stored", address, stored, expected);
    std::copy(bytes.begin(), bytes.begin() + expected, model.bytes.begin() + address);
    if (expected > 0)
        model.highWater = std::max(model.highWater, address + expected);
}

void CheckPages(const ROMImage& image) {
    for (size_t i = 0; i < image.pages.size(); ++i) {
        const ROMImage::Page& page = *image.pages[i];
        if (page.End() > HUB || page.End() < page.base)
            Fail("page past hub memory", page.base, page.End(), HUB);
        if (i + 1 < image.pages.size() && image.pages[i + 1]->base <= page.End())
            Fail("pages touch or overlap", page.base, image.pages[i + 1]->base, page.End());
    }
}

void CheckRange(const ROMImage& image, const Model& model, uint32_t address, size_t length) {
    for (size_t i = 0; i < length + 2 && address + i < HUB; ++i) {
        const uint32_t at = static_cast<uint32_t>(address + i);
        if (image.ByteAt(at) != model.bytes[at])
            Fail("byte", at, image.ByteAt(at), model.bytes[at]);
    }
    if (image.highWater != model.highWater)
        Fail("high water", 0, image.highWater, model.highWater);
}

void Step(FuzzedDataProvider& input, ROMImage& image, Model& model) {
    const int operation = input.ConsumeIntegralInRange<int>(0, 4);
    if (operation == 4) {
        image.Clear();
        model = Model();
        return;
    }
    const uint32_t address = PickAddress(input);
    std::vector<uint8_t> bytes;
    uint32_t stored = 0;
    if (operation == 0) {
        bytes = input.ConsumeBytes<uint8_t>(input.ConsumeIntegralInRange<size_t>(0, 300));
        stored = image.Write(address, bytes.data(), static_cast<uint32_t>(bytes.size()));
    } else {
        const uint32_t value = input.ConsumeIntegral<uint32_t>();
        const uint32_t count = operation == 1 ? 1 : operation == 2 ? 2 : 4;
        for (uint32_t i = 0; i < count && (i == 0 || address + i != 0); ++i)
            bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
        stored = operation == 1   ? image.WriteByte(address, static_cast<uint8_t>(value))
                 : operation == 2 ? image.WriteWord(address, static_cast<uint16_t>(value))
                                  : image.WriteLong(address, value);
    }
    Store(model, address, bytes, stored);
    CheckPages(image);
    CheckRange(image, model, address >= 2 ? address - 2 : 0, bytes.size() + 2);
}

uint32_t Le(const std::vector<uint8_t>& file, size_t at, int count) {
    uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = value << 8 | file[at + i];
    return value;
}

void CheckFile(const std::vector<uint8_t>& file, const Model& model, uint8_t mode, uint32_t hz) {
    // The file ends at the first whole long after the highest byte written.
    const uint32_t end = (std::max<uint32_t>(model.highWater, ROMImage::CODE_START) + 3) & ~3u;
    if (file.size() != end)
        Fail("file size", 0, static_cast<uint32_t>(file.size()), end);
    uint8_t sum = 0;
    for (uint8_t byte : file)
        sum = static_cast<uint8_t>(sum + byte);
    if (sum != ROMImage::CHECKSUM_TOTAL)
        Fail("checksum total", 0, sum, ROMImage::CHECKSUM_TOTAL);
    const uint16_t h = static_cast<uint16_t>(end);
    const struct {
        size_t at;
        int count;
        uint32_t wanted;
    } fields[] = {
        {0, 4, hz},
        {4, 1, mode},
        {6, 2, 0x10},
        {8, 2, h},
        {10, 2, static_cast<uint16_t>(h + 8)},
        {12, 2, 0x18},
        {14, 2, static_cast<uint16_t>(h + 4)},
        {16, 2, static_cast<uint16_t>(h - 16)},
    };
    for (const auto& field : fields)
        if (Le(file, field.at, field.count) != field.wanted)
            Fail("header field", static_cast<uint32_t>(field.at), Le(file, field.at, field.count),
                 field.wanted);
    for (uint32_t at = ROMImage::CODE_START; at < end; ++at)
        if (file[at] != model.bytes[at])
            Fail("file byte", at, file[at], model.bytes[at]);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzScratch scratch;
    FuzzedDataProvider input(data, size);
    ROMImage image;
    Model model;
    while (input.remaining_bytes() > 0)
        Step(input, image, model);

    const uint8_t mode = input.ConsumeIntegral<uint8_t>();
    const uint32_t hz = input.ConsumeIntegral<uint32_t>();
    const std::string path = scratch.Path("image.binary");
    if (!image.WriteBinary(path.c_str(), mode, hz))
        Fail("file not written");
    std::ifstream in(path, std::ios::binary);
    CheckFile(std::vector<uint8_t>{std::istreambuf_iterator<char>(in), {}}, model, mode, hz);
    return 0;
}
