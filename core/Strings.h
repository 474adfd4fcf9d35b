#pragma once

#include <string>

namespace daReda {

// Heap copies of NUL-terminated strings. Every string these functions return
// comes from malloc and is released with free (ReplaceString does that for
// the old one). A null argument gives a null result.

// A heap copy of s.
char* DuplicateString(const char* s);

// A heap copy of s with every byte passed through tolower; keyword names are
// registered in lower case this way.
char* DuplicateLower(const char* s);

// Frees old (which may be null) and returns a heap copy of s.
char* ReplaceString(const char* old, const char* s);

// Case folding of the assembly language: ASCII letters only, so a name means
// the same in every locale and bytes above 127 are never changed.
inline char ToLowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// s with its ASCII letters in lower case; a null s gives "".
std::string LowerCase(const char* s);

// True when text and word have the same length and agree after ToLowerAscii;
// the length of text counts, not its first NUL. A null word equals nothing.
bool EqualsIgnoringCase(const std::string& text, const char* word);

} // namespace daReda
