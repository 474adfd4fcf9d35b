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

} // namespace daReda
