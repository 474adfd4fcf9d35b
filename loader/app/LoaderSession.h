#pragma once

#include "loader/FastLoader.h"
#include "loader/PropLoader.h"
#include "loader/app/ProgressView.h"

#include <memory>
#include <string>
#include <wx/string.h>

class LoaderUi;
class wxWindow;

// A connection and the progress display of its running upload: what the
// dialog keeps while it is open, and what a command-line upload keeps for its
// one upload. Its address is the user pointer of the progress callback.
struct LoaderSession {
    std::unique_ptr<PropLoader> loader;     // null while disconnected
    std::unique_ptr<ProgressView> progress; // null unless an upload runs
    // Uploads go through the fast two-stage load (falling back to the ROM
    // protocol on its own), with these options.
    bool fastLoad = false;
    FastLoader::Options fastOptions;

    // Drops the old connection and opens a new one, whose uploads report to
    // this session's progress display. A PropLoaderError passes on with the
    // new loader still set; the caller drops it.
    void Connect();

    // Loads the image file at path and uploads it to the chip's RAM, or has
    // it programmed into the EEPROM, with a progress display opened through
    // ui that is closed again however the upload ends. False, with nothing
    // sent, when the file cannot be read; image and protocol errors raise.
    bool Upload(const std::string& path, bool programEeprom, LoaderUi& ui, wxWindow* parent,
                const wxString& message);

    // Reads the board's 32 KB EEPROM through stage 2 into the file at path,
    // which is replaced whole or not at all. Raises on every failure.
    void ReadEeprom(const std::string& path, LoaderUi& ui, wxWindow* parent,
                    const wxString& message);

    // Closes the device and forgets the connection.
    void Drop();
};
