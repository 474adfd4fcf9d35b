#include "loader/app/LoaderSession.h"

#include <cstdio>

#include "core/AtomicFile.h"
#include "loader/FastLoadError.h"
#include "loader/MillisecondClock.h"
#include "loader/PropLoaderPort.h"
#include "loader/app/LoaderTexts.h"
#include "loader/app/LoaderUi.h"
#include "loader/app/ProgressToDialog.h"

namespace {

// The fast load's reports go to the loader's progress callback as the ROM
// protocol's do, its notices (a rate given up, the fallback) to standard error.
FastLoader MakeFastLoader(PropLoader* loader, PropLoaderPort& port,
                          const FastLoader::Options& options) {
    FastLoader fast(port, options);
    fast.progress = [loader](int32_t stage, uint32_t position, uint32_t total) {
        if (loader->progressCallback)
            loader->progressCallback(loader, stage, position, total, loader->progressUser);
    };
    fast.notice = [](const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); };
    return fast;
}

} // namespace

void LoaderSession::NewLoader() {
    Drop();
    loader = std::make_unique<PropLoader>();
    loader->port = port;
    loader->resetLine = resetLine;
    loader->trace = trace;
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
        if (fastLoad) {
            FastUpload(*loader, fastOptions, programEeprom);
        } else {
            loader->Upload(programEeprom ? PropLoader::COMMAND_EEPROM_RUN
                                         : PropLoader::COMMAND_RAM_RUN);
        }
    } catch (...) {
        progress.reset();
        throw;
    }
    progress.reset();
    return DoneLine(loader->longCount, programEeprom, NowMilliseconds() - start);
}

void LoaderSession::ReadEeprom(const std::string& path, LoaderUi& ui, wxWindow* parent,
                               const wxString& message) {
    progress = ui.OpenProgress(parent, message);
    std::vector<uint8_t> eeprom;
    try {
        PropLoaderPort port(*loader);
        eeprom = MakeFastLoader(loader.get(), port, fastOptions).ReadEeprom();
    } catch (...) {
        progress.reset();
        throw;
    }
    progress.reset();
    std::string reason;
    if (!daReda::WriteWholeFile(path, eeprom.data(), eeprom.size(), reason))
        throw FastLoadError("Unable to write the EEPROM's contents to " + path + ": " + reason,
                            FastLoadError::STATUS_OUTPUT);
}

void LoaderSession::Drop() {
    progress.reset();
    if (loader) {
        loader->device.CloseDevice();
        loader.reset();
    }
}

void FastUpload(PropLoader& loader, const FastLoader::Options& options, bool programEeprom) {
    PropLoaderPort port(loader);
    const uint8_t* bytes = loader.program.get();
    MakeFastLoader(&loader, port, options)
        .Load(std::vector<uint8_t>(bytes, bytes + size_t(loader.longCount) * 4), programEeprom);
}

wxString DoneLine(int32_t longCount, bool programEeprom, uint64_t milliseconds) {
    return wxString::Format(LoaderTexts::DONE_LINE, int(longCount),
                            programEeprom ? "EEPROM" : "RAM", double(milliseconds) / 1000.0);
}
