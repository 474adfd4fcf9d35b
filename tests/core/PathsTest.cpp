/*
 * Checks path handling done purely on text (joining, slash conversion, cutting off the last
 * component) and the two lookups of the working and program directories. The joining and
 * to-forward-slash functions come in a form with a bounded buffer and one with std::string; only
 * the first cuts long results. Expected values for the lookups come from std::filesystem.
 */
#include "core/Paths.h"

#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

using namespace daReda;

namespace {

struct ResolveCase {
    const char* base;
    const char* relative;
    const char* expected;
};

// A ".." before the last component cuts the base at its last '/': "X:/a/b/c" with "../../x.asm"
// shrinks to "X:/a" and gives "X:/a/x.asm". If no '/' is left, the rest of the relative path is
// dropped, so "inc" with "../x" stays "inc".
const ResolveCase RESOLVE_CASES[] = {
    {"X:/tools/bin", "../Include", "X:/tools/Include"},
    {"X:/a/b/c", "../../x.asm", "X:/a/x.asm"},
    {"X:/a", "../../x.asm", "X:/x.asm"},
    {"X:/a/", "x.asm", "X:/a/x.asm"},
    {"X:/a/b", "/src/x.asm", "/src/x.asm"}, // rooted: itself, no drive prefix
    {"X:/a/b", "Y:/x.asm", "Y:/x.asm"},
    {"X:/a/b", "..", "X:/a/b/.."}, // the last component is not interpreted
    {"X:", "x", "X:/x"},
    {"X:", "../../x", "X:"}, // no '/' to go up to: resolution stops
    {"X:/a", "../../x", "X:/x"},
    {"X:/a", "", "X:/a/"},
    {"X:/a", "./b/./c", "X:/a/b/c"},
    {"X:/a", "b//c", "X:/a/b/c"},
    {"X:/a", "sub\\dir\\f.asm", "X:/a/sub/dir/f.asm"},
    {"X:/a/", "../x", "X:/x"}, // a trailing '/' is not a level of its own
    {"/home/user", "../../../x", "/x"},
    {"inc", "../x", "inc"},
    {"", "x.asm", "x.asm"},
};

} // namespace

TEST(ResolvePath, Cases) {
    for (const ResolveCase& c : RESOLVE_CASES) {
        char out[PATH_BUFFER_SIZE];
        // Both forms run on the same row, so they cannot come to disagree unnoticed.
        EXPECT_STREQ(ResolvePath(c.relative, out, c.base), c.expected)
            << c.base << " + " << c.relative;
        EXPECT_EQ(ResolvePath(std::string(c.relative), c.base), c.expected)
            << c.base << " + " << c.relative;
    }
}

TEST(ResolvePath, NullBaseIsTheCurrentDirectory) {
    char out[PATH_BUFFER_SIZE];
    EXPECT_EQ(std::string(ResolvePath("f.asm", out, nullptr)),
              std::string(CurrentDirectory()) + "/f.asm");
}

TEST(ResolvePath, BufferFormStopsAt1023Characters) {
    // The base alone is 1503 characters, so the buffer is full before the file name is reached.
    std::string base = "X:/" + std::string(1500, 'd');
    char out[PATH_BUFFER_SIZE + 8];
    // The eight extra bytes are a guard: a write past PATH_BUFFER_SIZE would replace a '#'.
    std::memset(out, '#', sizeof out);
    ResolvePath("name.asm", out, base.c_str());
    EXPECT_EQ(std::strlen(out), 1023u);
    EXPECT_EQ(out[PATH_BUFFER_SIZE], '#');
    // The string form has no such limit and keeps the whole path.
    EXPECT_EQ(ResolvePath(std::string("name.asm"), base.c_str()), base + "/name.asm");
}

TEST(Paths, SlashConversionIsBoundedAndTerminated) {
    char out[PATH_BUFFER_SIZE + 8];
    EXPECT_STREQ(ToForwardSlashes(out, "a\\b\\c.asm"), "a/b/c.asm");
    EXPECT_STREQ(ToNativePath(out, "a/b/c.asm"), "a/b/c.asm");
    std::memset(out, '#', sizeof out);
    std::string longText(3000, '\\');
    ToForwardSlashes(out, longText.c_str());
    EXPECT_EQ(std::string(out), std::string(1023, '/'));
    EXPECT_EQ(out[PATH_BUFFER_SIZE], '#');
    EXPECT_EQ(ToForwardSlashes(longText), std::string(3000, '/'));
}

TEST(Paths, CurrentDirectoryIsTheWorkingDirectory) {
    EXPECT_EQ(std::string(CurrentDirectory()), std::filesystem::current_path().string());
}

TEST(Paths, ProgramDirectoryHoldsTheRunningExecutable) {
    const char* directory = ProgramDirectory();
    ASSERT_NE(directory, nullptr);
    // Relies on Linux's /proc, where /proc/self/exe links to the running executable.
    EXPECT_EQ(std::string(directory),
              std::filesystem::canonical("/proc/self/exe").parent_path().string());
}

TEST(Paths, DirectoryOfCutsAtTheLastSlash) {
    std::string dir = "untouched";
    // Without a slash the result is false and the output keeps its old value.
    EXPECT_FALSE(DirectoryOf("program", dir));
    EXPECT_EQ(dir, "untouched");
    EXPECT_TRUE(DirectoryOf("X:/tools/bin/cogforge.exe", dir));
    EXPECT_EQ(dir, "X:/tools/bin");
    // The only slash is at the front, so the directory is empty, yet the call succeeds. Callers
    // have to go by the return value, not by an empty string.
    EXPECT_TRUE(DirectoryOf("/cogforge", dir));
    EXPECT_EQ(dir, "");
}
