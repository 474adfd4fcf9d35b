#include "loader/app/LoaderSession.h"

#include "loader/MillisecondClock.h"
#include "loader/app/LoaderTexts.h"
#include "loader/app/LoaderUi.h"
#include "loader/app/ProgressToDialog.h"

void LoaderSession::NewLoader() {
    Drop();
    loader = std::make_unique<PropLoader>();
    loader->port = port;
    loader->resetLine = resetLine;
    loader->progressCallback = ProgressToDialog;
    loader->progressUser = this;
}

void LoaderSession::Connect() {
    NewLoader();
    loader->Connect();
}

wxString LoaderSession::Upload(bool programEeprom, LoaderUi& ui, wxWindow* parent,
                               const wxString& message) {
    progress = ui.OpenProgress(parent, message);
    const uint64_t start = NowMilliseconds();
    try {
        loader->Upload(programEeprom ? PropLoader::COMMAND_EEPROM_RUN
                                     : PropLoader::COMMAND_RAM_RUN);
    } catch (...) {
        progress.reset();
        throw;
    }
    progress.reset();
    return DoneLine(loader->longCount, programEeprom, NowMilliseconds() - start);
}

void LoaderSession::Drop() {
    progress.reset();
    if (loader) {
        loader->device.CloseDevice();
        loader.reset();
    }
}

wxString DoneLine(int32_t longCount, bool programEeprom, uint64_t milliseconds) {
    return wxString::Format(LoaderTexts::DONE_LINE, int(longCount),
                            programEeprom ? "EEPROM" : "RAM", double(milliseconds) / 1000.0);
}
