#pragma once

// A private scratch directory for one fuzzing process, removed at exit. The
// fuzz targets write the input there as files, so the code under test reads
// it exactly as it reads a user's file.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

class FuzzScratch {
public:
    FuzzScratch() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/cogforge-fuzz-XXXXXX";
        if (!mkdtemp(pattern.data()))
            std::abort(); // no place to work: nothing this target could test
        dir = pattern;
    }
    ~FuzzScratch() {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
    FuzzScratch(const FuzzScratch&) = delete;
    FuzzScratch& operator=(const FuzzScratch&) = delete;

    std::string Path(const std::string& name) const { return dir + "/" + name; }

    // Replaces the file `name` with exactly these bytes.
    std::string Put(const std::string& name, const uint8_t* data, size_t size) const {
        const std::string path = Path(name);
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        return path;
    }

    std::string dir;
};
