// Disassembly followed by assembly gives back every long bit for bit: the
// statements cogdis writes are fed to the real assembler, in this process.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "ImageFiles.h"
#include "asm/engine/Assembler.h"
#include "asm/engine/ROMImage.h"
#include "asm/frontend/KeywordTable.h"
#include "core/MemoryStream.h"
#include "tools/BinaryImage.h"
#include "tools/Disassembler.h"
#include "tools/ImageListing.h"

namespace {

constexpr uint32_t LONGS_PER_IMAGE = (ROMImage::HUB_SIZE - ROMImage::CODE_START) / 4;
constexpr size_t RANDOM_LONGS = 1000000;

// Every INSTR value with every Z, C, R, I combination and every condition,
// with random DEST and SRC fields, then random longs up to RANDOM_LONGS.
std::vector<uint32_t> TestLongs() {
    std::mt19937 random(20240611);
    std::vector<uint32_t> longs;
    for (uint32_t instr = 0; instr < 64; ++instr)
        for (uint32_t zcri = 0; zcri < 16; ++zcri)
            for (uint32_t condition = 0; condition < 16; ++condition)
                longs.push_back(instr << 26 | zcri << 22 | condition << 18 | (random() & 0x3FFFF));
    // The fields at their extremes, where the operand text is widest or zero.
    for (uint32_t instr = 0; instr < 64; ++instr)
        for (uint32_t fields : {0x00000u, 0x3FFFFu, 0x001FFu, 0x3FE00u})
            longs.push_back(instr << 26 | 0x003C0000u | fields);
    while (longs.size() < RANDOM_LONGS)
        longs.push_back(static_cast<uint32_t>(random()));
    return longs;
}

bool IsData(uint32_t word) {
    return Disassembler::Statement(word).compare(0, 5, "long ") == 0;
}

void Assemble(Assembler& assembler, const std::string& source) {
    daReda::MemoryStream stream;
    stream.Open(daReda::STREAM_READ | daReda::STREAM_WRITE);
    stream.Write(source.data(), static_cast<int32_t>(source.size()));
    stream.Seek(0, daReda::STREAM_SEEK_START);
    assembler.AssembleStream(stream, "roundtrip.asm");
}

// Assembles one statement per long and returns the longs the image holds
// from $20 on; `errors` counts what the assembler reported.
std::vector<uint32_t> AssembleBack(const std::vector<uint32_t>& longs, size_t first, size_t count,
                                   uint32_t& errors) {
    std::string source;
    source.reserve(count * 40);
    for (size_t i = first; i < first + count; ++i)
        source += "        " + Disassembler::Statement(longs[i]) + '\n';
    Assembler assembler(0);
    Assemble(assembler, source);
    errors = assembler.errorCount;
    std::vector<uint32_t> result(count);
    for (size_t i = 0; i < count; ++i) {
        uint32_t address = ROMImage::CODE_START + static_cast<uint32_t>(i) * 4;
        for (uint32_t b = 0; b < 4; ++b)
            result[i] |= static_cast<uint32_t>(assembler.image.ByteAt(address + b)) << (8 * b);
    }
    return result;
}

void ExpectRoundTrip(const std::vector<uint32_t>& longs) {
    size_t mismatches = 0;
    for (size_t first = 0; first < longs.size(); first += LONGS_PER_IMAGE) {
        size_t count = std::min<size_t>(LONGS_PER_IMAGE, longs.size() - first);
        uint32_t errors = 0;
        std::vector<uint32_t> back = AssembleBack(longs, first, count, errors);
        ASSERT_EQ(errors, 0u) << "in the image starting with long " << first;
        for (size_t i = 0; i < count && mismatches < 20; ++i) {
            if (back[i] == longs[first + i])
                continue;
            ++mismatches;
            ADD_FAILURE() << std::hex << "$" << longs[first + i] << " -> \""
                          << Disassembler::Statement(longs[first + i]) << "\" -> $" << back[i];
        }
    }
}

TEST(RoundTrip, EveryInstructionLongAssemblesBackBitForBit) {
    std::vector<uint32_t> longs;
    for (uint32_t word : TestLongs())
        if (!IsData(word))
            longs.push_back(word);
    ASSERT_GT(longs.size(), RANDOM_LONGS * 8 / 10);
    ExpectRoundTrip(longs);
}

TEST(RoundTrip, DataLongsAssembleBackBitForBit) {
    if (!KeywordTable::Find("long"))
        GTEST_SKIP() << "the long directive is not built yet";
    std::vector<uint32_t> longs;
    for (uint32_t word : TestLongs())
        if (IsData(word))
            longs.push_back(word);
    ASSERT_GT(longs.size(), RANDOM_LONGS / 32);
    ExpectRoundTrip(longs);
}

// The whole listing, header comments, clock directives and the bytes after
// the last long included, assembles to the same file.
TEST(RoundTrip, ListingAssemblesBackToTheSameFile) {
    for (const char* directive : {"long", "byte", "clkmode", "clkfreq"})
        if (!KeywordTable::Find(directive))
            GTEST_SKIP() << "the " << directive << " directive is not built yet";
    std::vector<uint32_t> longs = TestLongs();
    longs.resize(LONGS_PER_IMAGE - 1);
    std::vector<uint8_t> original = MakeImage(longs, 0x6F, 80000000, {0x12, 0x34, 0x56});
    BinaryImage image;
    std::string error;
    ASSERT_TRUE(image.Load(original, error)) << error;

    Assembler assembler(0);
    Assemble(assembler, ImageListing::Make(image, "original.binary"));
    ASSERT_EQ(assembler.errorCount, 0u);
    std::string path = TestFilePath("roundtrip.binary");
    ASSERT_TRUE(
        assembler.image.WriteBinary(path.c_str(), assembler.clockMode, assembler.clockFrequency));
    EXPECT_EQ(ReadBytes(path), original);
    std::remove(path.c_str());
}

} // namespace
