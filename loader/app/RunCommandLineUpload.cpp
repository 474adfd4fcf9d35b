/*
 * Runs an upload or an EEPROM read from the command line, without the dialog. Both work on the
 * caller's session and drop it on any exception before passing that on. During an upload, a global
 * atomic pointer lets the interrupt handler reach the loader.
 */
#include "loader/app/RunCommandLineUpload.h"

#include "loader/PropLoaderError.h"
#include "loader/app/LoaderSession.h"
#include "loader/app/LoaderTexts.h"
#include "loader/app/ScopedSignalHandler.h"

#include <atomic>

namespace {

// The loader Ctrl-C stops; Cancel only sets an atomic flag, which a signal
// handler may do.
std::atomic<PropLoader*> interruptible{nullptr};

extern "C" void CancelOnInterrupt(int) {
    // Loaded once, so the pointer tested is the one used.
    if (PropLoader* loader = interruptible.load())
        loader->Cancel();
}

// Ctrl-C cancels the loader for the lifetime of this object.
class InterruptCancels {
public:
    // The handler member is installed before this body runs and removed after the destructor's
    // body, so an interrupt at either edge finds null and does nothing.
    explicit InterruptCancels(PropLoader* loader) { interruptible = loader; }
    ~InterruptCancels() { interruptible = nullptr; }
    InterruptCancels(const InterruptCancels&) = delete;
    InterruptCancels& operator=(const InterruptCancels&) = delete;

private:
    ScopedSignalHandler handler{SIGINT, CancelOnInterrupt};
};

} // namespace

wxString RunCommandLineUpload(LoaderSession& session, const std::string& fileName,
                              bool programEeprom, LoaderUi& ui) {
    wxString done;
    try {
        session.NewLoader();
        if (!session.loader->LoadFile(fileName.c_str())) {
            throw PropLoaderError(session.loader->loadFailure, PropLoaderError::CAUSE_BAD_IMAGE);
        }
        // Its scope ends before the catch block runs, so the handler has let go of the loader when
        // Drop is called.
        InterruptCancels interrupt(session.loader.get());
        session.loader->Connect();
        done = session.Upload(programEeprom, ui, nullptr, LoaderTexts::PROGRESS_COMMAND_LINE);
    } catch (...) {
        session.Drop();
        throw;
    }
    return done;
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
