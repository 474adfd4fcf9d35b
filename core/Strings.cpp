#include "core/Strings.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace daReda {

char* DuplicateString(const char* s) {
    if (!s)
        return nullptr;
    size_t size = std::strlen(s) + 1;
    char* copy = static_cast<char*>(std::malloc(size));
    if (copy)
        std::memcpy(copy, s, size);
    return copy;
}

char* DuplicateLower(const char* s) {
    char* copy = DuplicateString(s);
    if (copy) {
        for (char* p = copy; *p; ++p)
            *p = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    }
    return copy;
}

char* ReplaceString(const char* old, const char* s) {
    // Copy first: s may be old itself.
    char* copy = DuplicateString(s);
    std::free(const_cast<char*>(old));
    return copy;
}

std::string LowerCase(const char* s) {
    std::string lower = s ? s : "";
    for (char& c : lower)
        c = ToLowerAscii(c);
    return lower;
}

bool EqualsIgnoringCase(const std::string& text, const char* word) {
    if (!word)
        return false;
    size_t i = 0;
    for (; i < text.size() && word[i]; ++i) {
        if (ToLowerAscii(text[i]) != ToLowerAscii(word[i]))
            return false;
    }
    return i == text.size() && word[i] == '\0';
}

} // namespace daReda
