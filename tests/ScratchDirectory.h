#pragma once

// A scratch directory for one test process, in the build tree and named
// after the process (ctest runs test processes in parallel), removed with
// everything in it when the object is destroyed.

#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

class ScratchDirectory {
public:
    explicit ScratchDirectory(const std::string& name)
        : path(std::string(TEST_BINARY_DIR) + "/" + name + "_" + std::to_string(getpid())) {
        std::filesystem::create_directories(path);
    }
    ~ScratchDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    const std::string path;
};
