#include "asm/frontend/TextPool.h"

#include "core/HashBytes.h"

#include <cstring>
#include <memory>
#include <vector>

namespace {

// Each text is stored as its hash, its length, its bytes and a NUL, in
// chunks that are never moved; an open-addressing table finds it again.
class Pool {
public:
    const char* Intern(const char* data, size_t length) {
        const uint32_t hash = daReda::HashBytes(data, length);
        if ((count + 1) * 2 > slots.size())
            Grow();
        size_t at = hash & (slots.size() - 1);
        for (; slots[at]; at = (at + 1) & (slots.size() - 1)) {
            const char* text = slots[at];
            if (HashOf(text) == hash && TextPool::LengthOf(text) == length &&
                std::memcmp(text, data, length) == 0)
                return text;
        }
        slots[at] = Store(data, length, hash);
        ++count;
        return slots[at];
    }

private:
    static constexpr size_t HEADER = 2 * sizeof(uint32_t);
    static constexpr size_t CHUNK = 64 * 1024;

    static uint32_t HashOf(const char* text) {
        uint32_t hash;
        std::memcpy(&hash, text - HEADER, sizeof hash);
        return hash;
    }

    const char* Store(const char* data, size_t length, uint32_t hash) {
        // Entries start 4-byte aligned, so the header reads are aligned.
        const size_t size = (HEADER + length + 1 + 3) & ~size_t{3};
        if (size > chunkLeft) {
            const size_t chunkSize = size > CHUNK ? size : CHUNK;
            chunks.emplace_back(new char[chunkSize]);
            chunkNext = chunks.back().get();
            chunkLeft = chunkSize;
        }
        char* entry = chunkNext;
        chunkNext += size;
        chunkLeft -= size;
        const uint32_t length32 = static_cast<uint32_t>(length);
        std::memcpy(entry, &hash, sizeof hash);
        std::memcpy(entry + sizeof hash, &length32, sizeof length32);
        char* text = entry + HEADER;
        if (length)
            std::memcpy(text, data, length);
        text[length] = '\0';
        return text;
    }

    void Grow() {
        std::vector<const char*> old(slots.empty() ? 1024 : slots.size() * 2, nullptr);
        old.swap(slots);
        for (const char* text : old) {
            if (!text)
                continue;
            size_t at = HashOf(text) & (slots.size() - 1);
            while (slots[at])
                at = (at + 1) & (slots.size() - 1);
            slots[at] = text;
        }
    }

    std::vector<const char*> slots;
    size_t count = 0;
    std::vector<std::unique_ptr<char[]>> chunks;
    char* chunkNext = nullptr;
    size_t chunkLeft = 0;
};

Pool& ThePool() {
    static Pool pool;
    return pool;
}

} // namespace

namespace TextPool {

const char* Intern(const char* data, size_t length) {
    return ThePool().Intern(data ? data : "", data ? length : 0);
}

} // namespace TextPool
