// The listing of whole images, and what is no image.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ImageFiles.h"
#include "tools/BinaryImage.h"
#include "tools/ImageListing.h"

namespace {

// Loads the bytes and returns the listing under the fixed name prog.binary. The vector is taken by
// value, so a test that passes its own copy can go on using it after the move into Load.
std::string Listing(std::vector<uint8_t> bytes) {
    BinaryImage image;
    std::string error;
    EXPECT_TRUE(image.Load(std::move(bytes), error)) << error;
    return ImageListing::Make(image, "prog.binary");
}

// Expects the load to be refused and returns the message, so that each refusal can be compared
// word for word.
std::string LoadError(std::vector<uint8_t> bytes) {
    BinaryImage image;
    std::string error;
    EXPECT_FALSE(image.Load(std::move(bytes), error));
    return error;
}

// Three longs make 32 + 12 = 44 bytes, $2C. The size-dependent fields follow from that: variable
// area $2C, stack area $2C + 8 = $34, stack pointer $2C + 4 = $30, program length $2C - 16 = $1C.
// The last long has no instruction form here and is listed as data.
TEST(ImageListing, ListsHeaderThenEveryLong) {
    EXPECT_EQ(Listing(MakeImage({0xA0FC0604, 0x5C7C0000, 0x10000000})),
              "; prog.binary: 44 bytes\n"
              "; clock frequency  12000000 Hz\n"
              "; clock mode       $00\n"
              "; checksum         $05, valid\n"
              "; program area     $0010\n"
              "; variable area    $002C\n"
              "; stack area       $0034\n"
              "; program counter  $0018\n"
              "; stack pointer    $0030\n"
              "; program length   $001C\n"
              "        mov $003, #$004                  ; hub $0020  cog $000  $A0FC0604\n"
              "        ret                              ; hub $0024  cog $001  $5C7C0000\n"
              "        long $10000000                   ; hub $0028  cog $002  $10000000\n");
}

TEST(ImageListing, ClockSettingsBecomeDirectives) {
    std::string listing = Listing(MakeImage({0}, 0x6F, 80000000));
    EXPECT_NE(listing.find("; clock frequency  80000000 Hz\n; clock mode       $6F\n"),
              std::string::npos);
    EXPECT_NE(listing.find("\n        clkmode $6F\n        clkfreq 80000000\n        nop "),
              std::string::npos)
        << listing;
    // A frequency alone still needs the mode first.
    EXPECT_NE(Listing(MakeImage({0}, 0, 5000000)).find("clkmode $00\n        clkfreq 5000000\n"),
              std::string::npos);
    // Mode 0 with MakeImage's default of 12000000 Hz leaves both directives out.
    EXPECT_EQ(Listing(MakeImage({0})).find("clkmode"), std::string::npos);
}

TEST(ImageListing, ReportsABadChecksumAndAreaFieldsThatDisagree) {
    std::vector<uint8_t> bytes = MakeImage({0xA0FC0604});
    // Byte 5 is the checksum, $0D before this. Adding 1 here and raising the variable area from
    // $24 to $40 adds $01 + $1C = $1D to the byte sum, which so goes from $14 to $31.
    bytes[5] = static_cast<uint8_t>(bytes[5] + 1);
    bytes[8] = 0x40; // variable area
    std::string listing = Listing(bytes);
    EXPECT_NE(listing.find("; checksum         $0E, invalid: the bytes add up to $31, not $14\n"),
              std::string::npos)
        << listing;
    EXPECT_NE(listing.find("; variable area    $0040, expected $0024 for this file\n"),
              std::string::npos)
        << listing;
    // Neither disagreement stops the listing: the code is still disassembled.
    EXPECT_NE(listing.find("mov $003, #$004"), std::string::npos);
}

TEST(ImageListing, EndsWithTheBytesAfterTheLastLong) {
    // cogforge pads its images to whole longs; a file from elsewhere may not be.
    std::vector<uint8_t> bytes = MakeImage({0xA0FC0604});
    // Added after the image was written, so the header still describes 36 bytes. The two bytes
    // start at $0024, right behind the only long.
    bytes.insert(bytes.end(), {0x01, 0x02});
    std::string listing = Listing(bytes);
    EXPECT_NE(listing.find("; prog.binary: 38 bytes\n"), std::string::npos);
    EXPECT_NE(listing.find("$A0FC0604\n        byte $01, $02                    ; hub $0024  cog "
                           "$001\n"),
              std::string::npos)
        << listing;
}

TEST(ImageListing, AHeaderAloneListsNoLines) {
    std::string listing = Listing(MakeImage({}));
    EXPECT_NE(listing.find("; prog.binary: 32 bytes\n"), std::string::npos);
    // Header lines start with a semicolon and statements with eight spaces, so a line break
    // followed by eight spaces would be a statement.
    EXPECT_EQ(listing.find("\n        "), std::string::npos) << listing;
}

TEST(BinaryImage, RefusesWhatIsNoImage) {
    std::vector<uint8_t> image = MakeImage({0xA0FC0604});
    EXPECT_EQ(LoadError({}), "not a .binary image: 0 bytes, the header alone has 32");
    EXPECT_EQ(LoadError(std::vector<uint8_t>(image.begin(), image.begin() + 31)),
              "not a .binary image: 31 bytes, the header alone has 32");
    std::vector<uint8_t> large = image;
    // One byte over the limit; the test below loads the largest size that is accepted.
    large.resize(0x8001);
    EXPECT_EQ(LoadError(large),
              "not a .binary image: 32769 bytes, more than the 32768 bytes of hub memory");
    // One flipped bit is enough for a refusal, in the fixed header words as well as in the loader,
    // up to byte 31, the last of the header.
    for (size_t offset : {6, 12, 18, 24, 31}) {
        std::vector<uint8_t> changed = image;
        changed[offset] ^= 0x01;
        EXPECT_EQ(LoadError(changed),
                  "not a .binary image: the header does not hold the boot loader cogforge writes")
            << "offset " << offset;
    }
}

TEST(BinaryImage, TakesAFullHubImage) {
    // (32768 - 32) / 4 = 8184 longs, which fill hub memory to its last byte.
    std::vector<uint32_t> longs((0x8000 - 0x20) / 4, 0xA0BC0604);
    BinaryImage image;
    std::string error;
    ASSERT_TRUE(image.Load(MakeImage(longs), error)) << error;
    EXPECT_EQ(image.Size(), 0x8000u);
    EXPECT_TRUE(image.ChecksumValid());
    EXPECT_EQ(image.Word(8), 0x8000); // variable area: the end of the image
    // Eight past the variable area: the field may point beyond hub memory and is stored as it is.
    EXPECT_EQ(image.Word(10), 0x8008);
}

} // namespace
