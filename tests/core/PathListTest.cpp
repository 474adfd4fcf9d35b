/*
 * Searches an ordered list of directories for files in a small tree built for the test. FindFile
 * joins the name to each directory in turn and stops at the first readable file, leaving the path
 * it tried last in the output. It can write to a char buffer or a std::string, and the tests use
 * both.
 */
#include "core/PathList.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

#include "core/Paths.h"

using daReda::PathList;
namespace fs = std::filesystem;

namespace {

class PathListTest : public ::testing::Test {
protected:
    void SetUp() override {
        // ctest runs every test as a process of its own, in parallel: one tree each.
        root = fs::path(TEST_BINARY_DIR) /
               ("pathlist-test-" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
                std::to_string(getpid()));
        fs::remove_all(root);
        // "empty" stays without files, x.asm exists in both other directories and y.asm only in
        // "second". So x.asm tests the order and y.asm the move on to a later directory.
        for (const char* dir : {"empty", "first", "second"})
            fs::create_directories(root / dir);
        std::ofstream(root / "first" / "x.asm") << "first";
        std::ofstream(root / "second" / "x.asm") << "second";
        std::ofstream(root / "second" / "y.asm") << "second";
    }
    void TearDown() override { fs::remove_all(root); }
    std::string Dir(const char* name) const { return (root / name).string(); }

    fs::path root;
};

} // namespace

TEST_F(PathListTest, FirstReadableDirectoryInListOrderWins) {
    PathList list;
    list.Add(Dir("empty").c_str());
    list.Add(Dir("first").c_str());
    list.Add(Dir("second").c_str());
    char out[daReda::PATH_BUFFER_SIZE];
    EXPECT_TRUE(list.FindFile("x.asm", out));
    EXPECT_EQ(std::string(out), Dir("first") + "/x.asm");
    EXPECT_TRUE(list.FindFile("y.asm", out));
    EXPECT_EQ(std::string(out), Dir("second") + "/y.asm");
    std::string found;
    // The name is resolved against "empty" first, and "empty/../first/x.asm" already leads to a
    // file. The ".." is folded away in the result.
    EXPECT_TRUE(list.FindFile("../first/x.asm", found));
    EXPECT_EQ(found, root.string() + "/first/x.asm");
}

TEST_F(PathListTest, MissingFileLeavesTheLastAttempt) {
    PathList list;
    list.Add(Dir("first").c_str());
    list.Add(Dir("second").c_str());
    char out[daReda::PATH_BUFFER_SIZE];
    EXPECT_FALSE(list.FindFile("missing.asm", out));
    // A failed search still fills the buffer, with the path from the last directory in the list.
    EXPECT_EQ(std::string(out), Dir("second") + "/missing.asm");
    EXPECT_FALSE(list.FindFile(nullptr, out)); // a directory is not a readable file
}

TEST_F(PathListTest, EmptyListFindsNothing) {
    PathList list;
    // The old text shows that the buffer is cleared even when there is no directory to try.
    char out[daReda::PATH_BUFFER_SIZE] = "stale";
    EXPECT_FALSE(list.FindFile("x.asm", out));
    EXPECT_STREQ(out, "");
}

TEST_F(PathListTest, RootedNameResolvesToItselfUnderEveryDirectory) {
    PathList list;
    list.Add(Dir("empty").c_str());
    // "empty" does not contain this file. A rooted name ignores the directory it is joined to, so
    // the first entry already succeeds and the name comes back unchanged.
    std::string name = Dir("second") + "/x.asm";
    std::string found;
    EXPECT_TRUE(list.FindFile(name.c_str(), found));
    EXPECT_EQ(found, name);
}
