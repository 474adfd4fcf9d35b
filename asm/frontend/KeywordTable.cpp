#include "asm/frontend/KeywordTable.h"

#include "core/HashTable.h"
#include "core/Strings.h"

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

} // namespace

namespace KeywordTable {

void Register(const char* name, Directive* keyword) {
    if (!name || !keyword)
        return;
    Keywords().Insert(daReda::LowerCase(name), new Entry{keyword});
}

Directive* Find(const char* word) {
    if (!word)
        return nullptr;
    const Entry* entry = Keywords().Find(word);
    return entry ? entry->keyword : nullptr;
}

} // namespace KeywordTable
