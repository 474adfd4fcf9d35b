#pragma once

// The texts values hold (words, strings, names), each kept once for the
// whole run: a value holds a pointer into the pool instead of a copy, so
// values are small and copied as plain bytes. A text stays valid until the
// program ends.

#include <cstddef>
#include <cstdint>

namespace TextPool {

// The pool's copy of the `length` bytes at `data` (which may hold NUL
// bytes), NUL-terminated; the same bytes always give the same pointer.
const char* Intern(const char* data, size_t length);
// Pointers kept with each interned text, null until set: what the text
// means to a reader that looks it up often.
enum SlotUse {
    SLOT_MEANING = 0, // WordMeaning: the keyword, condition or effect named
    SLOT_SYMBOL = 1,  // SymbolTable: the symbol last found under the text
    SLOT_COUNT = 2,
};

// Each text is stored 8-byte aligned behind a header of its slots, its hash
// and its length, and followed by a NUL.
constexpr size_t SLOT_BYTES = SLOT_COUNT * sizeof(void*);
constexpr size_t HEADER_BYTES = SLOT_BYTES + 2 * sizeof(uint32_t);

inline void*& Slot(const char* text, SlotUse use) {
    return reinterpret_cast<void**>(const_cast<char*>(text) - HEADER_BYTES)[use];
}
// Storage for `bytes` (at most 4 KB) that lasts as long as the texts.
void* Keep(size_t bytes);
// Gives back every text, for a process that assembles one source after
// another (a fuzzer): only when no value, token, symbol or line is left.
void ReleaseAll();
// Bytes of an interned text, its terminating NUL not counted.
inline size_t LengthOf(const char* text) {
    uint32_t length;
    __builtin_memcpy(&length, text - sizeof length, sizeof length);
    return length;
}

} // namespace TextPool
