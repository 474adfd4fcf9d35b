#include "loader/app/LoaderSession.h"

#include <cstdio>

#include "loader/FastLoadError.h"
#include "loader/PropLoaderPort.h"
#include "loader/WholeFile.h"

#include "loader/app/LoaderUi.h"
#include "loader/app/ProgressToDialog.h"

namespace {

// The fast load's reports go to the progress display as the ROM protocol's
// do, its notices (a rate given up, the fallback) to standard error.
FastLoader MakeFastLoader(LoaderSession& session, PropLoaderPort& port) {
    FastLoader fast(port, session.fastOptions);
    PropLoader* loader = session.loader.get();
    fast.progress = [loader](int32_t stage, uint32_t position, uint32_t total) {
        if (loader->progressCallback)
            loader->progressCallback(loader, stage, position, total, loader->progressUser);
    };
    fast.notice = [](const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); };
    return fast;
}

} // namespace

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
        if (fastLoad) {
            PropLoaderPort port(*loader);
            const uint8_t* bytes = loader->program.get();
            MakeFastLoader(*this, port)
                .Load(std::vector<uint8_t>(bytes, bytes + size_t(loader->longCount) * 4),
                      programEeprom);
        } else {
            loader->Upload(programEeprom ? PropLoader::COMMAND_EEPROM_RUN
                                         : PropLoader::COMMAND_RAM_RUN);
        }
    } catch (...) {
        progress.reset();
        throw;
    }
    progress.reset();
    return true;
}

void LoaderSession::ReadEeprom(const std::string& path, LoaderUi& ui, wxWindow* parent,
                               const wxString& message) {
    progress = ui.OpenProgress(parent, message);
    std::vector<uint8_t> eeprom;
    try {
        PropLoaderPort port(*loader);
        eeprom = MakeFastLoader(*this, port).ReadEeprom();
    } catch (...) {
        progress.reset();
        throw;
    }
    progress.reset();
    if (!WriteWholeFile(path, eeprom))
        throw FastLoadError("Unable to write the EEPROM's contents to " + path,
                            FastLoadError::STATUS_OUTPUT);
}

void LoaderSession::Drop() {
    progress.reset();
    if (loader) {
        loader->device.CloseDevice();
        loader.reset();
    }
}
