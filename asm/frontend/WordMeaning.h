#pragma once

// What a word means as a keyword: the instruction or directive, the
// condition or the effect it names. Every word of a source is looked up so;
// the answer is kept with its interned text, so each distinct word is looked
// up in the three tables once (again only after a keyword is registered).

#include <cstdint>

#include "asm/frontend/KeywordTable.h"
#include "asm/frontend/TextPool.h"

class Directive;
struct Effect;
struct Precondition;

struct WordMeaning {
    Directive* keyword = nullptr;
    Precondition* precondition = nullptr;
    Effect* effect = nullptr;
    uint64_t registrations = 0; // KeywordTable::Registrations() when looked up

    // The meaning of `text`, which must be an interned text (a string
    // value's text); nullptr gives a meaning with nothing in it. Inline: it
    // is asked for every word of a source.
    static const WordMeaning& Of(const char* text) {
        const void* known = text ? TextPool::Slot(text, TextPool::SLOT_MEANING) : nullptr;
        const WordMeaning* meaning = static_cast<const WordMeaning*>(known);
        if (meaning && meaning->registrations == KeywordTable::Registrations())
            return *meaning;
        return LookUp(text);
    }

private:
    // Looks the three tables up and keeps the answer with the text.
    static const WordMeaning& LookUp(const char* text);
};
