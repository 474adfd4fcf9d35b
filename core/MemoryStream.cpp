#include "core/MemoryStream.h"

#include <cstring>
#include <limits>
#include <new>

namespace daReda {

bool MemoryStream::Open(int32_t requested) {
    Close();
    mode = requested;
    return true;
}

void MemoryStream::Close() {
    std::vector<uint8_t>().swap(data);
    position = 0;
}

bool MemoryStream::Seek(int32_t offset, uint8_t origin) {
    int64_t from;
    switch (origin) {
    case STREAM_SEEK_START:
        from = 0;
        break;
    case STREAM_SEEK_CURRENT:
        from = position;
        break;
    case STREAM_SEEK_END:
        from = Size();
        break;
    default:
        return false;
    }
    int64_t target = from + offset;
    if (target < 0 || target > Size())
        return false;
    position = static_cast<int32_t>(target);
    return true;
}

int32_t MemoryStream::Read(void* buffer, int32_t length) {
    if (!(mode & STREAM_READ) || !buffer || length <= 0)
        return 0;
    int32_t count = length < Size() - position ? length : Size() - position;
    if (count > 0) {
        std::memcpy(buffer, data.data() + position, static_cast<size_t>(count));
        position += count;
    }
    return count;
}

int32_t MemoryStream::Write(const void* bytes, int32_t length) {
    if (!(mode & STREAM_WRITE) || !bytes || length <= 0)
        return 0;
    int64_t end = int64_t(position) + length;
    if (end > std::numeric_limits<int32_t>::max())
        return 0;
    if (end > Size()) {
        try {
            data.resize(static_cast<size_t>(end));
        } catch (const std::bad_alloc&) {
            return 0;
        }
    }
    std::memcpy(data.data() + position, bytes, static_cast<size_t>(length));
    position = static_cast<int32_t>(end);
    return length;
}

bool MemoryStream::EndOfStream() {
    return data.empty() || position == Size();
}

} // namespace daReda
