#pragma once

#include <cstdint>
#include <vector>

#include "core/Stream.h"

namespace daReda {

// A stream over a growable block of memory. It must be opened with a mode
// before it moves data; reopening discards the contents.
class MemoryStream : public Stream {
public:
    MemoryStream() = default;

    // Discards the contents and takes mode; true.
    bool Open(int32_t mode) override;
    // Discards the contents; the mode stays.
    void Close() override;
    // Valid targets lie within 0..Size(); an invalid seek, or an unknown
    // origin, returns false and leaves the position unchanged.
    bool Seek(int32_t offset, uint8_t origin) override;
    int32_t Read(void* buffer, int32_t length) override;
    // Overwrites from the position on and extends the stream past its end.
    int32_t Write(const void* data, int32_t length) override;
    bool EndOfStream() override;
    int32_t Size() override { return static_cast<int32_t>(data.size()); }
    int32_t Tell() override { return position; }

    int32_t Mode() const { return mode; }
    // The bytes held (null when empty).
    const uint8_t* Data() const { return data.empty() ? nullptr : data.data(); }

private:
    int32_t mode = 0;
    std::vector<uint8_t> data;
    int32_t position = 0;
};

} // namespace daReda
