// The fast load's CRC-32, frames and reports, byte for byte.

#include "loader/FastLoadFrame.h"

#include <string>

#include <gtest/gtest.h>

#include "loader/Crc32.h"

using namespace FastLoadFrame;

TEST(Crc32Test, MatchesTheStandardCheckValues) {
    const struct {
        std::string text;
        uint32_t crc;
    } cases[] = {
        {"", 0x00000000u},
        {"a", 0xE8B7BE43u},
        {"123456789", 0xCBF43926u},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
    };
    for (const auto& c : cases) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(c.text.data());
        EXPECT_EQ(Crc32(bytes, c.text.size()), c.crc) << c.text;
        // In two pieces, as stage 2 and the host take a frame.
        const size_t half = c.text.size() / 2;
        // For the nine digits the pieces are 4 and 5 bytes; for the empty text both are empty, so
        // start and finish alone must give 0.
        uint32_t running = Crc32Update(CRC32_START, bytes, half);
        running = Crc32Update(running, bytes + half, c.text.size() - half);
        EXPECT_EQ(Crc32Finish(running), c.crc) << c.text;
    }
}

TEST(FastLoadFrameTest, EncodesTypeLengthArgumentPayloadAndCrc) {
    const uint8_t payload[] = {0x11, 0x22, 0x33};
    const std::vector<uint8_t> frame = Encode(TYPE_DATA, 0x0201, payload, 3);
    // Type, then length 3 and argument 0x0201 as two bytes each, low byte first, then the payload:
    // five header bytes before the three of data.
    const std::vector<uint8_t> head = {0x44, 0x03, 0x00, 0x01, 0x02, 0x11, 0x22, 0x33};
    ASSERT_EQ(frame.size(), head.size() + 4);
    EXPECT_EQ(std::vector<uint8_t>(frame.begin(), frame.begin() + 8), head);
    // The CRC covers header and payload together and follows them low byte first.
    const uint32_t crc = Crc32(head.data(), head.size());
    EXPECT_EQ(frame[8], uint8_t(crc));
    EXPECT_EQ(frame[9], uint8_t(crc >> 8));
    EXPECT_EQ(frame[10], uint8_t(crc >> 16));
    EXPECT_EQ(frame[11], uint8_t(crc >> 24));

    // A run frame has no payload: header and CRC only.
    EXPECT_EQ(Encode(TYPE_RUN, 8192, nullptr, 0).size(), HEADER_SIZE + CRC_SIZE);
}

TEST(FastLoadFrameTest, DecodesOnlyWholeFramesWhoseCrcChecks) {
    const uint8_t payload[] = {1, 2, 3, 4, 5};
    std::vector<uint8_t> frame = Encode(TYPE_DATA, 0x7F00, payload, 5);
    Decoded decoded = Decode(frame.data(), frame.size());
    ASSERT_TRUE(decoded.valid);
    EXPECT_EQ(decoded.type, TYPE_DATA);
    EXPECT_EQ(decoded.argument, 0x7F00);
    EXPECT_EQ(decoded.payload, std::vector<uint8_t>(payload, payload + 5));

    EXPECT_FALSE(Decode(frame.data(), frame.size() - 1).valid); // cut short
    // The whole frame is 14 bytes: 5 of header, 5 of payload and 4 of CRC. Three bytes do not even
    // hold a header.
    EXPECT_FALSE(Decode(frame.data(), 3).valid);
    // Damage anywhere must be noticed: in a length byte it makes the header disagree with the
    // bytes present (5 becomes 21), elsewhere the CRC no longer matches, since a CRC-32 catches a
    // single flipped bit.
    for (size_t i = 0; i < frame.size(); ++i) {
        std::vector<uint8_t> damaged = frame;
        damaged[i] ^= 0x10;
        EXPECT_FALSE(Decode(damaged.data(), damaged.size()).valid) << "byte " << i;
    }
}

TEST(FastLoadFrameTest, ReportsAreACodeAndAWordLowByteFirst) {
    // The word is 0x34 + 0x12 * 256 = 0x1234.
    const uint8_t bytes[] = {REPORT_VERIFY_FAILED, 0x34, 0x12};
    const Report report = DecodeReport(bytes);
    EXPECT_EQ(report.code, REPORT_VERIFY_FAILED);
    EXPECT_EQ(report.argument, 0x1234);
}
