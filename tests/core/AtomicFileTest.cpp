#include "core/AtomicFile.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace daReda;
namespace fs = std::filesystem;

namespace {

class AtomicFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // One directory per test and process: ctest runs the tests in parallel.
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::path(TEST_BINARY_DIR) /
              ("atomicfile-" + std::string(test->name()) + "-" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        path = (dir / "out.binary").string();
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string Get() const {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    size_t EntriesInDirectory() const {
        return static_cast<size_t>(
            std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
    }
    bool Write(const std::string& text, std::string& reason) const {
        return WriteWholeFile(path, text.data(), text.size(), reason);
    }

    fs::path dir;
    std::string path;
};

TEST_F(AtomicFileTest, ReplacesTheFileKeepingItsModeAndLeavesNoTemporaryFile) {
    std::string reason;
    ASSERT_TRUE(Write("first", reason)) << reason;
    ASSERT_EQ(0, chmod(path.c_str(), 0640));
    ASSERT_TRUE(Write("second, longer", reason)) << reason;
    EXPECT_EQ("second, longer", Get());
    struct stat info;
    ASSERT_EQ(0, stat(path.c_str(), &info));
    EXPECT_EQ(0640u, info.st_mode & 07777);
    EXPECT_EQ(1u, EntriesInDirectory());
}

TEST_F(AtomicFileTest, FailuresGiveTheReasonAndLeaveNothingBehind) {
    std::string reason;
    EXPECT_FALSE(WriteWholeFile((dir / "missing" / "x").string(), "x", 1, reason));
    EXPECT_EQ("No such file or directory", reason);
    fs::create_directory(path);
    EXPECT_FALSE(Write("x", reason));
    EXPECT_EQ("Is a directory", reason);
    EXPECT_EQ(1u, EntriesInDirectory());
}

// A symbolic link stays a link: the file it names gets the new contents.
TEST_F(AtomicFileTest, FollowsALinkToItsFile) {
    const std::string link = (dir / "link").string();
    std::string reason;
    ASSERT_TRUE(Write("old", reason));
    ASSERT_EQ(0, symlink(path.c_str(), link.c_str()));
    ASSERT_TRUE(WriteWholeFile(link, "new", 3, reason)) << reason;
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ("new", Get());
}

// Two writers of one name (a parallel make) each leave a whole file: a
// reader never sees a mixture or a partial file.
TEST_F(AtomicFileTest, ParallelWritersNeverMixTheirContents) {
    const std::string a(64 * 1024, 'a');
    const std::string b(64 * 1024, 'b');
    std::string reason;
    ASSERT_TRUE(Write(a, reason));
    auto writer = [this](const std::string& text) {
        std::string why;
        for (int i = 0; i < 50; ++i)
            EXPECT_TRUE(Write(text, why)) << why;
    };
    std::thread first(writer, a);
    std::thread second(writer, b);
    for (int i = 0; i < 200; ++i) {
        const std::string seen = Get();
        ASSERT_TRUE(seen == a || seen == b) << "a mixed or partial file of " << seen.size();
    }
    first.join();
    second.join();
    const std::string last = Get();
    EXPECT_TRUE(last == a || last == b);
    EXPECT_EQ(1u, EntriesInDirectory());
}

TEST_F(AtomicFileTest, SameFileComparesTheFilesNotTheNames) {
    std::string reason;
    ASSERT_TRUE(Write("x", reason));
    EXPECT_TRUE(SameFile(path, (dir / "." / "out.binary").string()));
    EXPECT_FALSE(SameFile(path, (dir / "other").string()));
}

} // namespace
