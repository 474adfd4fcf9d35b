#pragma once

#include <string>
#include <wx/string.h>

class LoaderUi;
struct LoaderSession;

// The command-line upload: reads and checks the image, then connects to the
// board (so a bad file leaves the running program alone), uploads with a
// progress display and closes the device. Raises PropLoaderError (the device
// closed) on any failure. Ctrl-C cancels it. Returns the closing line.
wxString RunCommandLineUpload(LoaderSession& session, const std::string& fileName,
                              bool programEeprom, LoaderUi& ui);
