/*
 * Fills a sparse memory image through its write calls, saves it as a binary file and checks the
 * bytes that come back. Data is held in pages ordered by address; writes that touch or overlap
 * join them, and saving adds a 32-byte header, fills gaps with zeros and pads the end to a whole
 * long. Most tests go through one helper that writes, reads and deletes a temporary file, then
 * look at header words, data and the byte sum. The last tests cover page lookup and failed writes.
 */
#include "asm/engine/ROMImage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <numeric>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// TEST_BINARY_DIR is a string set by the build. Each test passes its own name, so tests running in
// parallel do not overwrite each other's file.
std::string TempPath(const char* name) {
    return std::string(TEST_BINARY_DIR) + "/romimage_" + name;
}

std::vector<uint8_t> ReadFile(const std::string& path) {
    // Binary mode keeps the bytes unchanged, and the empty braces build the end-of-stream
    // iterator. A file that cannot be opened gives an empty vector.
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::vector<uint8_t> WriteAndRead(ROMImage& image, const char* name, uint8_t mode = 0,
                                  uint32_t frequency = 12000000) {
    std::string path = TempPath(name);
    EXPECT_TRUE(image.WriteBinary(path.c_str(), mode, frequency));
    auto bytes = ReadFile(path);
    // Deletes the file once its bytes are in memory, so later runs start without it.
    std::remove(path.c_str());
    return bytes;
}

unsigned Word(const std::vector<uint8_t>& bytes, size_t offset) {
    // Reads a 16-bit value, low byte first; the shift binds tighter than the OR. There is no
    // bounds check, so `offset + 1` must lie inside the file.
    return bytes[offset] | bytes[offset + 1] << 8;
}

unsigned ByteSum(const std::vector<uint8_t>& bytes) {
    // The unsigned start value makes the sum run in full width; the mask then keeps it modulo 256.
    return std::accumulate(bytes.begin(), bytes.end(), 0u) & 0xFF;
}

TEST(ROMImage, OneLongGivesHeaderFieldsAndChecksum) {
    ROMImage image;
    EXPECT_EQ(4u, image.WriteLong(0x20, 0xA0BC0604));
    auto file = WriteAndRead(image, "one.binary");
    // The clock frequency comes first, low byte first: 12000000 is 0x00B71B00. The image ends at
    // 32 + 4 = 36, from which 44, 40 and 20 follow as end + 8, end + 4 and end - 16. Byte 5, the
    // checksum, is copied from the file itself, so only the byte sum below really tests it.
    const std::vector<uint8_t> expected = {
        0x00, 0x1B, 0xB7, 0x00, 0x00, file[5], 0x10, 0x00, 36,   0x00, 44,   0x00,
        0x18, 0x00, 40,   0x00, 20,   0x00,    0x02, 0x00, 0x08, 0x00, 0x00, 0x00,
        0x35, 0x37, 0x04, 0x35, 0x2C, 0x00,    0x00, 0x00, 0x04, 0x06, 0xBC, 0xA0,
    };
    EXPECT_EQ(expected, file);
    EXPECT_EQ(0x14u, ByteSum(file));
}

TEST(ROMImage, ImageEndingInBytesIsPaddedToAWholeLong) {
    ROMImage image;
    const uint8_t text[] = {'A', 'B', 'C', 'D', 'E'};
    // Five bytes from $20 end at 37, which is rounded up to 40.
    image.Write(0x20, text, sizeof text);
    auto file = WriteAndRead(image, "padded.binary");
    ASSERT_EQ(40u, file.size()); // the loader takes whole longs only
    EXPECT_EQ(40, file[8]);      // H, the end of the image, includes the padding
    const std::vector<uint8_t> tail(file.begin() + 32, file.end());
    EXPECT_EQ((std::vector<uint8_t>{'A', 'B', 'C', 'D', 'E', 0, 0, 0}), tail);
    EXPECT_EQ(0x14u, ByteSum(file));
}

TEST(ROMImage, ClockFieldsAndAreaFieldsOfALargerImage) {
    ROMImage image;
    for (uint32_t i = 0; i < 100; ++i)
        image.WriteLong(0x20 + 4 * i, i * 0x01010101u);
    auto file = WriteAndRead(image, "clock.binary", 0x6F, 80000000);
    ASSERT_EQ(32u + 400u, file.size());
    EXPECT_EQ(80000000u,
              file[0] | file[1] << 8 | file[2] << 16 | static_cast<unsigned>(file[3]) << 24);
    EXPECT_EQ(0x6F, file[4]);
    // 32 header bytes and 100 longs. At 432 the end no longer fits in one byte, so both halves of
    // each word are tested.
    const unsigned h = 432;
    EXPECT_EQ(h, Word(file, 8));
    EXPECT_EQ(h + 8, Word(file, 10));
    EXPECT_EQ(h + 4, Word(file, 14));
    EXPECT_EQ(h - 16, Word(file, 16));
    EXPECT_EQ(0x14u, ByteSum(file));
}

TEST(ROMImage, RegionsApartAreJoinedWithZeros) {
    ROMImage image;
    image.WriteLong(0x40, 0x11111111);
    image.WriteLong(0x20, 0x22222222);
    // The first region ends at $24 and the second starts at $40, so they do not touch and stay
    // separate pages, although they were written in reverse order.
    EXPECT_EQ(2u, image.pages.size());
    auto file = WriteAndRead(image, "gap.binary");
    ASSERT_EQ(0x44u, file.size());
    EXPECT_EQ(0x22, file[0x20]);
    for (size_t i = 0x24; i < 0x40; ++i)
        EXPECT_EQ(0, file[i]) << i;
    EXPECT_EQ(0x11, file[0x43]);
    EXPECT_EQ(2u, image.pages.size()); // the header joined the page it touches
    EXPECT_EQ(0x14u, ByteSum(file));
}

TEST(ROMImage, BytesBelowTheHeaderEndAreReplacedByTheHeader) {
    ROMImage image;
    image.WriteLong(0x10, 0xFFFFFFFF);
    image.WriteLong(0x20, 0x01020304);
    auto file = WriteAndRead(image, "low.binary");
    ASSERT_EQ(36u, file.size());
    EXPECT_EQ(0x35, file[0x18]);
    // These bytes held 0xFF from the write at $10, so the values seen here can only come from the
    // header.
    EXPECT_EQ(0x02, file[0x12]);
    EXPECT_EQ(0x00, file[0x13]);
}

TEST(ROMImage, WritesThatTouchOrOverlapPagesMergeAndTheLaterWriteWins) {
    ROMImage image;
    image.WriteLong(0x100, 0xAAAAAAAA);
    image.WriteLong(0x108, 0xBBBBBBBB);
    EXPECT_EQ(2u, image.pages.size());
    image.WriteLong(0x104, 0xCCCCCCCC); // ends exactly at the next page
    ASSERT_EQ(1u, image.pages.size());
    EXPECT_EQ(0x100u, image.pages[0]->base);
    EXPECT_EQ(12u, image.pages[0]->Size());
    // A long reservation over later pages: flat memory, last write wins.
    image.WriteLong(0x200, 0xDDDDDDDD);
    image.WriteLong(0x210, 0xEEEEEEEE);
    // The fill runs from $F0 to $F0 + $118 = $208, exclusive. It swallows the pages at $100 and
    // $200 but stops short of $210, which leaves two pages.
    std::vector<uint8_t> fill(0x118, 0x55);
    EXPECT_EQ(0x118u, image.Write(0xF0, fill.data(), 0x118)); // $F0 to $207
    ASSERT_EQ(2u, image.pages.size());
    EXPECT_EQ(0x55, image.ByteAt(0x100));
    EXPECT_EQ(0x55, image.ByteAt(0x203));
    EXPECT_EQ(0xEE, image.ByteAt(0x210));
    // An address between two pages reads as 0.
    EXPECT_EQ(0u, image.ByteAt(0x20C));
    EXPECT_EQ(0x214u, image.highWater);
}

TEST(ROMImage, NothingIsStoredAtOrPastTheEndOfHubMemory) {
    ROMImage image;
    // Only the two low bytes fit below $8000, and the return value counts the bytes stored.
    EXPECT_EQ(2u, image.WriteLong(0x7FFE, 0x12345678));
    EXPECT_EQ(0x8000u, image.highWater);
    EXPECT_EQ(0x78, image.ByteAt(0x7FFE));
    EXPECT_EQ(0u, image.WriteByte(0x8000, 1));
    EXPECT_EQ(0u, image.WriteLong(0xFFFFFFFE, 1)); // no wrap-around into low memory
    EXPECT_EQ(0x8000u, image.highWater);
    auto file = WriteAndRead(image, "full.binary");
    EXPECT_EQ(0x8000u, file.size());
    EXPECT_EQ(0x14u, ByteSum(file));
}

TEST(ROMImage, FindPageAndNewPageKeepAddressOrder) {
    ROMImage image;
    EXPECT_EQ(-1, image.FindPage(0x20));
    EXPECT_EQ(0, image.NewPage(0x40));
    // Inserting $20 in front moves the page at $40 from index 0 to 1, so an index returned earlier
    // may be out of date after another insertion.
    EXPECT_EQ(0, image.NewPage(0x20));
    EXPECT_EQ(2, image.NewPage(0x60));
    EXPECT_EQ(0, image.FindPage(0x20)); // an empty page holds its base
    EXPECT_EQ(-1, image.FindPage(0x21));
    EXPECT_EQ(1, image.FindPage(0x40));
    image.Clear();
    EXPECT_TRUE(image.pages.empty());
    EXPECT_EQ(0u, image.highWater);
}

TEST(ROMImage, UnwritableFileGivesTheSystemsReason) {
    ROMImage image;
    image.WriteLong(0x20, 1);
    std::string reason;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(image.WriteBinary("/nonexistent-dir/out.binary", 0, 12000000, &reason));
    EXPECT_EQ("", testing::internal::GetCapturedStderr()); // the caller reports it
    EXPECT_EQ("No such file or directory", reason);
}

// A device is written directly, and a failed write leaves its node: a link
// to /dev/full stands in for `-o /dev/full`, which as root would otherwise
// lose the device.
TEST(ROMImage, FailedWriteLeavesTheTargetAsItWas) {
    // The process id keeps simultaneous runs from sharing a link. A leftover link is removed first
    // because symlink fails if the path exists.
    const std::string link = TempPath(("full_" + std::to_string(getpid())).c_str());
    std::remove(link.c_str());
    ASSERT_EQ(0, symlink("/dev/full", link.c_str()));
    ROMImage image;
    image.WriteLong(0x20, 1);
    std::string reason;
    // On Linux /dev/full can be opened, but writing to it fails for lack of space, so this
    // exercises a failure after the open.
    EXPECT_FALSE(image.WriteBinary(link.c_str(), 0, 12000000, &reason));
    EXPECT_EQ("No space left on device", reason);
    struct stat info;
    // lstat looks at the link itself; stat would follow it to the device and miss a removed link
    // only by its name.
    EXPECT_EQ(0, lstat(link.c_str(), &info)) << "the link to the device was removed";
    std::remove(link.c_str());
}

} // namespace
