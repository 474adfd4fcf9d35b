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
        std::string file;
    };

    // Marks hub bytes [address, address + size) (cut at the end of hub
    // memory) as written by `line` of `file`. When some of them were written
    // before, returns true with the first such address and its writer.
    bool Record(uint32_t address, uint32_t size, int line, const char* file,
                uint32_t& overlapAddress, Writer& earlier);
    void Clear();

private:
    // A writing line in 8 bytes: its number and its file's index in files.
    struct Entry {
        int32_t line;
        uint32_t file;
    };
    uint32_t FileIndex(const char* file);

    static constexpr int32_t NONE = -1;
    std::vector<int32_t> writerOf; // per hub byte: index into writers, or NONE
    std::vector<Entry> writers;
    std::vector<std::string> files; // each file name once
    std::unordered_map<std::string, uint32_t> fileIndex;
    uint32_t lastFile = 0; // index of the file the last Record named
};
