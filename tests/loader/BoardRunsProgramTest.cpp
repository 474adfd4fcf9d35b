// The simulated board runs what it loads on the emulated chip: serial text
// from P30 reaches the host, the host's bytes reach P31, and an image in the
// EEPROM runs when no host answers after a reset.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "chip/Chip.h"
#include "loader/PropLoader.h"
#include "loader/sim/BoardProgram.h"
#include "loader/sim/SimulatedDriver.h"
#include "loader/sim/VirtualClock.h"

namespace fs = std::filesystem;

namespace {

// Raises P16 once P31 has gone low (the start bit of a byte from the host).
const char* const WAIT_RX = "        include \"propeller.inc\"\n"
                            "entry   waitpne rxmask, rxmask\n"
                            "        or      dira, ledmask\n"
                            "        or      outa, ledmask\n"
                            ":stay   jmp     #:stay\n"
                            "rxmask  long    1 << 31\n"
                            "ledmask long    1 << 16\n";

class BoardRunsProgramTest : public ::testing::Test {
protected:
    VirtualClock clock;
    SimulatedBoard board;
    SimulatedDriver driver{{&board}};
    PropLoader loader{{&driver}};
    fs::path dir;

    void SetUp() override {
        dir = fs::path(TEST_BINARY_DIR) / ("board-program-" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::copy_file(fs::path(TEST_SOURCE_DIR) / "../../examples/serial_tx.asm",
                      dir / "serial_tx.asm");
        std::ofstream(dir / "wait_rx.asm") << WAIT_RX;
        for (const char* name : {"serial_tx", "wait_rx"}) {
            std::string command = std::string(TEST_BINARY_DIR) + "/bin/cogforge -q " +
                                  (dir / name).string() + ".asm >/dev/null";
            ASSERT_EQ(0, std::system(command.c_str())) << command;
        }
    }
    void TearDown() override { fs::remove_all(dir); }

    void Upload(const char* name, int command) {
        ASSERT_TRUE(loader.Connect());
        ASSERT_TRUE(loader.LoadFile((dir / name).string().c_str()));
        ASSERT_TRUE(loader.Upload(command));
    }
    // What the host reads within `milliseconds` of virtual time, `count` bytes at most.
    std::string Read(size_t count, uint64_t milliseconds) {
        std::string text;
        uint64_t end = NowMicroseconds() + milliseconds * 1000;
        while (text.size() < count && NowMicroseconds() < end) {
            uint8_t byte = 0;
            if (board.Receive(&byte, 1) == 1)
                text.push_back(static_cast<char>(byte));
        }
        return text;
    }
};

TEST_F(BoardRunsProgramTest, SerialTextReachesTheHostAfterARamLoad) {
    Upload("serial_tx.binary", PropLoader::COMMAND_RAM_RUN);
    ASSERT_NE(nullptr, board.Program()) << board.programError;
    EXPECT_EQ("Hello, Propeller!\r\n", Read(19, 200));
}

TEST_F(BoardRunsProgramTest, HostBytesReachP31) {
    Upload("wait_rx.binary", PropLoader::COMMAND_RAM_RUN);
    ASSERT_NE(nullptr, board.Program()) << board.programError;
    Read(1, 100);
    EXPECT_EQ(0u, board.Program()->chip.PinLevels() >> 16 & 1);
    const uint8_t byte = 'x';
    board.Transmit(&byte, 1);
    Read(1, 5);
    EXPECT_EQ(1u, board.Program()->chip.PinLevels() >> 16 & 1);
}

TEST_F(BoardRunsProgramTest, EepromImageRunsWhenNoHostAnswersAfterAReset) {
    Upload("serial_tx.binary", PropLoader::COMMAND_EEPROM_RUN);
    Read(19, 200);
    // A reset pulse and no host: after its window the boot loader boots the EEPROM.
    board.SetDtr(true);
    board.SetDtr(false);
    EXPECT_EQ(nullptr, board.Program());
    EXPECT_EQ("Hello, Propeller!\r\n", Read(19, 600));
    EXPECT_EQ(1, board.eepromBoots);
}

} // namespace
