#pragma once

// Storage for the many small records an assembly keeps until its end (line
// records, token blocks): carved from large chunks, with a free list per
// size, so a record costs its own bytes and no allocator header, and a
// released one is reused by the next of its size. Sanitizer builds take
// every record from the global heap instead, so that each one is checked.

#include <cstddef>

namespace SlabAllocator {

// `bytes` of storage aligned for any record of pointers and 64-bit integers.
void* Allocate(size_t bytes);
// Gives back storage from Allocate, with the size it was allocated with.
void Release(void* storage, size_t bytes);

} // namespace SlabAllocator
