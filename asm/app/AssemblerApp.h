#pragma once

// The cogforge program: reads the command line, sets up the include search
// path, derives the output name, runs one Assembler over the source file and
// writes the .binary image.

#include <cstdint>
#include <string>

#include "core/Application.h"
#include "core/PathList.h"

class Assembler;

class AssemblerApp : public daReda::Application {
public:
    // Exit statuses of the program.
    enum ExitStatus {
        EXIT_OK = 0,          // assembled (warnings allowed), or the usage was asked for
        EXIT_ERRORS = 1,      // an error was reported or the image could not be written
        EXIT_BAD_COMMAND = 2, // the command line was refused
    };

    AssemblerApp() = default;
    ~AssemblerApp() override = default;

    int Run(int argc, char** argv) override;

    // The command-line steps of Run: include path, options, banner, output
    // name, the line naming the source. False when the run ends here, with
    // failureStatus as its exit status.
    bool PrepareRun(int argc, char** argv);

    // Reads the options and the source file name. On failure the message and
    // the usage have been printed and failureStatus says how the run ends.
    bool ParseOptions(int argc, char** argv);
    void PrintUsage();
    void PrintBanner();
    void PrintVersion();

    // Everything before the last '.' of the name's final component, then
    // ".binary"; a final component without '.' gets ".binary" appended.
    static std::string DeriveOutputName(const std::string& inputName);

    std::string optionString; // built on first use from the registered options
    uint32_t options = 0;     // OR of the bits of the boolean options given
    std::string inputName;
    std::string outputName; // from -o, or derived from inputName
    daReda::PathList includePaths;
    int failureStatus = EXIT_OK; // the exit status after ParseOptions failed

private:
    const char* OptionString();
    bool RefuseOption(const char* format, int letter);
    void AddSystemIncludePath();
    bool ParseLongOptions(int argc, char** argv);
    int Assemble();
    void WriteImage(Assembler& assembler);
    void CheckStandardOutput(Assembler& assembler);
};
