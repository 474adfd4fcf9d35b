#include "asm/frontend/SlabAllocator.h"

#include <cstdlib>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace {

#ifndef COGFORGE_FREE_AT_EXIT
constexpr size_t GRAIN = 8;           // sizes are rounded up to this
constexpr size_t LARGEST_SLAB = 2048; // larger records come from the heap
constexpr size_t CHUNK = 256 * 1024;
// After this many bytes of small chunks, chunks are one huge page each (on
// Linux, where the kernel takes the advice): a large source then takes its
// memory in a few hundred page faults instead of one per 4 KB.
constexpr size_t HUGE_CHUNK = 2 * 1024 * 1024;
constexpr size_t SMALL_CHUNKS_TOTAL = 2 * 1024 * 1024;

class Slabs {
public:
    void* Allocate(size_t bytes) {
        const size_t size = Rounded(bytes);
        if (size > LARGEST_SLAB)
            return ::operator new(size);
        FreeBlock*& head = freeLists[size / GRAIN];
        if (head) {
            FreeBlock* block = head;
            head = block->next;
            return block;
        }
        if (size > chunkLeft) {
            // What is left of the old chunk is too small for this size: it
            // feeds the free list of its own size instead of being lost.
            if (chunkLeft >= GRAIN)
                Release(chunkNext, chunkLeft);
            NewChunk();
        }
        void* storage = chunkNext;
        chunkNext += size;
        chunkLeft -= size;
        return storage;
    }

    void Release(void* storage, size_t bytes) {
        const size_t size = Rounded(bytes);
        if (size > LARGEST_SLAB) {
            ::operator delete(storage);
            return;
        }
        FreeBlock* block = static_cast<FreeBlock*>(storage);
        block->next = freeLists[size / GRAIN];
        freeLists[size / GRAIN] = block;
    }

private:
    void NewChunk() {
#if defined(__linux__)
        if (smallChunksTaken >= SMALL_CHUNKS_TOTAL) {
            void* chunk = std::aligned_alloc(HUGE_CHUNK, HUGE_CHUNK);
            if (!chunk)
                throw std::bad_alloc();
#if defined(MADV_HUGEPAGE)
            madvise(chunk, HUGE_CHUNK, MADV_HUGEPAGE); // advice only: failure changes nothing
#endif
            chunkNext = static_cast<char*>(chunk);
            chunkLeft = HUGE_CHUNK;
            return;
        }
        // Mapped with its pages present: one call instead of a fault per
        // page as the records fill it.
        void* mapped = mmap(nullptr, CHUNK, PROT_READ | PROT_WRITE,
                            MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
        if (mapped != MAP_FAILED) {
            chunkNext = static_cast<char*>(mapped);
            chunkLeft = CHUNK;
            smallChunksTaken += CHUNK;
            return;
        }
#endif
        chunkNext = static_cast<char*>(::operator new(CHUNK));
        chunkLeft = CHUNK;
        smallChunksTaken += CHUNK;
    }

    struct FreeBlock {
        FreeBlock* next;
    };
    static size_t Rounded(size_t bytes) {
        return bytes < GRAIN ? GRAIN : (bytes + GRAIN - 1) & ~(GRAIN - 1);
    }

    FreeBlock* freeLists[LARGEST_SLAB / GRAIN + 1] = {};
    char* chunkNext = nullptr;
    size_t chunkLeft = 0;
    size_t smallChunksTaken = 0;
};

// Never destroyed: records may be released by destructors of objects
// that outlive every other static object.
Slabs& TheSlabs() {
    static Slabs* slabs = new Slabs;
    return *slabs;
}
#endif

} // namespace

namespace SlabAllocator {

void* Allocate(size_t bytes) {
#ifdef COGFORGE_FREE_AT_EXIT
    return ::operator new(bytes);
#else
    return TheSlabs().Allocate(bytes);
#endif
}

void Release(void* storage, size_t bytes) {
    if (!storage)
        return;
#ifdef COGFORGE_FREE_AT_EXIT
#if defined(__cpp_sized_deallocation)
    ::operator delete(storage, bytes); // sized: the sanitizer checks the size matches
#else
    (void)bytes;
    ::operator delete(storage);
#endif
#else
    TheSlabs().Release(storage, bytes);
#endif
}

} // namespace SlabAllocator
