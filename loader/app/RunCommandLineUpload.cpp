#include "loader/app/RunCommandLineUpload.h"

#include "loader/PropLoaderError.h"
#include "loader/app/LoaderSession.h"
#include "loader/app/LoaderTexts.h"

void RunCommandLineUpload(LoaderSession& session, const std::string& fileName, bool programEeprom,
                          LoaderUi& ui) {
    try {
        session.Connect();
        if (!session.Upload(fileName, programEeprom, ui, nullptr,
                            LoaderTexts::PROGRESS_COMMAND_LINE)) {
            throw PropLoaderError(LoaderTexts::WRONG_FILE);
        }
    } catch (...) {
        session.Drop();
        throw;
    }
    session.Drop();
}

void RunCommandLineEepromRead(LoaderSession& session, const std::string& path, LoaderUi& ui) {
    try {
        session.Connect();
        session.ReadEeprom(path, ui, nullptr, LoaderTexts::PROGRESS_EEPROM_READ);
    } catch (...) {
        session.Drop();
        throw;
    }
    session.Drop();
}
