/*
 * Exercises the in-memory stream and CopyStream, which moves the rest of one stream into another.
 * Reads and writes share a single position, so the tests seek back before reading what they wrote.
 * Transfers report the number of bytes moved, with 0 when the mode forbids them, whereas seeks
 * report success as a bool.
 */
#include "core/MemoryStream.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

using namespace daReda;

namespace {

// Data() can be null, as it is after Close, and then gives an empty string. The size must not
// exceed what the stream holds, since that many bytes are copied without looking for a terminator.
std::string Contents(const MemoryStream& stream, int32_t size) {
    return stream.Data() ? std::string(reinterpret_cast<const char*>(stream.Data()), size) : "";
}

} // namespace

TEST(MemoryStream, WriteSeekReadRoundTrip) {
    MemoryStream stream;
    ASSERT_TRUE(stream.Open(STREAM_READ | STREAM_WRITE));
    EXPECT_TRUE(stream.EndOfStream());
    EXPECT_EQ(stream.Write("\x01\x02\x03\x04", 4), 4);
    EXPECT_EQ(stream.Size(), 4);
    EXPECT_EQ(stream.Tell(), 4);
    EXPECT_TRUE(stream.Seek(0, STREAM_SEEK_START));
    char buffer[8] = {};
    EXPECT_FALSE(stream.EndOfStream());
    // Eight bytes are wanted and four remain, so the count is short. The next read, at the end,
    // returns 0.
    EXPECT_EQ(stream.Read(buffer, 8), 4);
    EXPECT_EQ(std::memcmp(buffer, "\x01\x02\x03\x04", 4), 0);
    EXPECT_TRUE(stream.EndOfStream());
    EXPECT_EQ(stream.Read(buffer, 8), 0);
}

TEST(MemoryStream, WriteInTheMiddleOverwritesThenExtends) {
    MemoryStream stream;
    stream.Open(STREAM_READ | STREAM_WRITE);
    stream.Write("abcdef", 6);
    stream.Seek(2, STREAM_SEEK_START);
    EXPECT_EQ(stream.Write("XY", 2), 2);
    EXPECT_EQ(stream.Size(), 6);
    EXPECT_EQ(Contents(stream, 6), "abXYef");
    // One before the end of 6 bytes is position 5: '1' replaces 'f', then "23" extends the size to
    // 8.
    stream.Seek(-1, STREAM_SEEK_END);
    EXPECT_EQ(stream.Write("123", 3), 3);
    EXPECT_EQ(stream.Size(), 8);
    EXPECT_EQ(stream.Tell(), 8);
    EXPECT_EQ(Contents(stream, 8), "abXYe123");
}

TEST(MemoryStream, SeekTable) {
    // Positions 0 to 4 are valid, the end included, so 4 from the start succeeds and 5 fails. A
    // failed seek leaves the position at 2: -3 from the current position would be -1, and nothing
    // moves.
    struct Case {
        int32_t offset;
        uint8_t origin;
        bool valid;
        int32_t position; // after the seek, starting from position 2 of 4 bytes
    } const cases[] = {
        {0, STREAM_SEEK_START, true, 0},
        {4, STREAM_SEEK_START, true, 4},
        {-1, STREAM_SEEK_START, false, 2},
        {5, STREAM_SEEK_START, false, 2},
        {1, STREAM_SEEK_END, false, 2},
        {-4, STREAM_SEEK_END, true, 0},
        {-5, STREAM_SEEK_END, false, 2},
        {0, STREAM_SEEK_END, true, 4},
        {-2, STREAM_SEEK_CURRENT, true, 0},
        {-3, STREAM_SEEK_CURRENT, false, 2},
        {2, STREAM_SEEK_CURRENT, true, 4},
        {3, STREAM_SEEK_CURRENT, false, 2},
        {1, 3, false, 2}, // an unknown origin is a failed seek
    };
    // A new stream for each case, so that one seek cannot shift the starting point of the next.
    for (const Case& c : cases) {
        MemoryStream stream;
        stream.Open(STREAM_READ | STREAM_WRITE);
        stream.Write("abcd", 4);
        stream.Seek(2, STREAM_SEEK_START);
        EXPECT_EQ(stream.Seek(c.offset, c.origin), c.valid)
            << c.offset << " from " << int(c.origin);
        EXPECT_EQ(stream.Tell(), c.position) << c.offset << " from " << int(c.origin);
    }
}

TEST(MemoryStream, ModeFlagsGateTheTransfers) {
    MemoryStream stream;
    char buffer[4];
    EXPECT_EQ(stream.Write("ab", 2), 0); // not opened
    stream.Open(STREAM_WRITE);
    EXPECT_EQ(stream.Write("ab", 2), 2);
    stream.Seek(0, STREAM_SEEK_START);
    // Two bytes lie ahead after the seek, so the 0 comes from the missing STREAM_READ and not from
    // reaching the end.
    EXPECT_EQ(stream.Read(buffer, 2), 0);
    stream.Open(STREAM_READ);
    EXPECT_EQ(stream.Size(), 0); // reopening discards the contents
    EXPECT_EQ(stream.Write("ab", 2), 0);
    EXPECT_EQ(stream.Size(), 0);
}

TEST(MemoryStream, CloseDiscardsButKeepsTheMode) {
    MemoryStream stream;
    stream.Open(STREAM_READ | STREAM_WRITE);
    stream.Write("abc", 3);
    stream.Close();
    EXPECT_EQ(stream.Size(), 0);
    EXPECT_EQ(stream.Tell(), 0);
    EXPECT_EQ(stream.Data(), nullptr);
    // Writing works without another Open, because Close leaves the mode flags in place.
    EXPECT_EQ(stream.Write("z", 1), 1);
}

TEST(CopyStream, CopiesFromTheCurrentPositionToTheEnd) {
    MemoryStream source, destination;
    source.Open(STREAM_READ | STREAM_WRITE);
    std::string text;
    for (int i = 0; i < 3000; ++i)
        text += char('a' + i % 26);
    source.Write(text.data(), int32_t(text.size()));
    // Copying starts here, not at the beginning: the destination should get 2900 bytes, the first
    // being 'w' (100 % 26 = 22).
    source.Seek(100, STREAM_SEEK_START);
    destination.Open(STREAM_READ | STREAM_WRITE);
    EXPECT_TRUE(CopyStream(destination, source));
    EXPECT_EQ(Contents(destination, destination.Size()), text.substr(100));
}

TEST(CopyStream, EmptySourceWritesNothingAndShortWriteFails) {
    MemoryStream empty, destination;
    empty.Open(STREAM_READ | STREAM_WRITE);
    destination.Open(STREAM_READ | STREAM_WRITE);
    EXPECT_TRUE(CopyStream(destination, empty));
    EXPECT_EQ(destination.Size(), 0);

    MemoryStream source, readOnly;
    source.Open(STREAM_READ | STREAM_WRITE);
    source.Write("data", 4);
    // Without this the source would be at its end, and the copy would succeed with nothing to
    // write. Now the read-only destination accepts 0 of 4 bytes, which makes it fail.
    source.Seek(0, STREAM_SEEK_START);
    readOnly.Open(STREAM_READ);
    EXPECT_FALSE(CopyStream(readOnly, source));
    EXPECT_FALSE(CopyStream(nullptr, &source));
}
