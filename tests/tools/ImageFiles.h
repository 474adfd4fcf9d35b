#pragma once

// Images for the cogdis tests, written by the assembler's own image writer.

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "asm/engine/ROMImage.h"

// ctest runs every test as a process of its own, in parallel: the process id
// keeps their scratch files apart.
inline std::string TestFilePath(const std::string& name) {
    return std::string(TEST_BINARY_DIR) + "/tools_" + std::to_string(getpid()) + "_" + name;
}

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
        int ch;
        while ((ch = std::fgetc(file)) != EOF)
            bytes.push_back(static_cast<uint8_t>(ch));
        std::fclose(file);
    }
    return bytes;
}

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return;
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

// The .binary file for these longs at $20 and on, then `tail` bytes.
inline std::vector<uint8_t> MakeImage(const std::vector<uint32_t>& longs, uint8_t clockMode = 0,
                                      uint32_t clockFrequency = 12000000,
                                      const std::vector<uint8_t>& tail = {}) {
    ROMImage image;
    uint32_t address = ROMImage::CODE_START;
    for (uint32_t word : longs)
        address += image.WriteLong(address, word);
    if (!tail.empty())
        image.Write(address, tail.data(), static_cast<uint32_t>(tail.size()));
    std::string path = TestFilePath("made.binary");
    image.WriteBinary(path.c_str(), clockMode, clockFrequency);
    std::vector<uint8_t> bytes = ReadBytes(path);
    std::remove(path.c_str());
    return bytes;
}
