#include "tools/DisassemblerApp.h"

#include <cerrno>
#include <cstring>

#include "core/FileStream.h"
#include "core/Getopt.h"
#include "packaging/Version.h"
#include "tools/BinaryImage.h"
#include "tools/ImageListing.h"

void DisassemblerApp::PrintUsage() {
    std::fputs("cogdis - lists a Propeller P8X32A .binary image as cogforge source\n\n"
               "Usage: cogdis [options] image.binary\n\n"
               "Options:\n"
               "  -h, --help Show this help.\n"
               "  --version  Show the version.\n",
               out);
}

int DisassemblerApp::Refuse(const char* format, const char* argument) {
    std::fprintf(out, format, argument);
    PrintUsage();
    return EXIT_BAD_COMMAND;
}

int DisassemblerApp::Run(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        PrintUsage();
        return EXIT_OK;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::fprintf(out, "cogdis %s\n", cogforge::VERSION);
        return EXIT_OK;
    }
    daReda::Getopt getopt("h");
    for (;;) {
        int result = getopt.Next(argc, argv);
        if (result == -1)
            break;
        if (result == 'h' || result == '?') {
            PrintUsage();
            return EXIT_OK;
        }
        char letter[2] = {static_cast<char>(getopt.optopt), '\0'};
        return Refuse("%s is an invalid option\n\n", letter);
    }
    int files = argc - getopt.optind;
    if (files == 0) {
        PrintUsage();
        // A bare "cogdis" asks for the usage; options without a file are a mistake.
        return argc <= 1 ? EXIT_OK : EXIT_BAD_COMMAND;
    }
    if (files > 1)
        return Refuse("one image at a time: %.200s is one too many\n\n", argv[getopt.optind + 1]);
    return List(argv[getopt.optind]);
}

// Reads at most one byte more than hub memory holds: enough to tell that a
// file is too large, whatever size the file system reports.
bool DisassemblerApp::ReadFile(const char* fileName, std::vector<uint8_t>& data) {
    daReda::FileStream file;
    if (!file.Open(fileName, daReda::STREAM_READ))
        return false;
    data.resize(BinaryImage::HUB_SIZE + 1);
    int32_t total = 0;
    while (total < static_cast<int32_t>(data.size())) {
        int32_t count = file.Read(data.data() + total, static_cast<int32_t>(data.size()) - total);
        if (count <= 0) {
            // A read that stops before the end of the file failed (a directory, say).
            if (!file.EndOfStream())
                return false;
            break;
        }
        total += count;
    }
    data.resize(static_cast<size_t>(total));
    return true;
}

int DisassemblerApp::List(const char* fileName) {
    std::vector<uint8_t> data;
    errno = 0;
    if (!ReadFile(fileName, data)) {
        std::fprintf(err, "%s: error: cannot read the file: %s\n", fileName,
                     std::strerror(errno ? errno : EIO));
        return EXIT_ERRORS;
    }
    BinaryImage image;
    std::string error;
    if (!image.Load(std::move(data), error)) {
        std::fprintf(err, "%s: error: %s\n", fileName, error.c_str());
        return EXIT_ERRORS;
    }
    std::string listing = ImageListing::Make(image, fileName);
    // A listing cut short by a full disk must not pass for a whole one.
    errno = 0;
    bool written = std::fwrite(listing.data(), 1, listing.size(), out) == listing.size();
    written = std::fflush(out) == 0 && written && !std::ferror(out);
    if (!written) {
        std::fprintf(err, "error: cannot write the listing: %s\n",
                     std::strerror(errno ? errno : EIO));
        return EXIT_ERRORS;
    }
    return EXIT_OK;
}
