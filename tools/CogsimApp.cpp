#include "tools/CogsimApp.h"

#include <cerrno>
#include <cstring>

#include "core/AtomicFile.h"
#include "core/FileStream.h"
#include "packaging/Version.h"
#include "tools/CogsimOptions.h"
#include "tools/CogsimRun.h"

void CogsimApp::PrintUsage(std::FILE* file) {
    std::fputs("cogsim - runs a Propeller P8X32A .binary image on an emulated chip\n\n"
               "Usage: cogsim [options] image.binary\n\n"
               "Options:\n",
               file);
    std::fputs(CogsimOptions::Usage().c_str(), file);
}

int CogsimApp::Fail(const std::string& name, const std::string& message) {
    std::fprintf(err, "%s: error: %s\n", name.c_str(), message.c_str());
    return EXIT_ERRORS;
}

int CogsimApp::Run(int argc, char** argv) {
    CogsimOptions options;
    std::string error;
    if (!options.Parse(argc, argv, error)) {
        std::fprintf(err, "cogsim: %s\n\n", error.c_str());
        PrintUsage(err);
        return EXIT_BAD_COMMAND;
    }
    if (options.help) {
        PrintUsage(out);
        return EXIT_OK;
    }
    if (options.version) {
        std::fprintf(out, "cogsim %s\n", cogforge::VERSION);
        return EXIT_OK;
    }
    int status = Simulate(options);
    std::fflush(out);
    return status;
}

bool ReadWholeFile(const std::string& path, size_t limit, std::vector<uint8_t>& data,
                   std::string& reason) {
    daReda::FileStream file;
    errno = 0;
    if (!file.Open(path.c_str(), daReda::STREAM_READ)) {
        reason = std::string("cannot read the file: ") + std::strerror(errno ? errno : EIO);
        return false;
    }
    // One byte more than allowed tells a file that is too large.
    data.resize(limit + 1);
    size_t total = 0;
    while (total < data.size()) {
        int32_t count = file.Read(data.data() + total, static_cast<int32_t>(data.size() - total));
        if (count <= 0) {
            if (!file.EndOfStream()) {
                reason = std::string("cannot read the file: ") + std::strerror(errno ? errno : EIO);
                return false;
            }
            break;
        }
        total += static_cast<size_t>(count);
    }
    data.resize(total);
    if (total > limit) {
        reason = "the file is larger than " + std::to_string(limit) + " bytes";
        return false;
    }
    return true;
}

int CogsimApp::Simulate(const CogsimOptions& options) {
    std::vector<uint8_t> image, rom;
    std::string reason;
    if (!ReadWholeFile(options.image, Chip::HUB_RAM_SIZE, image, reason))
        return Fail(options.image, reason);
    if (!options.romFile.empty() && !ReadWholeFile(options.romFile, Chip::ROM_SIZE, rom, reason))
        return Fail(options.romFile, reason);
    if (!options.romFile.empty() && rom.size() != Chip::ROM_SIZE)
        return Fail(options.romFile, "a ROM image is 32768 bytes");

    CogsimRun run(options, out);
    std::string error;
    if (!run.Boot(image, rom, error))
        return Fail(options.image, error);

    if (!options.vcdFile.empty())
        run.RecordVcd();
    if (options.hasUartIn) {
        std::vector<uint8_t> input;
        uint8_t buffer[4096];
        size_t count;
        while ((count = std::fread(buffer, 1, sizeof buffer, in)) > 0)
            input.insert(input.end(), buffer, buffer + count);
        run.Feed(input);
    }

    CogsimRun::Outcome outcome = run.Run(error);
    if (outcome == CogsimRun::FAULT)
        return Fail(options.image, error);
    for (int cog : options.dumpCogs)
        run.DumpCog(cog);
    if (!options.vcdFile.empty() && !daReda::WriteWholeFile(options.vcdFile, run.VcdText().data(),
                                                            run.VcdText().size(), reason))
        return Fail(options.vcdFile, reason);
    if (!options.dumpHubFile.empty() &&
        !daReda::WriteWholeFile(options.dumpHubFile, run.HubRam(), Chip::HUB_RAM_SIZE, reason))
        return Fail(options.dumpHubFile, reason);
    if (outcome == CogsimRun::NEVER_MET) {
        std::fprintf(err, "cogsim: the run ended before any --until-pin level was reached\n");
        return EXIT_ERRORS;
    }
    return EXIT_OK;
}
