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
// the option string "PBeo:", or the dialog when there are no arguments.
struct LoaderCommandLine {
    int32_t runMode = MODE_GUI;
    std::string fileName;   // empty until a file is named
    std::string outputName; // from -o; kept, used by no mode
    bool programEeprom = false;

    // Reads argv; shows the usage or the option's error through ui and
    // answers false when the command line is not usable.
    bool Parse(int argc, char* const* argv, LoaderUi& ui);

    // Runs the command-line modes (upload, boot loader); the result is the
    // process exit status: 0 after a successful upload, 1 after any failure,
    // whose text has been shown through ui.
    int RunWithoutDialog(LoaderUi& ui) const;
};

// The banner and the usage text.
wxString LoaderBanner();
wxString LoaderUsage();
