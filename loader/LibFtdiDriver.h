#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "loader/FTDIDriver.h"

// FTDI converters reached through libftdi1 (libusb), for converters that have
// no kernel serial port. A device the kernel's ftdi_sio holds is left to it
// (opening it here fails). libftdi has no receive-queue status, so this layer
// reads what the converter has into a small buffer of its own and reports
// that; no read waits longer than a short USB timeout.
// A non-root user needs a udev rule granting access to the converter
// (packaging/60-propflash.rules).
class LibFtdiDriver : public FTDIDriver {
public:
    LibFtdiDriver();
    ~LibFtdiDriver() override;

    FTDIStatus CreateDeviceInfoList(uint32_t& count) override;
    FTDIStatus GetDeviceInfoList(FTDIDeviceInfo* list, uint32_t& count) override;
    FTDIStatus OpenBySerialNumber(const char* serialNumber, uint32_t flags,
                                  FTDIHandle& handle) override;
    FTDIStatus ResetDevice(FTDIHandle handle) override;
    FTDIStatus SetBaudRate(FTDIHandle handle, uint32_t baudRate) override;
    FTDIStatus SetFlowControl(FTDIHandle handle, uint16_t mode, uint8_t xon, uint8_t xoff) override;
    FTDIStatus SetDataCharacteristics(FTDIHandle handle, uint8_t bits, uint8_t stopBits,
                                      uint8_t parity) override;
    FTDIStatus SetRts(FTDIHandle handle) override;
    FTDIStatus ClearRts(FTDIHandle handle) override;
    FTDIStatus Purge(FTDIHandle handle, uint32_t mask) override;
    FTDIStatus SetDtr(FTDIHandle handle) override;
    FTDIStatus ClearDtr(FTDIHandle handle) override;
    FTDIStatus Write(FTDIHandle handle, const void* buffer, uint32_t count,
                     uint32_t& written) override;
    FTDIStatus GetQueueStatus(FTDIHandle handle, uint32_t& waiting) override;
    FTDIStatus Read(FTDIHandle handle, void* buffer, uint32_t count, uint32_t& read) override;
    FTDIStatus Close(FTDIHandle handle) override;

private:
    struct Connection;
    Connection* Find(FTDIHandle handle) const;
    // Reads what the converter has into the connection's buffer.
    FTDIStatus Fill(Connection& connection);

    std::vector<FTDIDeviceInfo> listed;
    std::vector<std::unique_ptr<Connection>> connections;
};
