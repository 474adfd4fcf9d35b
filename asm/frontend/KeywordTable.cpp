#include "asm/frontend/KeywordTable.h"

#include <string>

#include "core/HashTable.h"

namespace {

// The table holds these small records rather than the keywords themselves:
// the front end never sees the complete Directive class.
struct Entry {
    Directive* keyword;
};

// Built on first use, so keyword objects in any translation unit may register
// from their static constructors, whatever the order of initialisation.
daReda::HashTable<Entry*>& Keywords() {
    static daReda::HashTable<Entry*> keywords(true, true);
    return keywords;
}

std::string LowerCase(const char* text) {
    std::string lower = text;
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

} // namespace

namespace KeywordTable {

void Register(const char* name, Directive* keyword) {
    if (!name || !keyword)
        return;
    Keywords().Insert(LowerCase(name), new Entry{keyword});
}

Directive* Find(const char* word) {
    if (!word)
        return nullptr;
    const Entry* entry = Keywords().Find(word);
    return entry ? entry->keyword : nullptr;
}

} // namespace KeywordTable
