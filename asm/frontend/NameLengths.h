#pragma once

// The shortest and longest name of a keyword table. The tokenizer asks every
// table about every word it reads; most words are no keyword of a given
// table, and their length alone already says so.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

struct NameLengths {
    size_t shortest = SIZE_MAX;
    size_t longest = 0;

    void Note(const std::string& name) {
        shortest = name.size() < shortest ? name.size() : shortest;
        longest = name.size() > longest ? name.size() : longest;
    }
    // False when no name of the table can be as long as `word`.
    bool Admits(const char* word) const {
        const size_t length = strnlen(word, longest + 1);
        return length >= shortest && length <= longest;
    }
};
