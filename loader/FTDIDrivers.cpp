#include "loader/FTDIDrivers.h"

#include "loader/LibFtdiDriver.h"
#include "loader/SerialPortDriver.h"

namespace {

std::vector<FTDIDriver*>& Installed() {
    static std::vector<FTDIDriver*> drivers;
    return drivers;
}

} // namespace

std::vector<FTDIDriver*> HardwareFTDIDrivers() {
    // The kernel's ports come first: a converter both list is used as a port.
    static SerialPortDriver serialPorts;
    static LibFtdiDriver libFtdi;
    return {&serialPorts, &libFtdi};
}

std::vector<FTDIDriver*> InstalledFTDIDrivers() {
    return Installed().empty() ? HardwareFTDIDrivers() : Installed();
}

void InstallFTDIDrivers(std::vector<FTDIDriver*> drivers) {
    Installed() = std::move(drivers);
}
