#pragma once

#include <string>
#include <wx/string.h>

class LoaderUi;
struct LoaderSession;

// The command-line upload: reads and checks the image, then connects to the
// board (so a bad file leaves the running program alone), uploads with a
// progress display. Raises PropLoaderError (the device closed) on any
// failure; after success the session stays connected to the running program
// until the caller drops it. Ctrl-C cancels it. Returns the closing line.
wxString RunCommandLineUpload(LoaderSession& session, const std::string& fileName,
                              bool programEeprom, LoaderUi& ui);

// Connects, reads the board's EEPROM into the file at path, and disconnects;
// failures raise as PropLoaderError or FastLoadError, the device closed.
void RunCommandLineEepromRead(LoaderSession& session, const std::string& path, LoaderUi& ui);
