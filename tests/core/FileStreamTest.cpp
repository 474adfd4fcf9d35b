/*
 * Checks the disk-backed stream against the file system: which open modes create, truncate or
 * append, which requests are refused, how the position moves, and who closes an attached FILE. The
 * fixture gives a test its own directory and one path inside it. Put and Get go around the stream
 * with plain ofstream and ifstream, so the bytes on disk are judged independently of the class
 * under test. A test closes or flushes the stream before it calls Get, because written bytes could
 * otherwise still sit in a buffer.
 */
#include "core/FileStream.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <unistd.h>

using namespace daReda;
namespace fs = std::filesystem;

namespace {

class FileStreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        // One directory per test and process: ctest runs the tests in parallel.
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::path(TEST_BINARY_DIR) /
              ("filestream-" + std::string(test->name()) + "-" + std::to_string(getpid()));
        // Process ids are reused, so a killed earlier run may have left a directory of this name.
        // Removing a path that does not exist is not an error.
        fs::remove_all(dir);
        fs::create_directories(dir);
        path = (dir / "data.bin").string();
    }
    void TearDown() override { fs::remove_all(dir); }

    // The temporary ofstream is destroyed at the end of the statement, which closes the file, so
    // the text is on disk before a stream opens it. Earlier contents are replaced.
    void Put(const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
    std::string Get() const {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path dir;
    std::string path;
};

} // namespace

TEST_F(FileStreamTest, ReadModeReadsAndRefusesWrites) {
    Put("hello");
    FileStream stream;
    ASSERT_TRUE(stream.Open(path.c_str(), STREAM_READ));
    EXPECT_EQ(stream.Mode(), STREAM_READ);
    EXPECT_EQ(stream.Write("x", 1), 0);
    char buffer[16] = {};
    // Asking for 16 bytes of a 5-byte file gives the short count 5. The zeroed buffer supplies the
    // terminator that the string comparison needs.
    EXPECT_EQ(stream.Read(buffer, sizeof buffer), 5);
    EXPECT_STREQ(buffer, "hello");
    EXPECT_TRUE(stream.EndOfStream());
    stream.Close();
    EXPECT_FALSE(stream.IsOpen());
    EXPECT_EQ(Get(), "hello");
}

TEST_F(FileStreamTest, WriteModesCreateOrTruncate) {
    // Adding STREAM_READ to STREAM_WRITE still truncates. The old text is longer than "new", so a
    // file that was merely overwritten would show a leftover tail.
    for (int32_t mode : {int32_t(STREAM_WRITE), int32_t(STREAM_READ | STREAM_WRITE)}) {
        Put("previous contents");
        FileStream stream;
        ASSERT_TRUE(stream.Open(path.c_str(), mode));
        EXPECT_EQ(stream.Write("new", 3), 3);
        stream.Close();
        EXPECT_EQ(Get(), "new") << mode;
    }
    fs::remove(path);
    FileStream stream;
    ASSERT_TRUE(stream.Open(path.c_str(), STREAM_WRITE));
    stream.Close();
    EXPECT_TRUE(fs::exists(path));
}

TEST_F(FileStreamTest, AppendKeepsTheContents) {
    Put("old");
    FileStream stream;
    ASSERT_TRUE(stream.Open(path.c_str(), STREAM_WRITE | STREAM_APPEND));
    // STREAM_APPEND only affects the opening: Mode() reports plain STREAM_WRITE afterwards. Given
    // alone, as in the second Open below, it implies writing.
    EXPECT_EQ(stream.Mode(), STREAM_WRITE);
    EXPECT_EQ(stream.Write("+new", 4), 4);
    stream.Close();
    EXPECT_EQ(Get(), "old+new");
    ASSERT_TRUE(stream.Open(path.c_str(), STREAM_APPEND));
    EXPECT_EQ(stream.Mode(), STREAM_WRITE);
    stream.Write("!", 1);
    stream.Close();
    EXPECT_EQ(Get(), "old+new!");
}

TEST_F(FileStreamTest, RefusedRequests) {
    Put("x");
    FileStream stream;
    EXPECT_FALSE(stream.Open(STREAM_READ)); // needs a path
    for (int32_t mode : {0, int32_t(STREAM_ATTACHED), int32_t(STREAM_READ | STREAM_ATTACHED), 1})
        EXPECT_FALSE(stream.Open(path.c_str(), mode)) << mode;
    EXPECT_FALSE(stream.Open((dir / "missing" / "x").string().c_str(), STREAM_READ));
    EXPECT_FALSE(stream.Open(nullptr, STREAM_READ));
    // None of the refused attempts may leave the stream half open. A closed stream then answers
    // with neutral values, and EndOfStream is true so that a read loop would stop.
    EXPECT_FALSE(stream.IsOpen());
    EXPECT_EQ(stream.Read(nullptr, 0), 0);
    EXPECT_FALSE(stream.Seek(0, STREAM_SEEK_START));
    EXPECT_EQ(stream.Tell(), 0);
    EXPECT_EQ(stream.Size(), 0);
    EXPECT_TRUE(stream.EndOfStream());
}

TEST_F(FileStreamTest, SizeLeavesThePositionAndSeekMoves) {
    Put("0123456789");
    FileStream stream;
    ASSERT_TRUE(stream.Open(path.c_str(), STREAM_READ));
    // The seek away from the start matters: a Size() that went to the end without coming back
    // would show in Tell() and in the next byte, which has to be '3'.
    EXPECT_TRUE(stream.Seek(3, STREAM_SEEK_START));
    EXPECT_EQ(stream.Size(), 10);
    EXPECT_EQ(stream.Tell(), 3);
    char c = 0;
    EXPECT_EQ(stream.Read(&c, 1), 1);
    EXPECT_EQ(c, '3');
    // Two before the end of 10 bytes is position 8. Reading '8' moves to 9, and the seek by -3
    // from there gives 6.
    EXPECT_TRUE(stream.Seek(-2, STREAM_SEEK_END));
    EXPECT_EQ(stream.Read(&c, 1), 1);
    EXPECT_EQ(c, '8');
    EXPECT_TRUE(stream.Seek(-3, STREAM_SEEK_CURRENT));
    EXPECT_EQ(stream.Tell(), 6);
    EXPECT_FALSE(stream.Seek(0, 7));
}

TEST_F(FileStreamTest, ReadAfterWriteOnOneStream) {
    FileStream stream;
    ASSERT_TRUE(stream.Open(path.c_str(), STREAM_READ | STREAM_WRITE));
    stream.Write("abcdef", 6);
    stream.Seek(2, STREAM_SEEK_START);
    char buffer[2];
    // Reads "cd" and leaves the position at 4, so the write that follows replaces "ef". C stdio
    // wants a positioning call between a read and a write on one FILE; the caller makes none here,
    // so the stream has to cope with the switch itself.
    EXPECT_EQ(stream.Read(buffer, 2), 2);
    EXPECT_EQ(stream.Write("XY", 2), 2); // straight after a read
    stream.Close();
    EXPECT_EQ(Get(), "abcdXY");
}

TEST_F(FileStreamTest, AttachedFileStaysOpen) {
    FILE* file = std::fopen(path.c_str(), "wb+");
    ASSERT_NE(file, nullptr);
    {
        // The inner scope runs the stream's destructor while the FILE is still in use, which shows
        // that an attached file is not closed with the stream.
        FileStream stream;
        ASSERT_TRUE(stream.Attach(file, STREAM_WRITE));
        EXPECT_EQ(stream.Mode(), STREAM_WRITE | STREAM_ATTACHED);
        EXPECT_EQ(stream.Write("kept", 4), 4);
        stream.Flush();
    }
    EXPECT_GE(std::fputs("+more", file), 0); // the FILE is still usable
    std::fclose(file);
    EXPECT_EQ(Get(), "kept+more");
}
