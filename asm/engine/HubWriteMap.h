#pragma once

// Which line wrote each byte of hub memory in pass 2. A second `org 0` in one
// cog image, or a `hub` moving back, lays new code over code already there;
// the map lets the assembler name the earlier line instead of losing it
// silently.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class HubWriteMap {
public:
    struct Writer {
        int line = 0;
        uint32_t file = 0; // its number: FileName gives the name
    };

    // No file number yet.
    static constexpr uint32_t UNKNOWN_FILE = UINT32_MAX;
    // The number Record knows `file` by (null: ""); the same name always
    // gives the same number.
    uint32_t FileIndex(const char* file);
    // Marks hub bytes [address, address + size) (cut at the end of hub
    // memory) as written by `line` of the file FileIndex numbered `file`.
    // When some of them were written before, returns true with the first
    // such address and its writer.
    bool Record(uint32_t address, uint32_t size, int line, uint32_t file, uint32_t& overlapAddress,
                Writer& earlier);
    void Clear();
    // The name FileIndex numbered `file`.
    const std::string& FileName(uint32_t file) const { return files[file]; }

private:
    // A writing line in 8 bytes: its number and its file's index in files.
    struct Entry {
        int32_t line;
        uint32_t file; // NONE: no line wrote the byte
    };

    static constexpr uint32_t NONE = UINT32_MAX;
    std::vector<Entry> writerOf;    // per hub byte
    std::vector<std::string> files; // each file name once
    std::unordered_map<std::string, uint32_t> fileIndex;
    uint32_t lastFile = 0; // index of the file the last Record named
};
