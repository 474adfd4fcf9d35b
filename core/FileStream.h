#pragma once

#include <cstdio>

#include "core/Stream.h"

namespace daReda {

// A stream over a runtime-library FILE, either opened from a path or handed
// in with Attach.
class FileStream : public Stream {
public:
    FileStream() = default;
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;
    ~FileStream() override;

    // Fails: a file stream needs a path.
    bool Open(int32_t mode) override;

    // Opens path (turned into native form first); an open stream is closed
    // first. STREAM_READ opens "rb"; STREAM_WRITE, alone or with STREAM_READ,
    // opens "wb+" (created or truncated, readable too); STREAM_APPEND, alone
    // or with either, opens "ab+" and is kept as STREAM_WRITE. Any other mode
    // fails without opening anything.
    virtual bool Open(const char* path, int32_t mode);

    // Takes over an open FILE, which Close leaves open. False for a null FILE.
    virtual bool Attach(FILE* file, int32_t mode);

    void Close() override;
    bool Seek(int32_t offset, uint8_t origin) override;
    int32_t Read(void* buffer, int32_t length) override;
    int32_t Write(const void* data, int32_t length) override;
    // True when closed.
    bool EndOfStream() override;
    // Leaves the position where it was; 0 when closed.
    int32_t Size() override;
    int32_t Tell() override;
    void Flush() override;

    bool IsOpen() const { return file != nullptr; }
    int32_t Mode() const { return mode; }

private:
    enum LastTransfer { TRANSFER_NONE, TRANSFER_READ, TRANSFER_WRITE };
    void SwitchTo(LastTransfer next);

    FILE* file = nullptr;
    int32_t mode = 0;
    // The runtime library needs a seek between a read and a write on one FILE.
    LastTransfer last = TRANSFER_NONE;
};

} // namespace daReda
