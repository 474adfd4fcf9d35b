#pragma once

#include <cstdint>

namespace daReda {

// Mode flags of a stream (a bit set).
enum StreamMode : int32_t {
    STREAM_READ = 2,        // Read transfers data
    STREAM_WRITE = 4,       // Write transfers data
    STREAM_APPEND = 8,      // with a file: open for appending; implies STREAM_WRITE
    STREAM_ATTACHED = 0x10, // the FILE was handed in and is not closed by the stream
};

// Seek origins.
enum StreamOrigin : uint8_t {
    STREAM_SEEK_START = 0,
    STREAM_SEEK_CURRENT = 1,
    STREAM_SEEK_END = 2,
};

// A byte stream. Failures show only in the results: false, 0 bytes moved.
class Stream {
public:
    virtual ~Stream() = default;

    virtual bool Open(int32_t mode) = 0;
    virtual void Close() = 0;
    // origin: 0 start, 1 current position, 2 end. True on success.
    virtual bool Seek(int32_t offset, uint8_t origin) = 0;
    // Number of bytes read; 0 at the end, on failure or without STREAM_READ.
    virtual int32_t Read(void* buffer, int32_t length) = 0;
    // Number of bytes written; 0 on failure or without STREAM_WRITE.
    virtual int32_t Write(const void* data, int32_t length) = 0;
    virtual bool EndOfStream() = 0;
    virtual int32_t Size() = 0;
    virtual int32_t Tell() = 0;
    virtual void Flush() {}
};

// Copies source, from its current position to its end, to destination in
// chunks of up to 1024 bytes. False as soon as a write moves fewer bytes than
// its chunk (or a stream is null); true when the source is exhausted.
bool CopyStream(Stream* destination, Stream* source);
inline bool CopyStream(Stream& destination, Stream& source) {
    return CopyStream(&destination, &source);
}

} // namespace daReda
