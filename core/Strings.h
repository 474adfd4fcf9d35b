#pragma once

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

} // namespace daReda
