#include "core/Paths.h"

#include "core/HostSystem.h"

#include <cstring>
#include <string>

namespace daReda {

namespace {

constexpr size_t TEXT_LIMIT = PATH_BUFFER_SIZE - 1;
constexpr char NATIVE_SEPARATOR = '/';

// Copies text into dst (PATH_BUFFER_SIZE bytes), cut at 1023 characters.
char* CopyBounded(char* dst, const std::string& text) {
    size_t length = text.size() < TEXT_LIMIT ? text.size() : TEXT_LIMIT;
    std::memcpy(dst, text.data(), length);
    dst[length] = '\0';
    return dst;
}

std::string Replaced(const char* src, size_t limit, char from, char to) {
    std::string text;
    for (const char* p = src; p && *p && text.size() < limit; ++p)
        text += *p == from ? to : *p;
    return text;
}

// Appends text to out after a '/' (none when out is empty or already ends in
// '/'), stopping at limit characters.
void AppendComponent(std::string& out, const std::string& text, size_t limit) {
    if (!out.empty() && out.back() != '/' && out.size() < limit)
        out += '/';
    out.append(text, 0, out.size() < limit ? limit - out.size() : 0);
}

// Goes up one level in out. The first '/' is the root and stays; a trailing
// '/' does not count as a level. False when out holds no '/' at all.
bool GoUp(std::string& out) {
    size_t root = out.find('/');
    if (root == std::string::npos)
        return false;
    while (out.size() > root + 1 && out.back() == '/')
        out.pop_back();
    size_t last = out.rfind('/');
    out.erase(last == root ? root + 1 : last);
    return true;
}

bool IsAbsolute(const std::string& path) {
    return (!path.empty() && path[0] == '/') || (path.size() >= 2 && path[1] == ':');
}

std::string Resolve(const std::string& work, const char* base, size_t limit) {
    if (IsAbsolute(work))
        return work.substr(0, limit);
    std::string out = base ? base : CurrentDirectory();
    if (out.size() > limit)
        out.resize(limit);
    size_t start = 0;
    for (size_t slash; (slash = work.find('/', start)) != std::string::npos; start = slash + 1) {
        std::string component = work.substr(start, slash - start);
        if (component == "..") {
            if (!GoUp(out))
                return out;
        } else if (component != ".") {
            AppendComponent(out, component, limit);
        }
    }
    AppendComponent(out, work.substr(start), limit);
    return out;
}

} // namespace

char* ToForwardSlashes(char* dst, const char* src) {
    return dst ? CopyBounded(dst, Replaced(src, TEXT_LIMIT, '\\', '/')) : nullptr;
}

std::string ToForwardSlashes(const std::string& src) {
    return Replaced(src.c_str(), src.size(), '\\', '/');
}

char* ToNativePath(char* dst, const char* src) {
    return dst ? CopyBounded(dst, Replaced(src, TEXT_LIMIT, '/', NATIVE_SEPARATOR)) : nullptr;
}

std::string ToNativePath(const std::string& src) {
    return Replaced(src.c_str(), src.size(), '/', NATIVE_SEPARATOR);
}

const char* CurrentDirectory() {
    static std::string current;
    if (!HostWorkingDirectory(current))
        current.clear();
    return current.c_str();
}

bool DirectoryOf(const char* path, std::string& dir) {
    const char* last = path ? std::strrchr(path, '/') : nullptr;
    if (!last)
        return false;
    dir.assign(path, last - path);
    return true;
}

const char* ProgramDirectory() {
    static std::string directory;
    std::string executable;
    std::string found;
    if (!HostExecutablePath(executable) || !DirectoryOf(executable.c_str(), found))
        return nullptr;
    directory = found;
    return directory.c_str();
}

char* ResolvePath(const char* relative, char* out, const char* base) {
    if (!out)
        return nullptr;
    std::string work = Replaced(relative, TEXT_LIMIT, '\\', '/');
    return CopyBounded(out, Resolve(work, base, TEXT_LIMIT));
}

std::string ResolvePath(const std::string& relative, const char* base) {
    return Resolve(ToForwardSlashes(relative), base, std::string::npos);
}

} // namespace daReda
