#include "loader/FTDIDevice.h"

#include <algorithm>
#include <cstring>

#include "loader/FTDIDrivers.h"

FTDIDevice::~FTDIDevice() {
    CloseDevice();
}

// Every driver's list in turn; a converter that a later driver lists again
// under the same serial number (libftdi seeing a kernel serial port's device)
// keeps its first entry.
std::vector<FTDIDevice::Candidate> FTDIDevice::ListDevices() const {
    std::vector<Candidate> candidates;
    for (FTDIDriver* each : drivers.empty() ? InstalledFTDIDrivers() : drivers) {
        uint32_t count = 0;
        if (!each || each->CreateDeviceInfoList(count) != FT_OK || count == 0)
            continue;
        std::vector<FTDIDeviceInfo> list(count);
        if (each->GetDeviceInfoList(list.data(), count) != FT_OK)
            continue;
        if (count > list.size())
            count = uint32_t(list.size());
        for (uint32_t i = 0; i < count; ++i) {
            FTDIDeviceInfo& info = list[i];
            info.serialNumber[sizeof info.serialNumber - 1] = 0;
            const bool seen =
                info.serialNumber[0] &&
                std::any_of(candidates.begin(), candidates.end(), [&](const Candidate& c) {
                    return std::strcmp(c.info.serialNumber, info.serialNumber) == 0;
                });
            if (!seen)
                candidates.push_back({each, info});
        }
    }
    return candidates;
}

bool FTDIDevice::OpenFirstMatching(const std::vector<Candidate>& candidates, uint32_t id) {
    for (const Candidate& c : candidates) {
        if (c.info.id != id)
            continue;
        FTDIHandle opened = FT_NO_HANDLE;
        if (c.driver->OpenBySerialNumber(c.info.serialNumber, FT_OPEN_BY_SERIAL_NUMBER, opened) ==
                FT_OK &&
            opened != FT_NO_HANDLE) {
            driver = c.driver;
            handle = opened;
            return true;
        }
    }
    return false;
}

// The results are not looked at: a converter that opened takes these settings.
void FTDIDevice::Configure(uint32_t baudRate, int flowControl) {
    driver->ResetDevice(handle);
    driver->SetBaudRate(handle, baudRate);
    driver->SetFlowControl(handle, uint16_t(flowControl), 0, 0);
    driver->SetDataCharacteristics(handle, FT_BITS_8, FT_STOP_BITS_1, FT_PARITY_NONE);
    driver->SetRts(handle);
    driver->Purge(handle, FT_PURGE_RX | FT_PURGE_TX);
}

bool FTDIDevice::OpenDevice(uint32_t id, uint32_t baudRate, int flowControl) {
    // A second open must not leak the first device's handle.
    CloseDevice();
    if (!OpenFirstMatching(ListDevices(), id))
        return false;
    Configure(baudRate, flowControl);
    return true;
}

void FTDIDevice::CloseDevice() {
    if (handle == FT_NO_HANDLE)
        return;
    driver->Close(handle);
    handle = FT_NO_HANDLE;
    driver = nullptr;
}
