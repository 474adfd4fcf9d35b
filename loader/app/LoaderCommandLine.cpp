#include "loader/app/LoaderCommandLine.h"

#include "core/Getopt.h"
#include "loader/PropLoaderError.h"
#include "loader/app/LoaderSession.h"
#include "loader/app/LoaderTexts.h"
#include "loader/app/LoaderUi.h"
#include "loader/app/RunCommandLineUpload.h"

#include <cstdio>
#include <cstring>

namespace {

// Every option, in the order the usage lists them. An argument name makes
// the option take an argument.
struct OptionRow {
    char letter;
    const char* argument;
    const char* help;
    bool proploaderSpecific; // listed under "Proploader Specific:"
};
const OptionRow OPTIONS[] = {
    {'P', nullptr, "Invoke Prop Loader", false},
    {'B', nullptr, "Invoke the boot loader (not supported yet)", false},
    {'c', nullptr, "Stay on the terminal even with a display (scripts, CI)", false},
    {'o', "NAME", "Output name (kept, not used)", false},
    {'?', nullptr, "Show this text", false},
    {'e', nullptr, "Program EEPROM", true},
    {'p', "PORT", "Use this port (/dev/ttyUSB1) or serial number", true},
    {'R', "LINE", "Reset the chip through dtr (default) or rts", true},
};

// The option string of the table: "PBco:ep:R:".
std::string OptionString() {
    std::string letters;
    for (const OptionRow& row : OPTIONS) {
        if (row.letter != '?') {
            letters += row.letter;
            letters += row.argument ? ":" : "";
        }
    }
    return letters;
}

wxString OptionLines(bool proploaderSpecific) {
    wxString lines;
    for (const OptionRow& row : OPTIONS) {
        if (row.proploaderSpecific == proploaderSpecific) {
            lines += wxString::Format("  -%c %-12s%s\n", row.letter,
                                      row.argument ? row.argument : "", row.help);
        }
    }
    return lines;
}

// optopt is the byte read, sign-extended; shown as that one character.
wxUniChar OptionLetter(int optopt) {
    return wxUniChar(static_cast<unsigned char>(optopt));
}

struct CauseRow {
    PropLoaderError::Cause cause;
    int status;
};
const CauseRow EXIT_STATUSES[] = {
    {PropLoaderError::CAUSE_OTHER, EXIT_FAILED},
    {PropLoaderError::CAUSE_NO_BOARD, EXIT_NO_BOARD},
    {PropLoaderError::CAUSE_PORT, EXIT_PORT},
    {PropLoaderError::CAUSE_BAD_IMAGE, EXIT_BAD_IMAGE},
    {PropLoaderError::CAUSE_RAM_CHECKSUM, EXIT_RAM_CHECKSUM},
    {PropLoaderError::CAUSE_EEPROM_PROGRAM, EXIT_EEPROM_PROGRAM},
    {PropLoaderError::CAUSE_EEPROM_VERIFY, EXIT_EEPROM_VERIFY},
    {PropLoaderError::CAUSE_CANCELLED, EXIT_CANCELLED},
};

int ExitStatusFor(PropLoaderError::Cause cause) {
    for (const CauseRow& row : EXIT_STATUSES) {
        if (row.cause == cause) {
            return row.status;
        }
    }
    return EXIT_FAILED;
}

// Shows nothing: for reading a command line before the interface is chosen.
class SilentUi : public LoaderUi {
public:
    void ShowError(const wxString&) override {}
    wxString ChooseImage() override { return wxString(); }
    std::unique_ptr<ProgressView> OpenProgress(wxWindow*, const wxString&) override {
        return nullptr;
    }
};

} // namespace

wxString LoaderBanner() {
    return wxString::Format(LoaderTexts::VERSION_LINE, LoaderTexts::VERSION_MAJOR,
                            LoaderTexts::VERSION_MINOR, LoaderTexts::VERSION_PATCH) +
           "\n" + LoaderTexts::COPYRIGHT + "\n\n";
}

wxString LoaderUsage() {
    return LoaderBanner() + LoaderTexts::USAGE_LINE + LoaderTexts::USAGE_OPTIONS +
           OptionLines(false) + LoaderTexts::USAGE_PROPLOADER + OptionLines(true);
}

bool WantsTerminal(int argc, char* const* argv) {
    SilentUi silent;
    LoaderCommandLine commandLine;
    return commandLine.Parse(argc, argv, silent) && commandLine.terminal;
}

bool LoaderCommandLine::Parse(int argc, char* const* argv, LoaderUi& ui) {
    if (argc <= 1) {
        runMode = MODE_GUI;
        return true;
    }
    const std::string optionString = OptionString();
    daReda::Getopt options(optionString.c_str());
    for (int c; (c = options.Next(argc, argv)) != -1;) {
        switch (c) {
        case 'P':
            runMode = MODE_PROP_LOADER;
            break;
        case 'B':
            runMode = MODE_BOOTLOADER;
            break;
        case 'c':
            terminal = true;
            break;
        case 'e':
            programEeprom = true;
            break;
        case 'o':
            outputName = options.optarg;
            break;
        case 'p':
            port = options.optarg;
            break;
        case 'R':
            if (std::strcmp(options.optarg, "dtr") != 0 &&
                std::strcmp(options.optarg, "rts") != 0) {
                ui.ShowError(wxString::Format(LoaderTexts::BAD_RESET_LINE, LoaderUsage()));
                return false;
            }
            resetLine = options.optarg[0] == 'r' ? PropLoader::RESET_RTS : PropLoader::RESET_DTR;
            break;
        case ':':
            ui.ShowError(
                wxString::Format(LoaderTexts::MISSING_ARGUMENT, OptionLetter(options.optopt)));
            return false;
        case '?':
            ui.ShowError(LoaderUsage());
            return false;
        default:
            ui.ShowError(wxString::Format(LoaderTexts::INVALID_OPTION, OptionLetter(options.optopt),
                                          LoaderUsage()));
            return false;
        }
    }
    // Options come before the file: "propflash img.binary -e" would
    // otherwise load RAM where the EEPROM was meant.
    if (options.optind + 1 != argc) {
        ui.ShowError(LoaderUsage());
        return false;
    }
    fileName = argv[options.optind];
    if (runMode == MODE_GUI) {
        runMode = MODE_PROP_LOADER;
    }
    return true;
}

int LoaderCommandLine::RunWithoutDialog(LoaderUi& ui) const {
    if (runMode == MODE_BOOTLOADER) {
        ui.ShowError(LoaderTexts::BOOTLOADER_UNSUPPORTED);
        return EXIT_FAILED;
    }
    try {
        LoaderSession session;
        session.port = port;
        session.resetLine = PropLoader::ResetLine(resetLine);
        wxString done = RunCommandLineUpload(session, fileName, programEeprom, ui);
        std::printf("%s\n", (const char*)done.utf8_str());
        std::fflush(stdout);
        return EXIT_DONE;
    } catch (const PropLoaderError& error) {
        ui.ShowError(wxString::FromUTF8(error.what()));
        return ExitStatusFor(error.cause());
    } catch (const std::exception& error) {
        // Anything the runtime raises (out of memory): the text is shown
        // either way and the upload counts as failed.
        ui.ShowError(wxString::FromUTF8(error.what()));
        return EXIT_FAILED;
    }
}
