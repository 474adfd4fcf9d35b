#include "loader/app/RunCommandLineUpload.h"

#include "loader/PropLoaderError.h"
#include "loader/app/LoaderSession.h"
#include "loader/app/LoaderTexts.h"

#include <atomic>
#include <csignal>

namespace {

// The loader Ctrl-C stops; Cancel only sets an atomic flag, which a signal
// handler may do.
std::atomic<PropLoader*> interruptible{nullptr};

extern "C" void CancelOnInterrupt(int) {
    if (PropLoader* loader = interruptible.load())
        loader->Cancel();
}

// Ctrl-C cancels the loader for the lifetime of this object.
class InterruptCancels {
public:
    explicit InterruptCancels(PropLoader* loader) {
        interruptible = loader;
        struct sigaction action {};
        action.sa_handler = CancelOnInterrupt;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &previous);
    }
    ~InterruptCancels() {
        sigaction(SIGINT, &previous, nullptr);
        interruptible = nullptr;
    }
    InterruptCancels(const InterruptCancels&) = delete;
    InterruptCancels& operator=(const InterruptCancels&) = delete;

private:
    struct sigaction previous {};
};

} // namespace

wxString RunCommandLineUpload(LoaderSession& session, const std::string& fileName,
                              bool programEeprom, LoaderUi& ui) {
    wxString done;
    try {
        session.NewLoader();
        if (!session.loader->LoadFile(fileName.c_str())) {
            throw PropLoaderError(LoaderTexts::WRONG_FILE, PropLoaderError::CAUSE_BAD_IMAGE);
        }
        InterruptCancels interrupt(session.loader.get());
        session.loader->Connect();
        done = session.Upload(programEeprom, ui, nullptr, LoaderTexts::PROGRESS_COMMAND_LINE);
    } catch (...) {
        session.Drop();
        throw;
    }
    session.Drop();
    return done;
}
