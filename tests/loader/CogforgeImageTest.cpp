// An image that cogforge wrote, uploaded to the simulated board.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "loader/PropLoader.h"
#include "loader/sim/SimulatedDriver.h"
#include "loader/sim/VirtualClock.h"
#include "tests/loader/TestImage.h"

namespace {

const char* const SOURCE = "entry   mov $1F6, #1\n"
                           "loop    xor $1F4, #1\n"
                           "        jmp #loop\n";

std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The board, driver and loader are declared in the order they depend on each other: each takes the
// address of the one before, and destruction in reverse lets the loader go first.
class CogforgeImageTest : public ::testing::Test {
protected:
    VirtualClock clock;
    SimulatedBoard board;
    SimulatedDriver driver{{&board}};
    PropLoader loader{{&driver}};
    std::string dir;
    std::string binary;

    void SetUp() override {
        const std::string cogforge = std::string(TEST_BINARY_DIR) + "/bin/cogforge";
        struct stat st {};
        if (stat(cogforge.c_str(), &st) != 0)
            GTEST_SKIP() << "cogforge is not built";
        dir = ::testing::TempDir() + "cogforge_" + std::to_string(::getpid());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        const std::string source = dir + "/blink.asm";
        // The temporary stream closes at the end of this statement, so the source is fully written
        // before cogforge is started.
        std::ofstream(source) << SOURCE;
        binary = dir + "/blink.binary";
        const std::string command = "'" + cogforge + "' -q '" + source + "' >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    void TearDown() override {
        // SetUp may skip before it names a directory; TearDown still runs then, and dir is empty.
        if (!dir.empty())
            std::filesystem::remove_all(dir);
    }
};

TEST_F(CogforgeImageTest, RamAndEepromHoldTheAssembledImage) {
    const std::vector<uint8_t> image = ReadAll(binary);
    // Three longs take 12 bytes, which leaves 32 for the header. Stopping at a wrong size also
    // keeps an empty file from passing the comparisons below, which run over the image's length.
    ASSERT_EQ(image.size(), 44u); // header and three instructions
    ASSERT_TRUE(loader.Connect());
    ASSERT_TRUE(loader.LoadFile(binary.c_str()));
    ASSERT_TRUE(loader.Upload(PropLoader::COMMAND_RAM_RUN));
    EXPECT_TRUE(std::equal(image.begin(), image.end(), board.ram.begin()));
    ASSERT_TRUE(loader.Upload(PropLoader::COMMAND_EEPROM_RUN));
    EXPECT_TRUE(std::equal(image.begin(), image.end(), board.eeprom.begin()));
    // This compares the whole memories, past the 44 bytes of the image too.
    EXPECT_EQ(board.eeprom, board.ram);
    EXPECT_EQ(board.phase, SimulatedBoard::PHASE_RUNNING);
}

} // namespace
