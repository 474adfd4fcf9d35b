#pragma once

#include "loader/PropLoader.h"
#include "loader/app/ProgressView.h"

#include <cstdio>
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
    // How new loaders find and reset the board.
    std::string port;
    PropLoader::ResetLine resetLine = PropLoader::RESET_DTR;
    std::FILE* trace = nullptr; // the loaders' trace of their steps

    // Drops the old connection and makes a new, unconnected loader whose
    // uploads report to this session's progress display.
    void NewLoader();

    // NewLoader, then connects. A PropLoaderError passes on with the new
    // loader still set; the caller drops it.
    void Connect();

    // Uploads the loaded image to the chip's RAM, or has it programmed into
    // the EEPROM, with a progress display opened through ui that is closed
    // again however the upload ends. The upload runs on a worker thread while
    // this one keeps the display current and handling its events, so its
    // Cancel stops the upload within tens of milliseconds at any moment.
    // Returns the closing line ("Done: ...").
    wxString Upload(bool programEeprom, LoaderUi& ui, wxWindow* parent, const wxString& message);

    // Closes the device (releasing its modem lines) and forgets the
    // connection.
    void Drop();
};

// "Done: 8192 longs to RAM in 7.9 s".
wxString DoneLine(int32_t longCount, bool programEeprom, uint64_t milliseconds);
