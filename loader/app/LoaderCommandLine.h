#pragma once

#include <cstdint>
#include <string>
#include <wx/string.h>

class LoaderUi;

enum RunMode : int32_t {
    MODE_PROP_LOADER = 0,
    MODE_BOOTLOADER = 1,
    MODE_GUI = 2,
};

// What propflash was asked to do: "propflash [options] <filename>" read with
// the option string "PBeo:fs:iu:", or the dialog when there are no arguments.
// -f, -s and -i choose the fast load; -u reads the EEPROM back instead.
struct LoaderCommandLine {
    int32_t runMode = MODE_GUI;
    std::string fileName;   // empty until a file is named
    std::string outputName; // from -o; kept, used by no mode
    bool programEeprom = false;
    bool fastLoad = false;      // -f, also implied by -s and -i
    uint32_t fastTopRate = 0;   // -s; 0: the default top rate
    bool internalClock = false; // -i
    std::string eepromOutput;   // -u: the file the EEPROM is read into

    // Reads argv; shows the usage or the option's error through ui and
    // answers false when the command line is not usable.
    bool Parse(int argc, char* const* argv, LoaderUi& ui);

    // Runs the command-line modes (upload, boot loader); the result is the
    // process exit status: 0 after a successful upload, 1 after any failure,
    // whose text has been shown through ui, or the fast load's own status for
    // its failures (FastLoadError).
    int RunWithoutDialog(LoaderUi& ui) const;
};

// The banner and the usage text.
wxString LoaderBanner();
wxString LoaderUsage();
