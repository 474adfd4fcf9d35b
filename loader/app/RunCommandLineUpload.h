#pragma once

#include <string>

struct LoaderSession;
class LoaderUi;

// Connects, uploads one image file to the chip's RAM (or has it programmed
// into the EEPROM) with a progress display, and disconnects. Every failure is
// raised as a PropLoaderError after the progress display and the connection
// in session have been dropped.
void RunCommandLineUpload(LoaderSession& session, const std::string& fileName, bool programEeprom,
                          LoaderUi& ui);

// Connects, reads the board's EEPROM into the file at path, and disconnects;
// failures raise as above.
void RunCommandLineEepromRead(LoaderSession& session, const std::string& path, LoaderUi& ui);
