#pragma once

// Shared by the loader's tests: .binary images and temporary files.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

// A .binary image: the 32-byte header and boot code, then the given longs,
// with the checksum byte making all bytes add up to $14.
inline std::vector<uint8_t> MakeImage(const std::vector<uint32_t>& longs) {
    std::vector<uint8_t> image = {0x00, 0x1B, 0xB7, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00,
                                  0x00, 0x18, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x08, 0x00,
                                  0x00, 0x00, 0x35, 0x37, 0x04, 0x35, 0x2C, 0x00, 0x00, 0x00};
    for (uint32_t value : longs)
        for (int i = 0; i < 4; ++i)
            image.push_back(uint8_t(value >> (8 * i)));
    const uint16_t end = uint16_t(image.size());
    auto word = [&](size_t at, uint16_t value) {
        image[at] = uint8_t(value);
        image[at + 1] = uint8_t(value >> 8);
    };
    word(8, end);
    word(10, uint16_t(end + 8));
    word(14, uint16_t(end + 4));
    word(16, uint16_t(end - 16));
    uint8_t sum = 0;
    for (uint8_t b : image)
        sum = uint8_t(sum + b);
    image[5] = uint8_t(0x14 - sum);
    return image;
}

// The image with another clock in its header (frequency, mode), its
// checksum made good again.
inline std::vector<uint8_t> WithClock(std::vector<uint8_t> image, uint32_t frequency,
                                      uint8_t mode) {
    for (int i = 0; i < 4; ++i)
        image[i] = uint8_t(frequency >> (8 * i));
    image[4] = mode;
    image[5] = 0;
    uint8_t sum = 0;
    for (uint8_t b : image)
        sum = uint8_t(sum + b);
    image[5] = uint8_t(0x14 - sum);
    return image;
}

// Ten longs of cog code, as the tests upload it.
inline std::vector<uint32_t> TenLongs() {
    std::vector<uint32_t> longs;
    for (uint32_t i = 0; i < 10; ++i)
        longs.push_back(0xA0BC0000u + i * 0x01010101u);
    return longs;
}

// A file in the test's temporary directory, removed with the object.
class TempFile {
public:
    explicit TempFile(const std::string& name)
        : path(::testing::TempDir() + "loader_" + std::to_string(::getpid()) + "_" + name) {}
    TempFile(const std::string& name, const std::vector<uint8_t>& bytes) : TempFile(name) {
        Write(bytes);
    }
    ~TempFile() { std::remove(path.c_str()); }
    void Write(const std::vector<uint8_t>& bytes) const {
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        if (!bytes.empty())
            std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    const std::string path;
};
