#include "core/FileStream.h"

#include <string>

#include "core/Paths.h"

namespace daReda {

namespace {

// The runtime-library open mode for a request, or null for a request that
// is refused.
const char* OpenModeFor(int32_t request) {
    switch (request) {
    case STREAM_READ:
        return "rb";
    case STREAM_WRITE:
    case STREAM_READ | STREAM_WRITE:
        return "wb+";
    case STREAM_APPEND:
    case STREAM_APPEND | STREAM_READ:
    case STREAM_APPEND | STREAM_WRITE:
    case STREAM_APPEND | STREAM_READ | STREAM_WRITE:
        return "ab+";
    default:
        return nullptr;
    }
}

int WhenceFor(uint8_t origin) {
    switch (origin) {
    case STREAM_SEEK_START:
        return SEEK_SET;
    case STREAM_SEEK_CURRENT:
        return SEEK_CUR;
    case STREAM_SEEK_END:
        return SEEK_END;
    default:
        return -1;
    }
}

} // namespace

FileStream::~FileStream() {
    Close();
}

bool FileStream::Open(int32_t) {
    return false;
}

bool FileStream::Open(const char* path, int32_t requested) {
    const char* openMode = OpenModeFor(requested);
    if (!path || !openMode)
        return false;
    Close();
    // Not cut to a fixed buffer: a shortened name would open another file.
    file = std::fopen(ToNativePath(std::string(path)).c_str(), openMode);
    if (!file)
        return false;
    mode = requested & STREAM_APPEND ? (requested | STREAM_WRITE) & ~STREAM_APPEND : requested;
    return true;
}

bool FileStream::Attach(FILE* attached, int32_t requested) {
    if (!attached)
        return false;
    Close();
    file = attached;
    mode = requested | STREAM_ATTACHED;
    return true;
}

void FileStream::Close() {
    if (file && !(mode & STREAM_ATTACHED))
        std::fclose(file);
    file = nullptr;
    mode = 0;
    last = TRANSFER_NONE;
}

bool FileStream::Seek(int32_t offset, uint8_t origin) {
    int whence = WhenceFor(origin);
    if (!file || whence < 0 || std::fseek(file, offset, whence) != 0)
        return false;
    last = TRANSFER_NONE;
    return true;
}

void FileStream::SwitchTo(LastTransfer next) {
    if (last != TRANSFER_NONE && last != next)
        std::fseek(file, 0, SEEK_CUR);
    last = next;
}

int32_t FileStream::Read(void* buffer, int32_t length) {
    if (!file || !(mode & STREAM_READ) || !buffer || length <= 0)
        return 0;
    SwitchTo(TRANSFER_READ);
    return static_cast<int32_t>(std::fread(buffer, 1, static_cast<size_t>(length), file));
}

int32_t FileStream::Write(const void* data, int32_t length) {
    if (!file || !(mode & STREAM_WRITE) || !data || length <= 0)
        return 0;
    SwitchTo(TRANSFER_WRITE);
    return static_cast<int32_t>(std::fwrite(data, 1, static_cast<size_t>(length), file));
}

bool FileStream::EndOfStream() {
    return !file || std::feof(file) != 0;
}

int32_t FileStream::Size() {
    if (!file)
        return 0;
    long here = std::ftell(file);
    std::fseek(file, 0, SEEK_END);
    long size = std::ftell(file);
    std::fseek(file, here, SEEK_SET);
    last = TRANSFER_NONE;
    return static_cast<int32_t>(size);
}

int32_t FileStream::Tell() {
    return file ? static_cast<int32_t>(std::ftell(file)) : 0;
}

void FileStream::Flush() {
    if (file)
        std::fflush(file);
}

} // namespace daReda
