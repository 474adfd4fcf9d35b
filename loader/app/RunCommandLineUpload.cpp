#include "loader/app/RunCommandLineUpload.h"

#include "loader/PropLoaderError.h"
#include "loader/app/LoaderSession.h"
#include "loader/app/LoaderTexts.h"
#include "loader/app/LoaderUi.h"
#include "loader/app/ProgressToDialog.h"

namespace {

constexpr int32_t COMMAND_RAM = 1;
constexpr int32_t COMMAND_EEPROM = 3;

void Connect(LoaderSession& session) {
    session.loader = std::make_unique<PropLoader>();
    session.loader->progressCallback = ProgressToDialog;
    session.loader->progressUser = &session;
    try {
        session.loader->Connect();
    } catch (...) {
        session.loader.reset();
        throw;
    }
}

void Upload(LoaderSession& session, const std::string& fileName, bool programEeprom, LoaderUi& ui) {
    if (!session.loader->LoadFile(fileName.c_str())) {
        throw PropLoaderError(LoaderTexts::WRONG_FILE);
    }
    session.progress = ui.OpenProgress(nullptr, LoaderTexts::PROGRESS_COMMAND_LINE);
    session.loader->Upload(programEeprom ? COMMAND_EEPROM : COMMAND_RAM);
    session.progress.reset();
}

} // namespace

void RunCommandLineUpload(LoaderSession& session, const std::string& fileName, bool programEeprom,
                          LoaderUi& ui) {
    Connect(session);
    try {
        Upload(session, fileName, programEeprom, ui);
    } catch (...) {
        session.Drop();
        throw;
    }
    session.Drop();
}
