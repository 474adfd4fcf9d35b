#include "asm/app/AssemblerApp.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "asm/engine/Assembler.h"
#include "asm/frontend/AsmBoolOption.h"
#include "asm/frontend/MessageTable.h"
#include "core/AtomicFile.h"
#include "core/Getopt.h"
#include "core/Paths.h"
#include "packaging/Version.h"

void AssemblerApp::PrintBanner() {
    std::printf("cogforge %s - Propeller P8X32A macro assembler\n"
                "Copyright (c) the cogforge developers\n\n",
                cogforge::VERSION);
}

void AssemblerApp::PrintVersion() {
    std::printf("cogforge %s\n", cogforge::VERSION);
}

// `--help` and `--version` before the file name; other words starting with
// `--` are left to the option scanner. True when one was found and handled.
bool AssemblerApp::ParseLongOptions(int argc, char** argv) {
    for (int i = 1; i < argc && argv[i][0] == '-'; ++i) {
        const std::string word = argv[i];
        if (word == "--help")
            PrintUsage();
        else if (word == "--version")
            PrintVersion();
        else
            continue;
        failureStatus = EXIT_OK;
        return true;
    }
    return false;
}

void AssemblerApp::PrintUsage() {
    PrintBanner();
    std::fputs("Usage: cogforge [options] filename.asm\n\n", stdout);
    std::fputs("Options:\n", stdout);
    std::fputs("  -I <path>     Add an include path. -I may be used multiple times.\n", stdout);
    std::fputs("  -o <filename> Specify output filename.\n", stdout);
    std::fputs("\n", stdout);
    for (const AsmBoolOption* option : AsmBoolOption::Registry())
        std::printf("  -%c %s\n", option->letter, option->description);
}

const char* AssemblerApp::OptionString() {
    if (optionString.empty()) {
        for (const AsmBoolOption* option : AsmBoolOption::Registry())
            optionString += option->letter;
        optionString += "hJo:I:";
    }
    return optionString.c_str();
}

bool AssemblerApp::RefuseOption(const char* format, int letter) {
    std::printf(format, letter);
    PrintUsage();
    failureStatus = EXIT_BAD_COMMAND;
    return false;
}

bool AssemblerApp::ParseOptions(int argc, char** argv) {
    if (ParseLongOptions(argc, argv))
        return false;
    daReda::Getopt getopt(OptionString());
    for (;;) {
        int result = getopt.Next(argc, argv);
        switch (result) {
        case -1:
            if (getopt.optind < argc) {
                inputName = argv[getopt.optind];
                return true;
            }
            PrintUsage();
            // A bare "cogforge" asks for the usage; options without a file are a mistake.
            failureStatus = argc <= 1 ? EXIT_OK : EXIT_BAD_COMMAND;
            return false;
        case 'I':
            includePaths.Add(getopt.optarg);
            break;
        case 'o':
            outputName = getopt.optarg;
            break;
        case 'h':
        case '?':
            PrintUsage();
            failureStatus = EXIT_OK;
            return false;
        case ':':
            return RefuseOption("Option %c requires argument\n\n", getopt.optopt);
        case 'J': // accepted by the scanner, refused here: it has no function
        case '!':
            return RefuseOption("%c is an invalid option\n\n", getopt.optopt);
        default: {
            AsmBoolOption* option = AsmBoolOption::Find(static_cast<char>(result));
            if (!option)
                return RefuseOption("%c is an invalid option\n\n", getopt.optopt);
            options |= option->bit;
            break;
        }
        }
    }
}

std::string AssemblerApp::DeriveOutputName(const std::string& inputName) {
    // Only a '.' in the file's own name counts, so "src.d/prog" gives
    // "src.d/prog.binary" next to the source, never "src.binary".
    size_t nameStart = inputName.find_last_of("/\\");
    nameStart = nameStart == std::string::npos ? 0 : nameStart + 1;
    size_t dot = inputName.rfind('.');
    if (dot == std::string::npos || dot < nameStart)
        return inputName + ".binary";
    return inputName.substr(0, dot) + ".binary";
}

void AssemblerApp::AddSystemIncludePath() {
    if (optionNoSystemInclude.IsSetIn(options))
        return;
    const char* programDirectory = daReda::ProgramDirectory();
    if (!programDirectory)
        return; // without the executable's place there is no system directory to add
    // Beside bin/ in the build tree and an unpacked tree; in the data
    // directory of an installed prefix (/usr/bin and /usr/share/cogforge).
    includePaths.Add(daReda::ResolvePath(std::string("../Include"), programDirectory).c_str());
    includePaths.Add(
        daReda::ResolvePath(std::string("../share/cogforge/include"), programDirectory).c_str());
}

bool AssemblerApp::PrepareRun(int argc, char** argv) {
    includePaths.Clear();
    includePaths.Add(daReda::ToForwardSlashes(std::string(daReda::CurrentDirectory())).c_str());
    if (!ParseOptions(argc, argv))
        return false;
    AddSystemIncludePath();

    bool verbose = optionVerbose.IsSetIn(options);
    if (verbose && !optionQuiet.IsSetIn(options))
        PrintBanner();
    if (outputName.empty())
        outputName = DeriveOutputName(inputName);
    if (verbose) {
        size_t slash = inputName.rfind('/');
        std::printf("%s ...\n", inputName.c_str() + (slash == std::string::npos ? 0 : slash + 1));
    }
    std::fflush(stdout);
    return true;
}

int AssemblerApp::Run(int argc, char** argv) {
    if (!PrepareRun(argc, argv))
        return failureStatus;
    return Assemble();
}

int AssemblerApp::Assemble() {
    Assembler assembler(options);
    assembler.includePaths = &includePaths; // searched, not owned
    bool opened = assembler.Assemble(inputName.c_str());
    // The dumps went to standard output: a full disk must not pass for a
    // complete listing.
    CheckStandardOutput(assembler);
    // An image with an error in it would load and run as if it were sound;
    // the last good image stays, older than the source.
    if (opened && assembler.errorCount == 0)
        WriteImage(assembler);

    if (!optionQuiet.IsSetIn(options) || assembler.errorCount > 0 || assembler.warningCount > 0)
        std::printf("-- %u errors, %u warnings.\n", static_cast<unsigned>(assembler.errorCount),
                    static_cast<unsigned>(assembler.warningCount));
    bool countShown = std::fflush(stdout) == 0 && !std::ferror(stdout);
    return opened && countShown && assembler.errorCount == 0 ? EXIT_OK : EXIT_ERRORS;
}

void AssemblerApp::WriteImage(Assembler& assembler) {
    if (assembler.image.highWater == 0) {
        assembler.ReportWarningText(0, 0, "no code was generated, skipping binary creation");
        return;
    }
    // Renaming the image over its own source would destroy the source.
    for (const std::string& input : assembler.inputFiles) {
        if (daReda::SameFile(outputName, input)) {
            assembler.ReportRunError(ERROR_OUTPUT_IS_INPUT, outputName.c_str());
            return;
        }
    }
    std::string reason;
    if (!assembler.image.WriteBinary(outputName.c_str(), assembler.clockMode,
                                     assembler.clockFrequency, &reason))
        assembler.ReportRunError(ERROR_CANNOT_WRITE, outputName.c_str(), reason.c_str());
}

void AssemblerApp::CheckStandardOutput(Assembler& assembler) {
    errno = 0;
    if (std::fflush(stdout) == 0 && !std::ferror(stdout))
        return;
    assembler.ReportRunError(ERROR_CANNOT_WRITE, "standard output",
                             std::strerror(errno ? errno : EIO));
    std::clearerr(stdout);
}

// The program's one application object; the process entry runs it.
static AssemblerApp application;
