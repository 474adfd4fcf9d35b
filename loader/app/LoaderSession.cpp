#include "loader/app/LoaderSession.h"

#include "loader/app/LoaderUi.h"
#include "loader/app/ProgressToDialog.h"

void LoaderSession::Connect() {
    Drop();
    loader = std::make_unique<PropLoader>();
    loader->progressCallback = ProgressToDialog;
    loader->progressUser = this;
    loader->Connect();
}

bool LoaderSession::Upload(const std::string& path, bool programEeprom, LoaderUi& ui,
                           wxWindow* parent, const wxString& message) {
    if (!loader->LoadFile(path.c_str())) {
        return false;
    }
    progress = ui.OpenProgress(parent, message);
    try {
        loader->Upload(programEeprom ? PropLoader::COMMAND_EEPROM_RUN
                                     : PropLoader::COMMAND_RAM_RUN);
    } catch (...) {
        progress.reset();
        throw;
    }
    progress.reset();
    return true;
}

void LoaderSession::Drop() {
    progress.reset();
    if (loader) {
        loader->device.CloseDevice();
        loader.reset();
    }
}
