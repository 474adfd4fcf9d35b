#include "core/PathList.h"

#include <cstdio>
#include <sys/stat.h>

#include "core/Paths.h"

namespace daReda {

namespace {

// Whether path opens for reading as a file. On Linux fopen also opens a
// directory, which is no source file: it is refused like a missing one.
bool IsReadable(const std::string& path) {
    FILE* file = std::fopen(ToNativePath(path).c_str(), "rb");
    if (!file)
        return false;
    struct stat info;
    bool isFile = fstat(fileno(file), &info) == 0 && !S_ISDIR(info.st_mode);
    std::fclose(file);
    return isFile;
}

} // namespace

bool PathList::FindFile(const char* name, char* out) const {
    if (!out)
        return false;
    out[0] = '\0';
    for (const char* directory : items) {
        ResolvePath(name, out, directory);
        if (IsReadable(out))
            return true;
    }
    return false;
}

bool PathList::FindFile(const char* name, std::string& out) const {
    out.clear();
    for (const char* directory : items) {
        out = ResolvePath(std::string(name ? name : ""), directory);
        if (IsReadable(out))
            return true;
    }
    return false;
}

} // namespace daReda
