// The simulated boot loader on its own, driven byte by byte.

#include "loader/sim/SimulatedBoard.h"

#include <gtest/gtest.h>

#include "loader/PropLoader.h"
#include "loader/sim/SimulatedDriver.h"
#include "loader/sim/VirtualClock.h"

namespace {

class SimulatedBoardTest : public ::testing::Test {
protected:
    // The order matters: driver keeps a pointer to board and device one to driver, so each is
    // built after, and destroyed before, what it points to.
    VirtualClock clock;
    SimulatedBoard board;
    SimulatedDriver driver{{&board}};
    FTDIDevice device{{&driver}};

    void SetUp() override {
        ASSERT_TRUE(device.OpenDevice(FTDIDevice::PROPELLER_DEVICE_ID, 115200, 0));
    }
    // Pulses DTR for 25 ms and then waits 90 ms. The board ignores a handshake until this has run,
    // and it also brings the board back from a silent or half-loaded state.
    void Reset() {
        driver.SetDtr(device.handle);
        DelayMilliseconds(25);
        driver.ClearDtr(device.handle);
        DelayMilliseconds(90);
    }
    void Send(const std::vector<uint8_t>& bytes) {
        uint32_t written = 0;
        ASSERT_EQ(driver.Write(device.handle, bytes.data(), uint32_t(bytes.size()), written),
                  FT_OK);
    }
    // The 250 handshake bytes, with bit `wrong` inverted (-1: none).
    static std::vector<uint8_t> Handshake(int wrong) {
        // The leading 0xF9 makes 251 bytes in all, so handshake bit i is at index i + 1.
        std::vector<uint8_t> bytes{0xF9};
        uint8_t lfsr = 'P';
        for (int i = 0; i < 250; ++i) {
            const uint8_t bit = lfsr & 1;
            // Shifts left and feeds in the parity of bits 7, 5, 4 and 1; the cast drops the bit
            // shifted out. From 0x50 the register goes to 0xA1 and 0x42, so the first bits are 0,
            // 1, 0, sent as 0xFE, 0xFF, 0xFE.
            lfsr = uint8_t((lfsr << 1) |
                           (((lfsr >> 7) ^ (lfsr >> 5) ^ (lfsr >> 4) ^ (lfsr >> 1)) & 1));
            // The inversion changes the byte sent but not the register, so exactly one byte is
            // wrong and the later ones stay correct.
            bytes.push_back(uint8_t(0xFE | (i == wrong ? bit ^ 1 : bit)));
        }
        return bytes;
    }
    uint32_t Waiting() {
        uint32_t waiting = 0;
        driver.GetQueueStatus(device.handle, waiting);
        return waiting;
    }
};

TEST_F(SimulatedBoardTest, AnswersEveryClockAfterAGoodHandshake) {
    Reset();
    // Kept for the comparison below: answer i is register bit 250 + i, so answer 5 is bit 255,
    // which equals bit 0, and that is host[1].
    const std::vector<uint8_t> host = Handshake(-1);
    Send(host);
    // One answer byte per 0xF9 sent: 250 for the handshake and 8 for the version.
    Send(std::vector<uint8_t>(258, 0xF9));
    ASSERT_EQ(Waiting(), 258u);
    EXPECT_EQ(board.phase, SimulatedBoard::PHASE_COMMAND);
    std::vector<uint8_t> answer(258);
    uint32_t read = 0;
    ASSERT_EQ(driver.Read(device.handle, answer.data(), 258, read), FT_OK);
    ASSERT_EQ(read, 258u);
    // The chip's answer is register bits 250 to 499, written out here rather
    // than computed, so the board is not checked against its own register.
    const std::vector<uint8_t> first(answer.begin(), answer.begin() + 16);
    EXPECT_EQ(first, (std::vector<uint8_t>{0xFE, 0xFF, 0xFE, 0xFE, 0xFE, 0xFE, 0xFF, 0xFE, 0xFF,
                                           0xFF, 0xFF, 0xFE, 0xFE, 0xFF, 0xFF, 0xFF}));
    // The register repeats every 255 bits: from its sixth bit on, the answer
    // is the host's own sequence again.
    for (size_t i = 5; i < 250; ++i)
        ASSERT_EQ(answer[i], host[1 + i - 5]) << i;
    // Then version 1, least significant bit first.
    const std::vector<uint8_t> version(answer.begin() + 250, answer.end());
    EXPECT_EQ(version, (std::vector<uint8_t>{0xFF, 0xFE, 0xFE, 0xFE, 0xFE, 0xFE, 0xFE, 0xFE}));
}

TEST_F(SimulatedBoardTest, FallsSilentOnAWrongHandshakeBit) {
    Reset();
    Send(Handshake(200));
    Send(std::vector<uint8_t>(258, 0xF9));
    EXPECT_EQ(Waiting(), 0u);
    EXPECT_EQ(board.phase, SimulatedBoard::PHASE_SILENT);
}

TEST_F(SimulatedBoardTest, IgnoresTheLineUntilReset) {
    // With no reset before it, even a correct handshake leaves the board idle rather than silent.
    Send(Handshake(-1));
    Send(std::vector<uint8_t>(258, 0xF9));
    EXPECT_EQ(Waiting(), 0u);
    EXPECT_EQ(board.phase, SimulatedBoard::PHASE_IDLE);
}

TEST_F(SimulatedBoardTest, HearsNothingOnAnotherBaudRate) {
    // The board was opened at 115200, so only the rate differs from a good handshake.
    driver.SetBaudRate(device.handle, 9600);
    Reset();
    Send(Handshake(-1));
    EXPECT_EQ(Waiting(), 0u);
    EXPECT_EQ(board.phase, SimulatedBoard::PHASE_SILENT);
}

TEST_F(SimulatedBoardTest, RefusesMalformedLongsAndOversizedImages) {
    // A long takes 11 bytes, lowest bits first: ten with three bits each and a last one with two.
    // In 0x9A the second of its three bits is set; as the fifth byte it starts at bit 12, so this
    // is bit 13, or 8192. That count is still accepted, and one more is refused.
    const struct {
        std::vector<uint8_t> bytes;
        SimulatedBoard::Phase phase;
    } cases[] = {
        {{0x92, 0x92, 0x92, 0x92, 0x92, 0x92, 0x92, 0x92, 0x92, 0x92, 0xF2}, // command 0
         SimulatedBoard::PHASE_SILENT},
        {{0x93, 0x92, 0x92, 0x92, 0x92, 0x92, 0x92, 0x92, 0x92, 0x92, 0xFF}, // bad last byte
         SimulatedBoard::PHASE_SILENT},
        {{0x93, 0x92, 0x92, 0x92, 0x92, 0x92, 0x92, 0x92, 0x92, 0x92, 0xF2,  // command 1,
          0x92, 0x92, 0x92, 0x92, 0x9A, 0x92, 0x92, 0x92, 0x92, 0x92, 0xF2}, // 8192 longs
         SimulatedBoard::PHASE_LONGS},
        {{0x93, 0x92, 0x92, 0x92, 0x92, 0x92, 0x92, 0x92, 0x92, 0x92, 0xF2,  // command 1,
          0x93, 0x92, 0x92, 0x92, 0x9A, 0x92, 0x92, 0x92, 0x92, 0x92, 0xF2}, // 8193 longs
         SimulatedBoard::PHASE_SILENT},
    };
    for (const auto& c : cases) {
        // The case before may have left the board silent or waiting for longs, so each one starts
        // from a reset.
        Reset();
        Send(Handshake(-1));
        Send(std::vector<uint8_t>(258, 0xF9));
        Send(c.bytes);
        // The count is not needed; as in the other tests, the driver is polled before phase is
        // read.
        Waiting();
        EXPECT_EQ(board.phase, c.phase);
    }
}

} // namespace
