#pragma once

#include <cstdint>
#include <vector>

#include "loader/FTDIDriver.h"

// The USB-serial converter the loader talks through: finds it among the
// devices of the drivers, opens it by serial number and configures the line.
class FTDIDevice {
public:
    // The device ID of the Propeller boards' converter (vendor 0x0403,
    // product 0x6001).
    static constexpr uint32_t PROPELLER_DEVICE_ID = 0x04036001;

    // Searches the installed drivers (see FTDIDrivers.h).
    FTDIDevice() = default;
    // Searches these drivers, in this order (not owned).
    explicit FTDIDevice(std::vector<FTDIDriver*> drivers) : drivers(std::move(drivers)) {}
    FTDIDevice(const FTDIDevice&) = delete;
    FTDIDevice& operator=(const FTDIDevice&) = delete;
    virtual ~FTDIDevice();

    // Opens the first device with this ID that opens, then resets it, sets the
    // baud rate, flow control, 8N1, asserts RTS and purges both buffers.
    // True when a device is open.
    bool OpenDevice(uint32_t id, uint32_t baudRate, int flowControl);
    // Closes the device once; further calls do nothing.
    void CloseDevice();

    bool IsOpen() const { return handle != FT_NO_HANDLE; }

    // The open device: its driver and the driver's handle (FT_NO_HANDLE and
    // null when closed). The protocol moves its bytes through them.
    FTDIDriver* driver = nullptr;
    FTDIHandle handle = FT_NO_HANDLE;

private:
    struct Candidate {
        FTDIDriver* driver;
        FTDIDeviceInfo info;
    };
    std::vector<Candidate> ListDevices() const;
    bool OpenFirstMatching(const std::vector<Candidate>& candidates, uint32_t id);
    void Configure(uint32_t baudRate, int flowControl);

    // Empty: the drivers installed when OpenDevice runs.
    std::vector<FTDIDriver*> drivers;
};
