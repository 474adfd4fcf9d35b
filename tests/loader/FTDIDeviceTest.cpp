#include "loader/FTDIDevice.h"

#include <gtest/gtest.h>

#include "loader/FTDIDrivers.h"
#include "loader/PropLoader.h"
#include "loader/sim/SimulatedDriver.h"
#include "loader/sim/VirtualClock.h"

namespace {

constexpr uint32_t ID = FTDIDevice::PROPELLER_DEVICE_ID;

TEST(FTDIDeviceTest, NoDeviceLeavesTheHandleAlone) {
    SimulatedDriver empty;
    FTDIDevice device({&empty});
    EXPECT_FALSE(device.OpenDevice(ID, 115200, 0));
    EXPECT_EQ(device.handle, FT_NO_HANDLE);
    EXPECT_EQ(device.driver, nullptr);
}

TEST(FTDIDeviceTest, SkipsABusyDeviceAndOpensTheNext) {
    SimulatedBoard first("FIRST"), second("SECOND");
    first.faults.busy = true;
    SimulatedDriver driver({&first, &second});
    FTDIDevice device({&driver});
    ASSERT_TRUE(device.OpenDevice(ID, 115200, 0));
    EXPECT_FALSE(first.open);
    EXPECT_TRUE(second.open);
    EXPECT_EQ(second.baudRate, 115200u);
}

TEST(FTDIDeviceTest, NeverOpensAnotherProduct) {
    SimulatedBoard other("OTHER"), propeller("PROP");
    other.deviceId = 0x04036015;
    SimulatedDriver driver({&other, &propeller});
    FTDIDevice device({&driver});
    ASSERT_TRUE(device.OpenDevice(ID, 115200, 0));
    EXPECT_EQ(other.opens, 0);
    EXPECT_TRUE(propeller.open);
}

TEST(FTDIDeviceTest, ClosesOnce) {
    SimulatedBoard board;
    SimulatedDriver driver({&board});
    {
        FTDIDevice device({&driver});
        ASSERT_TRUE(device.OpenDevice(ID, 115200, 0));
        device.CloseDevice();
        device.CloseDevice();
        EXPECT_EQ(device.handle, FT_NO_HANDLE);
    } // and the destructor finds it closed
    EXPECT_EQ(board.closes, 1);
    EXPECT_FALSE(board.open);
}

TEST(FTDIDeviceTest, ReopeningClosesTheFirstDevice) {
    SimulatedBoard board;
    SimulatedDriver driver({&board});
    FTDIDevice device({&driver});
    ASSERT_TRUE(device.OpenDevice(ID, 115200, 0));
    ASSERT_TRUE(device.OpenDevice(ID, 115200, 0));
    EXPECT_EQ(board.opens, 2);
    EXPECT_EQ(board.closes, 1);
}

// A converter that two drivers list (a kernel serial port that libftdi sees
// too) is listed once, by the first driver.
TEST(FTDIDeviceTest, ListsAConverterSeenTwiceOnce) {
    SimulatedBoard asPort("A1B2C3"), asUsb("A1B2C3");
    asPort.faults.busy = true; // another program holds the port
    SimulatedDriver port({&asPort}), usb({&asUsb});
    FTDIDevice device({&port, &usb});
    EXPECT_FALSE(device.OpenDevice(ID, 115200, 0));
    EXPECT_EQ(asUsb.opens, 0);
}

TEST(FTDIDeviceTest, SearchesTheNextDriverWhenOneFails) {
    SimulatedBoard board;
    SimulatedDriver failing, working({&board});
    failing.listFails = true;
    FTDIDevice device({&failing, &working});
    EXPECT_TRUE(device.OpenDevice(ID, 115200, 0));
    EXPECT_EQ(device.driver, &working);
}

// The program's default search goes through the installed drivers.
TEST(FTDIDeviceTest, InstalledSimulatedBoardIsFound) {
    VirtualClock clock;
    SimulatedBoard* board = InstallSimulatedBoard();
    {
        PropLoader loader;
        EXPECT_TRUE(loader.Connect());
        EXPECT_EQ(loader.version, 1);
    }
    EXPECT_FALSE(board->open);
    InstallFTDIDrivers({});
    EXPECT_EQ(InstalledFTDIDrivers(), HardwareFTDIDrivers());
}

} // namespace
