#pragma once

// What the names of a keyword table have in common: their shortest and
// longest length and their first characters. The tokenizer asks every table
// about every word it reads; most words are no name of a given table, and
// their length or first character alone already says so.

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

class NameFilter {
public:
    // `foldCase`: the table matches names in any case (the names noted are
    // lower case).
    explicit NameFilter(bool foldCase) : foldCase(foldCase) {}

    void Note(const std::string& name) {
        shortest = name.size() < shortest ? name.size() : shortest;
        longest = name.size() > longest ? name.size() : longest;
        if (!name.empty())
            firsts.set(static_cast<unsigned char>(name[0]));
    }

    // False when no name of the table can be `word`.
    bool Admits(const char* word) const {
        unsigned char first = static_cast<unsigned char>(word[0]);
        if (foldCase && first >= 'A' && first <= 'Z')
            first = static_cast<unsigned char>(first - 'A' + 'a');
        if (first != 0 && !firsts.test(first))
            return false;
        const size_t length = strnlen(word, longest + 1);
        return length >= shortest && length <= longest;
    }

private:
    bool foldCase;
    size_t shortest = SIZE_MAX;
    size_t longest = 0;
    std::bitset<256> firsts;
};
