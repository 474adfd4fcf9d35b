#pragma once

#include <vector>

#include "loader/FTDIDriver.h"

// The drivers an FTDIDevice searches when it was given none. By default the
// real hardware: the kernel's serial ports first, then libftdi (a converter
// seen by both is listed once, as its serial port). A program or test that
// talks to a simulated board installs that board's driver instead.

std::vector<FTDIDriver*> InstalledFTDIDrivers();

// Replaces the installed drivers (not owned; they must outlive their use).
// An empty list restores the hardware drivers.
void InstallFTDIDrivers(std::vector<FTDIDriver*> drivers);

// The hardware drivers (process-wide objects).
std::vector<FTDIDriver*> HardwareFTDIDrivers();
