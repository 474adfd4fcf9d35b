#pragma once

#include "core/Array.h"

namespace daReda {

// A list of strings it owns: Add and Insert store heap copies, RemoveAt,
// Clear and the destructor free them. Copying a list copies its strings.
// A null string is stored as an empty one, so every slot holds valid text.
class StringList : public Array<const char*> {
public:
    StringList() = default;
    StringList(const StringList& other);
    StringList& operator=(const StringList& other);
    ~StringList() override;

    // Appends a copy of s and returns its index.
    int Add(const char* s);

    // Stores a copy of s at index (0..Count()); false for any other index.
    bool Insert(int index, const char* s);

    // Frees and removes the string at index; false for an index outside the list.
    bool RemoveAt(int index);

    // Frees every string and releases the storage; the list stays usable.
    void Clear();

    // The string at index, or null for an index outside the list.
    const char* String(int index) const;
};

} // namespace daReda
