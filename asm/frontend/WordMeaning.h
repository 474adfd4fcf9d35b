#pragma once

// What a word means as a keyword: the instruction or directive, the
// condition or the effect it names. Every word of a source is looked up so;
// the answer is kept with its interned text, so each distinct word is looked
// up in the three tables once (again only after a keyword is registered).

#include <cstdint>

class Directive;
struct Effect;
struct Precondition;

struct WordMeaning {
    Directive* keyword = nullptr;
    Precondition* precondition = nullptr;
    Effect* effect = nullptr;
    uint64_t registrations = 0; // KeywordTable::Registrations() when looked up

    // The meaning of `text`, which must be an interned text (a string
    // value's text); nullptr gives a meaning with nothing in it.
    static const WordMeaning& Of(const char* text);
};
