#include "loader/app/LoaderCommandLine.h"

#include <cerrno>
#include <cstdlib>

#include "core/Getopt.h"
#include "loader/FastLoadError.h"
#include "loader/app/LoaderSession.h"
#include "loader/app/LoaderTexts.h"
#include "loader/app/LoaderUi.h"
#include "loader/app/RunCommandLineUpload.h"

namespace {

constexpr const char* OPTION_STRING = "PBeo:fs:iu:";
// The rates -s accepts.
constexpr unsigned long MIN_FAST_RATE = 9600;
constexpr unsigned long MAX_FAST_RATE = 3000000;
constexpr int EXIT_OK = 0;
constexpr int EXIT_FAILED = 1;

// optopt is the byte read, sign-extended; shown as that one character.
wxUniChar OptionLetter(int optopt) {
    return wxUniChar(static_cast<unsigned char>(optopt));
}

// A decimal rate within the range -s accepts, else 0.
uint32_t ParseRate(const char* text) {
    if (!text || *text < '0' || *text > '9')
        return 0;
    char* end = nullptr;
    errno = 0;
    const unsigned long rate = std::strtoul(text, &end, 10);
    if (errno != 0 || *end != 0 || rate < MIN_FAST_RATE || rate > MAX_FAST_RATE)
        return 0;
    return uint32_t(rate);
}

} // namespace

wxString LoaderBanner() {
    return wxString::Format(LoaderTexts::VERSION_LINE, LoaderTexts::VERSION_MAJOR,
                            LoaderTexts::VERSION_MINOR, LoaderTexts::VERSION_PATCH) +
           "\n" + LoaderTexts::COPYRIGHT + "\n\n";
}

wxString LoaderUsage() {
    return LoaderBanner() + LoaderTexts::USAGE_BODY;
}

bool LoaderCommandLine::Parse(int argc, char* const* argv, LoaderUi& ui) {
    if (argc <= 1) {
        runMode = MODE_GUI;
        return true;
    }
    daReda::Getopt options(OPTION_STRING);
    for (int c; (c = options.Next(argc, argv)) != -1;) {
        switch (c) {
        case 'P':
            runMode = MODE_PROP_LOADER;
            break;
        case 'B':
            runMode = MODE_BOOTLOADER;
            break;
        case 'e':
            programEeprom = true;
            break;
        case 'o':
            outputName = options.optarg;
            break;
        case 'f':
            fastLoad = true;
            break;
        case 's':
            fastLoad = true;
            fastTopRate = ParseRate(options.optarg);
            if (fastTopRate == 0) {
                ui.ShowError(wxString::Format(LoaderTexts::INVALID_RATE,
                                              wxString::FromUTF8(options.optarg)));
                return false;
            }
            break;
        case 'i':
            fastLoad = true;
            internalClock = true;
            break;
        case 'u':
            eepromOutput = options.optarg;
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
    if (options.optind >= argc) {
        if (!eepromOutput.empty()) {
            runMode = MODE_PROP_LOADER; // reading the EEPROM needs no image
            return true;
        }
        ui.ShowError(LoaderUsage());
        return false;
    }
    if (!eepromOutput.empty()) {
        ui.ShowError(LoaderTexts::READ_AND_UPLOAD);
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
        session.fastLoad = fastLoad;
        if (fastTopRate)
            session.fastOptions.topRate = fastTopRate;
        session.fastOptions.internalClock = internalClock;
        if (!eepromOutput.empty())
            RunCommandLineEepromRead(session, eepromOutput, ui);
        else
            RunCommandLineUpload(session, fileName, programEeprom, ui);
        return EXIT_OK;
    } catch (const FastLoadError& error) {
        ui.ShowError(wxString::FromUTF8(error.what()));
        return error.status;
    } catch (const std::exception& error) {
        // PropLoaderError and anything the runtime raises (out of memory):
        // the text is shown either way and the upload counts as failed.
        ui.ShowError(wxString::FromUTF8(error.what()));
        return EXIT_FAILED;
    }
}
