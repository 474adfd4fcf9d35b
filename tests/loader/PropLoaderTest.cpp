// The boot protocol against the simulated board, on a virtual clock so that
// the long timeouts take no real time.

#include "loader/PropLoader.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "loader/MillisecondClock.h"
#include "loader/sim/SimulatedDriver.h"
#include "loader/sim/VirtualClock.h"
#include "tests/loader/TestImage.h"

namespace {

struct ProgressCall {
    int32_t stage;
    uint32_t position;
    uint32_t total;
    SimulatedBoard::Phase boardPhase;
    bool operator==(const ProgressCall& o) const {
        return stage == o.stage && position == o.position && total == o.total;
    }
};

class PropLoaderTest : public ::testing::Test {
protected:
    VirtualClock clock;
    SimulatedBoard board;
    SimulatedDriver driver{{&board}};
    PropLoader loader{{&driver}};
    std::vector<ProgressCall> calls;

    void SetUp() override {
        loader.progressCallback = &PropLoaderTest::Record;
        loader.progressUser = this;
    }

    static void Record(PropLoader* l, int32_t stage, uint32_t position, uint32_t total,
                       void* user) {
        auto* self = static_cast<PropLoaderTest*>(user);
        EXPECT_EQ(l, &self->loader);
        self->calls.push_back({stage, position, total, self->board.phase});
    }

    // Connected, with the image loaded.
    void LoadImage(const std::vector<uint8_t>& image) {
        if (!loader.device.IsOpen()) {
            ASSERT_TRUE(loader.Connect());
        }
        TempFile file("upload.binary", image);
        ASSERT_TRUE(loader.LoadFile(file.path.c_str()));
    }
};

std::vector<uint8_t> Queued(const PropLoader& loader) {
    return std::vector<uint8_t>(loader.txBuffer, loader.txBuffer + loader.txCount);
}

TEST(SendLongTest, QueuesThreeBitsPerByteLeastSignificantFirst) {
    const struct {
        uint32_t value;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {0x12345678, {0x92, 0xDB, 0x93, 0x9B, 0xD3, 0x92, 0xD3, 0x93, 0x9A, 0x9A, 0xF2}},
        {3, {0x9B, 0x92, 0x92, 0x92, 0x92, 0x92, 0x92, 0x92, 0x92, 0x92, 0xF2}},
        {0, {0x92, 0x92, 0x92, 0x92, 0x92, 0x92, 0x92, 0x92, 0x92, 0x92, 0xF2}},
        {1, {0x93, 0x92, 0x92, 0x92, 0x92, 0x92, 0x92, 0x92, 0x92, 0x92, 0xF2}},
        {0xFFFFFFFF, {0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xFB}},
    };
    for (const auto& c : cases) {
        PropLoader loader(std::vector<FTDIDriver*>{});
        loader.SendLong(c.value);
        EXPECT_EQ(Queued(loader), c.bytes) << std::hex << c.value;
    }
}

TEST(StageNameTest, NamesEveryStage) {
    EXPECT_STREQ(PropLoader::StageName(-1), "Error");
    EXPECT_STREQ(PropLoader::StageName(0), "Uploading to RAM");
    EXPECT_STREQ(PropLoader::StageName(1), "Programming EEPROM");
    EXPECT_STREQ(PropLoader::StageName(2), "Verifying EEPROM");
    EXPECT_STREQ(PropLoader::StageName(3), "Done");
    EXPECT_STREQ(PropLoader::StageName(4), "Unknown Stage");
    EXPECT_STREQ(PropLoader::StageName(-2), "Unknown Stage");
}

TEST_F(PropLoaderTest, ConnectHandshakesAndReadsVersion) {
    EXPECT_TRUE(loader.Connect());
    EXPECT_EQ(loader.version, 1);
    EXPECT_EQ(board.resets, 1);
    EXPECT_EQ(board.phase, SimulatedBoard::PHASE_COMMAND);
    // The line the chip needs, with RTS asserted and DTR released again.
    EXPECT_EQ(board.baudRate, 115200u);
    EXPECT_EQ(board.dataBits, 8);
    EXPECT_EQ(board.stopBits, 0);
    EXPECT_EQ(board.parity, 0);
    EXPECT_EQ(board.flowControl, 0);
    EXPECT_TRUE(board.rts);
    EXPECT_FALSE(board.dtr);
    // 509 bytes in two writes: calibration, 250 register bits, 258 clocks.
    EXPECT_EQ(board.writeSizes, (std::vector<uint32_t>{256, 253}));
    ASSERT_EQ(board.received.size(), 509u);
    const std::vector<uint8_t> first(board.received.begin(), board.received.begin() + 17);
    EXPECT_EQ(first, (std::vector<uint8_t>{0xF9, 0xFE, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFE, 0xFE,
                                           0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFE, 0xFF}));
    for (size_t i = 251; i < 509; ++i)
        EXPECT_EQ(board.received[i], 0xF9) << i;
}

TEST_F(PropLoaderTest, ReportsTheBoardsVersion) {
    board.version = 0xA5;
    loader.Connect();
    EXPECT_EQ(loader.version, 0xA5);
}

TEST_F(PropLoaderTest, RamUploadLeavesTheImageInRamAndRunsIt) {
    const std::vector<uint8_t> image = MakeImage(TenLongs());
    LoadImage(image);
    EXPECT_TRUE(loader.Upload(PropLoader::COMMAND_RAM_RUN));
    EXPECT_EQ(board.resets, 2); // every upload resets the chip again
    EXPECT_EQ(board.lastCommand, 1);
    EXPECT_EQ(board.loadedLongs, image.size() / 4);
    EXPECT_EQ(board.phase, SimulatedBoard::PHASE_RUNNING);
    EXPECT_TRUE(std::equal(image.begin(), image.end(), board.ram.begin()));
    EXPECT_TRUE(std::all_of(board.ram.begin() + image.size(), board.ram.end(),
                            [](uint8_t b) { return b == 0; }));
    EXPECT_TRUE(
        std::all_of(board.eeprom.begin(), board.eeprom.end(), [](uint8_t b) { return b == 0; }));
}

TEST_F(PropLoaderTest, EepromUploadProgramsAndVerifiesTheImage) {
    const std::vector<uint8_t> image = MakeImage(TenLongs());
    LoadImage(image);
    EXPECT_TRUE(loader.Upload(PropLoader::COMMAND_EEPROM_RUN));
    EXPECT_EQ(board.lastCommand, 3);
    EXPECT_EQ(board.phase, SimulatedBoard::PHASE_RUNNING);
    EXPECT_TRUE(std::equal(image.begin(), image.end(), board.ram.begin()));
    EXPECT_EQ(board.eeprom, board.ram);
}

TEST_F(PropLoaderTest, ProgressForTenLongs) {
    LoadImage(MakeImage({1, 2})); // 8 header longs + 2 = 10 longs
    ASSERT_EQ(loader.longCount, 10);
    loader.Upload(PropLoader::COMMAND_RAM_RUN);
    std::vector<ProgressCall> expected;
    for (uint32_t i = 0; i < 10; ++i)
        expected.push_back({0, i, 13, {}});
    expected.push_back({3, 13, 13, {}});
    EXPECT_EQ(calls, expected);

    calls.clear();
    loader.Upload(PropLoader::COMMAND_EEPROM_RUN);
    expected.pop_back();
    expected.push_back({1, 11, 13, {}});
    expected.push_back({2, 12, 13, {}});
    expected.push_back({3, 13, 13, {}});
    ASSERT_EQ(calls, expected);
    // Stages 1 and 2 are reported while the chip still works on them.
    EXPECT_EQ(calls[10].boardPhase, SimulatedBoard::PHASE_EEPROM_PROGRAM_REPLY);
    EXPECT_EQ(calls[11].boardPhase, SimulatedBoard::PHASE_EEPROM_VERIFY_REPLY);
}

TEST_F(PropLoaderTest, ShutdownCommandSendsNoImage) {
    LoadImage(MakeImage(TenLongs()));
    EXPECT_TRUE(loader.Upload(PropLoader::COMMAND_SHUTDOWN));
    board.Waiting(); // lets the chip take in what has reached it
    EXPECT_EQ(board.lastCommand, 0);
    EXPECT_EQ(board.phase, SimulatedBoard::PHASE_SILENT);
    EXPECT_EQ(calls, (std::vector<ProgressCall>{{3, 21, 21, {}}}));
}

TEST_F(PropLoaderTest, WorksWithoutProgressCallback) {
    loader.progressCallback = nullptr;
    LoadImage(MakeImage(TenLongs()));
    EXPECT_TRUE(loader.Upload(PropLoader::COMMAND_EEPROM_RUN));
    EXPECT_TRUE(calls.empty());
}

// The board checks the sum itself: an image that never went through
// LoadFile's check is refused by the chip.
TEST_F(PropLoaderTest, BoardRefusesAnImageWithABadSum) {
    std::vector<uint8_t> image = MakeImage(TenLongs());
    image[40] ^= 1;
    loader.Connect();
    loader.program.reset(new uint8_t[image.size()]);
    std::copy(image.begin(), image.end(), loader.program.get());
    loader.longCount = int32_t(image.size() / 4);
    EXPECT_THROW(
        {
            try {
                loader.Upload(PropLoader::COMMAND_EEPROM_RUN);
            } catch (const PropLoaderError& e) {
                EXPECT_STREQ(e.what(), "RAM Upload Checksum Failure");
                throw;
            }
        },
        PropLoaderError);
    for (const ProgressCall& c : calls)
        EXPECT_EQ(c.stage, 0);
}

TEST_F(PropLoaderTest, UploadWithoutImage) {
    loader.Connect();
    try {
        loader.Upload(1);
        FAIL();
    } catch (const PropLoaderError& e) {
        EXPECT_STREQ(e.what(), "NULL Program Memory");
    }
}

TEST_F(PropLoaderTest, ZeroTimeoutFailsAtOnce) {
    loader.Connect();
    try {
        loader.ReceiveBit(0, false);
        FAIL();
    } catch (const PropLoaderError& e) {
        EXPECT_STREQ(e.what(), "Receive Data Timeout");
    }
}

// With the wire modelled at 115200 baud an upload takes about 11 bytes of
// 86.8 us for each long.
TEST_F(PropLoaderTest, UploadTimeFollowsTheWire) {
    board.modelWireTime = true;
    std::vector<uint32_t> longs(1992, 0x5555AAAA);
    LoadImage(MakeImage(longs)); // 2000 longs
    const uint64_t start = NowMilliseconds();
    loader.Upload(PropLoader::COMMAND_RAM_RUN);
    const uint64_t elapsed = NowMilliseconds() - start;
    // Reset 115 ms, handshake 509 bytes, command, count and 2000 longs.
    const double wire = (509 + 11 * 2002) * 10.0 / 115.2;
    EXPECT_GE(double(elapsed), 115 + wire);
    EXPECT_LE(double(elapsed), 115 + wire + 60);
    EXPECT_TRUE(std::equal(longs.begin(), longs.end(),
                           reinterpret_cast<const uint32_t*>(board.ram.data() + 32)));
}

// On the real clock, with the wire modelled: two resets of 115 ms each, and
// the chip's answers paced by the line.
TEST(PropLoaderRealTimeTest, RamUploadOnTheMonotonicClock) {
    SimulatedBoard board;
    board.modelWireTime = true;
    SimulatedDriver driver({&board});
    PropLoader loader({&driver});
    const std::vector<uint8_t> image = MakeImage(TenLongs());
    TempFile file("realtime.binary", image);
    const uint64_t start = NowMilliseconds();
    ASSERT_TRUE(loader.Connect());
    ASSERT_TRUE(loader.LoadFile(file.path.c_str()));
    ASSERT_TRUE(loader.Upload(PropLoader::COMMAND_RAM_RUN));
    EXPECT_GE(NowMilliseconds() - start, 2 * (115 + 44u));
    EXPECT_TRUE(std::equal(image.begin(), image.end(), board.ram.begin()));
}

// Each failure: the fault, the operation, the text, and the virtual time in
// which it must end.
struct FaultCase {
    const char* name;
    std::function<void(SimulatedBoard&, SimulatedDriver&)> inject;
    int32_t command; // -1: Connect
    const char* text;
    uint64_t withinMilliseconds;
};

class PropLoaderFaultTest : public PropLoaderTest,
                            public ::testing::WithParamInterface<FaultCase> {};

TEST_P(PropLoaderFaultTest, RaisesItsTextInTime) {
    const FaultCase& c = GetParam();
    if (c.command >= 0)
        LoadImage(MakeImage(TenLongs()));
    c.inject(board, driver);
    const uint64_t start = NowMilliseconds();
    try {
        if (c.command < 0)
            loader.Connect();
        else
            loader.Upload(c.command);
        FAIL() << "no error";
    } catch (const PropLoaderError& e) {
        EXPECT_STREQ(e.what(), c.text);
    }
    EXPECT_LE(NowMilliseconds() - start, c.withinMilliseconds);
    for (const ProgressCall& call : calls) {
        EXPECT_NE(call.stage, PropLoader::STAGE_DONE);
    }
}

// The reset pulse and pause take 115 ms before the first byte leaves.
constexpr uint64_t RESET = 115;
constexpr uint64_t SLACK = 30;

const FaultCase FAULTS[] = {
    {"NoDevice", [](SimulatedBoard&, SimulatedDriver& d) { d.boards.clear(); }, -1,
     "Unable to open Prop Loader device", 1},
    {"DeviceListFails", [](SimulatedBoard&, SimulatedDriver& d) { d.listFails = true; }, -1,
     "Unable to open Prop Loader device", 1},
    {"WrongProductId", [](SimulatedBoard& b, SimulatedDriver&) { b.deviceId = 0x04036015; }, -1,
     "Unable to open Prop Loader device", 1},
    {"Busy", [](SimulatedBoard& b, SimulatedDriver&) { b.faults.busy = true; }, -1,
     "Unable to open Prop Loader device", 1},
    {"NoAnswer", [](SimulatedBoard& b, SimulatedDriver&) { b.faults.noAnswer = true; }, -1,
     "Receive Data Timeout", RESET + 100 + SLACK},
    {"WrongHandshakeBit",
     [](SimulatedBoard& b, SimulatedDriver&) { b.faults.wrongHandshakeBit = 117; }, -1,
     "No Propeller Hardware Found", RESET + SLACK},
    {"CorruptHandshakeReply",
     [](SimulatedBoard& b, SimulatedDriver&) { b.faults.corruptReply = 0; }, -1,
     "Error received corrupt data", RESET + SLACK},
    {"CorruptVersionReply",
     [](SimulatedBoard& b, SimulatedDriver&) { b.faults.corruptReply = 253; }, -1,
     "Error received corrupt data", RESET + SLACK},
    {"ReadFails", [](SimulatedBoard& b, SimulatedDriver&) { b.faults.readFails = true; }, -1,
     "Error receiving data from Prop Loader", RESET + SLACK},
    // A failing status call counts as nothing waiting: the bits never come.
    {"QueueStatusFails",
     [](SimulatedBoard& b, SimulatedDriver&) { b.faults.queueStatusFails = true; }, -1,
     "Receive Data Timeout", RESET + 100 + SLACK},
    {"WriteFails", [](SimulatedBoard& b, SimulatedDriver&) { b.faults.writeFails = true; }, -1,
     "Unable to transmit queue", RESET + SLACK},
    {"ShortWrite", [](SimulatedBoard& b, SimulatedDriver&) { b.faults.shortWrite = 1; }, -1,
     "Error Transmitting Queue.\n255 bytes sent, expected 256", RESET + SLACK},
    // A chip that is still booting loses the calibration byte and never answers.
    {"StillBooting", [](SimulatedBoard& b, SimulatedDriver&) { b.bootMilliseconds = 200; }, -1,
     "Receive Data Timeout", RESET + 100 + SLACK},
    {"RamChecksum", [](SimulatedBoard& b, SimulatedDriver&) { b.faults.ramChecksumFailure = true; },
     3, "RAM Upload Checksum Failure", RESET + 50 + SLACK},
    {"CorruptRamReply", [](SimulatedBoard& b, SimulatedDriver&) { b.faults.corruptReply = 258; }, 1,
     "Error received corrupt data", RESET + 50 + SLACK},
    {"RamReplyTimeout", [](SimulatedBoard& b, SimulatedDriver&) { b.ramCheckMilliseconds = 9000; },
     1, "Receive Data Timeout", RESET + 8000 + SLACK},
    {"EepromProgram",
     [](SimulatedBoard& b, SimulatedDriver&) { b.faults.eepromProgramFailure = true; }, 3,
     "EEPROM Program Failure", RESET + 1500 + SLACK},
    {"EepromProgramTimeout",
     [](SimulatedBoard& b, SimulatedDriver&) { b.eepromProgramMilliseconds = 6000; }, 3,
     "Receive Data Timeout", RESET + 5000 + SLACK},
    {"EepromVerify",
     [](SimulatedBoard& b, SimulatedDriver&) { b.faults.eepromVerifyFailure = true; }, 3,
     "EEPROM Verify Failure", RESET + 1500 + 600 + SLACK},
    {"EepromVerifyTimeout",
     [](SimulatedBoard& b, SimulatedDriver&) { b.eepromVerifyMilliseconds = 3000; }, 3,
     "Receive Data Timeout", RESET + 1500 + 2000 + SLACK},
};

INSTANTIATE_TEST_SUITE_P(Faults, PropLoaderFaultTest, ::testing::ValuesIn(FAULTS),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
