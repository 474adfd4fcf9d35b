#include "asm/frontend/TextPool.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

namespace {

// Texts are stored as TextPool.h lays them out, in chunks that are never
// moved; an open-addressing table finds them again.
class Pool {
public:
    const char* Intern(const char* data, size_t length) {
        // Most words are short and repeat (mnemonics, registers): those of
        // eight bytes or fewer are found again by their bytes as one number.
        uint64_t key = 0;
        Recent* recent = nullptr;
        if (length <= 8) {
            std::memcpy(&key, data, length);
            recent = &recents[((key ^ length) * 0x9E3779B97F4A7C15ull) >> (64 - RECENT_BITS)];
            if (recent->text && recent->key == key && recent->length == length)
                return recent->text;
        }
        const char* text = Find(data, length);
        if (recent)
            *recent = Recent{key, length, text};
        return text;
    }

    void* Keep(size_t bytes) { return Carve((bytes + 7) & ~size_t{7}); }

    void ReleaseAll() {
        std::fill(std::begin(recents), std::end(recents), Recent{});
        slots.clear();
        count = 0;
        chunks.clear();
        chunkNext = nullptr;
        chunkLeft = 0;
    }

private:
    struct Recent {
        uint64_t key;
        size_t length;
        const char* text;
    };
    static constexpr int RECENT_BITS = 8;
    Recent recents[1 << RECENT_BITS] = {};

    const char* Find(const char* data, size_t length) {
        const uint32_t hash = Hash(data, length);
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

    static constexpr size_t CHUNK = 64 * 1024;

    // Eight bytes at a time, each folded in by a multiply: words are
    // short, and every word of a source is looked up.
    static uint32_t Hash(const char* data, size_t length) {
        uint64_t hash = 0x9E3779B97F4A7C15ull ^ length;
        for (; length >= 8; data += 8, length -= 8) {
            uint64_t chunk;
            std::memcpy(&chunk, data, 8);
            hash = (hash ^ chunk) * 0xFF51AFD7ED558CCDull;
            hash ^= hash >> 32;
        }
        if (length > 0) {
            uint64_t chunk = 0;
            std::memcpy(&chunk, data, length);
            hash = (hash ^ chunk) * 0xFF51AFD7ED558CCDull;
            hash ^= hash >> 32;
        }
        hash *= 0xC4CEB9FE1A85EC53ull;
        return static_cast<uint32_t>(hash >> 32);
    }

    static uint32_t HashOf(const char* text) {
        uint32_t hash;
        std::memcpy(&hash, text - TextPool::HEADER_BYTES + TextPool::SLOT_BYTES, sizeof hash);
        return hash;
    }

    // `size` bytes, 8-byte aligned, from the current chunk or a new one.
    char* Carve(size_t size) {
        if (size > chunkLeft) {
            const size_t chunkSize = size > CHUNK ? size : CHUNK;
            chunks.emplace_back(new uint64_t[(chunkSize + 7) / 8]);
            chunkNext = reinterpret_cast<char*>(chunks.back().get());
            chunkLeft = chunkSize;
        }
        char* storage = chunkNext;
        chunkNext += size;
        chunkLeft -= size;
        return storage;
    }

    const char* Store(const char* data, size_t length, uint32_t hash) {
        // Entries start 8-byte aligned, so the slot and header reads are.
        char* entry = Carve((TextPool::HEADER_BYTES + length + 1 + 7) & ~size_t{7});
        const uint32_t length32 = static_cast<uint32_t>(length);
        std::memset(entry, 0, TextPool::SLOT_BYTES);
        std::memcpy(entry + TextPool::SLOT_BYTES, &hash, sizeof hash);
        std::memcpy(entry + TextPool::SLOT_BYTES + sizeof hash, &length32, sizeof length32);
        char* text = entry + TextPool::HEADER_BYTES;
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
    std::vector<std::unique_ptr<uint64_t[]>> chunks;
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

void* Keep(size_t bytes) {
    return ThePool().Keep(bytes);
}

void ReleaseAll() {
    ThePool().ReleaseAll();
}

} // namespace TextPool
