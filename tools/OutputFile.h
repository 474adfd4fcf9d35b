#pragma once

#include <cstdio>
#include <string>

// A file that appears whole or not at all: written under a temporary name in
// the same directory and renamed over `path` by Commit. Dropped unfinished,
// the temporary file is removed and `path` is left as it was.
class OutputFile {
public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();

    // False, with the reason in errno, when the temporary file cannot be made.
    bool Open(const std::string& path);
    std::FILE* File() const { return file; }
    // Flushes, closes and renames; false when any of it fails (nothing is left behind).
    bool Commit();

private:
    void Discard();

    std::string path;
    std::string temporary;
    std::FILE* file = nullptr;
};
