#pragma once

#include "loader/app/LoaderCommandLine.h"

#include <vector>
#include <wx/app.h>

// propflash's application object: without arguments it opens the dialog,
// with an image file it uploads that file and ends.
class LoaderApp : public wxApp {
public:
    bool OnInit() override;

    // The start-up proper, on a given command line: true when the dialog is
    // open, false when the program is to end with ExitStatus().
    bool Launch(int argc, char* const* argv);

    // 0 after a successful command-line upload, 1 after a failure.
    int ExitStatus() const { return exitStatus; }

    // The command line as the process got it, for OnInit to read instead of
    // wxWidgets' argv: that one has been through the locale's encoding, which
    // drops an argument it cannot convert (the next one takes its place) and
    // alters file names in another encoding. Not owned.
    void KeepArguments(int argc, char** argv);

private:
    bool ParseCommandLine(int argc, char* const* argv);
    void OpenDialog();

    LoaderCommandLine commandLine;
    int exitStatus = 0;
    int processArgc = 0;
    char** processArgv = nullptr;
};

wxDECLARE_APP(LoaderApp);

// The process entry of propflash: the dialog or the command-line upload when a
// display is available, the terminal mode when none is.
int LoaderMain(int argc, char** argv);
