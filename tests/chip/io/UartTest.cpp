#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "chip/io/SimTime.h"
#include "chip/io/UartDecoder.h"
#include "chip/io/UartEncoder.h"

namespace {

constexpr uint32_t BAUD = 115200;
// Bit edges at 115200 baud: k * 10^12 / 115200 picoseconds, rounded down.
constexpr uint64_t EDGES[] = {0,        8680555,  17361111, 26041666, 34722222, 43402777,
                              52083333, 60763888, 69444444, 78125000, 86805555};

// The frame of `value` as (time, level) changes from `start`, one per bit.
std::vector<std::pair<uint64_t, bool>> Frame(uint64_t start, uint8_t value) {
    uint16_t bits = 0x200 | value << 1;
    std::vector<std::pair<uint64_t, bool>> changes;
    for (int bit = 0; bit <= 10; ++bit)
        changes.push_back({start + EDGES[bit], bit == 10 || (bits >> bit & 1)});
    return changes;
}

struct DecoderFixture {
    std::string bytes;
    std::vector<uint64_t> times;
    UartDecoder decoder{BAUD, [this](uint8_t value, uint64_t time) {
                            bytes.push_back(static_cast<char>(value));
                            times.push_back(time);
                        }};
    void Play(const std::vector<std::pair<uint64_t, bool>>& changes) {
        for (auto [time, level] : changes)
            decoder.Change(time, level);
    }
};

TEST(UartDecoderTest, DecodesBackToBackFramesAtTheStopBitsMiddle) {
    DecoderFixture g;
    uint64_t start = 1000;
    const uint8_t values[] = {0x48, 0x00, 0xFF, 0x81};
    for (uint8_t value : values) {
        g.Play(Frame(start, value));
        start += EDGES[10];
    }
    // The last stop bit's middle: 9.5 bit times after its frame's start.
    uint64_t lastStart = start - EDGES[10];
    uint64_t stopMiddle = lastStart + SimTime::BitEdge(0, BAUD, 19);
    g.decoder.Advance(stopMiddle - 1);
    EXPECT_EQ(std::string("\x48\x00\xFF", 3), g.bytes);
    EXPECT_TRUE(g.decoder.InFrame());
    g.decoder.Advance(stopMiddle);
    EXPECT_EQ(std::string("\x48\x00\xFF\x81", 4), g.bytes);
    EXPECT_EQ(stopMiddle, g.times.back());
    EXPECT_EQ(0u, g.decoder.framingErrors);
}

TEST(UartDecoderTest, SamplesInTheMiddleOfEachBit) {
    // A line that goes wrong only just before or at a bit's middle.
    struct Case {
        const char* name;
        uint64_t glitchAt; // the data bit 0 (high for 0x01) is low from here ...
        uint64_t until;    // ... to here
        std::string expected;
    } cases[] = {
        // Bit 0 spans EDGES[1]..EDGES[2]; its middle is at 13020833.
        {"low up to the middle", 8680555, 13020833, "\x01"},
        {"low at the middle", 8680555, 13020834, std::string("\x00", 1)},
        {"low from the middle", 13020833, 17361111, std::string("\x00", 1)},
        {"low just after the middle", 13020834, 17361111, "\x01"},
    };
    for (const Case& c : cases) {
        DecoderFixture f;
        f.decoder.Change(0, false); // start bit
        f.decoder.Change(EDGES[1], true);
        f.decoder.Change(c.glitchAt, false);
        f.decoder.Change(c.until, true);
        f.decoder.Change(EDGES[2], false); // bits 1..7 are 0
        f.decoder.Change(EDGES[9], true);  // stop bit
        f.decoder.Advance(EDGES[10]);
        EXPECT_EQ(c.expected, f.bytes) << c.name;
    }
}

TEST(UartDecoderTest, IgnoresGlitchesAndCountsFramingErrors) {
    DecoderFixture f;
    // A low pulse shorter than half a bit is no start bit.
    f.decoder.Change(0, false);
    f.decoder.Change(4000000, true);
    f.decoder.Advance(EDGES[10] * 2);
    EXPECT_EQ("", f.bytes);
    EXPECT_FALSE(f.decoder.InFrame());
    // A stop bit that is low: no byte, one framing error, and the line has to
    // rise and fall again before the next frame counts.
    uint64_t t = EDGES[10] * 2;
    f.decoder.Change(t, false);
    f.decoder.Advance(t + EDGES[10] * 3);
    EXPECT_EQ("", f.bytes);
    EXPECT_EQ(1u, f.decoder.framingErrors);
    t += EDGES[10] * 3;
    f.decoder.Change(t, true);
    f.Play(Frame(t + EDGES[10], 'A'));
    f.decoder.Advance(t + EDGES[10] * 3);
    EXPECT_EQ("A", f.bytes);
}

TEST(UartEncoderTest, DrivesEachBitFromItsEdge) {
    UartEncoder encoder(BAUD);
    EXPECT_EQ(SimTime::NEVER, encoder.NextChange(0));
    encoder.Send(1000, 0x35); // 0011 0101: lowest bit first
    encoder.Send(0, 'Z');     // queued behind the first
    EXPECT_TRUE(encoder.Level(999));
    EXPECT_EQ(1000u, encoder.NextChange(999));
    const bool levels[] = {false, true, false, true, false, true, true, false, false, true};
    for (int bit = 0; bit < 10; ++bit) {
        EXPECT_EQ(levels[bit], encoder.Level(1000 + EDGES[bit])) << bit;
        EXPECT_EQ(levels[bit], encoder.Level(1000 + EDGES[bit + 1] - 1)) << bit;
        EXPECT_EQ(1000 + EDGES[bit + 1], encoder.NextChange(1000 + EDGES[bit])) << bit;
    }
    // The second frame's start bit follows the first stop bit at once.
    EXPECT_FALSE(encoder.Level(1000 + EDGES[10]));
    EXPECT_TRUE(encoder.Busy(1000 + 2 * EDGES[10] - 1));
    EXPECT_FALSE(encoder.Busy(1000 + 2 * EDGES[10]));
    EXPECT_TRUE(encoder.Level(1000 + 2 * EDGES[10]));
    EXPECT_EQ(SimTime::NEVER, encoder.NextChange(1000 + 2 * EDGES[10]));
}

TEST(UartEncoderTest, WhatItSendsDecodes) {
    for (uint32_t baud : {9600u, 115200u, 3000000u}) {
        UartEncoder encoder(baud);
        std::string decoded;
        UartDecoder decoder(
            baud, [&](uint8_t value, uint64_t) { decoded.push_back(static_cast<char>(value)); });
        const std::string text("Hello\x00\xFF\r\n", 9);
        for (char c : text)
            encoder.Send(0, static_cast<uint8_t>(c));
        for (uint64_t t = 0; t != SimTime::NEVER; t = encoder.NextChange(t))
            decoder.Change(t, encoder.Level(t));
        decoder.Advance(SimTime::PER_SECOND);
        EXPECT_EQ(text, decoded) << baud;
    }
}

} // namespace
