#include "core/HostSystem.h"

#include <cerrno>
#include <cstdlib>
#include <unistd.h>

#ifdef _WIN32
#include <windows.h>
#endif

namespace daReda {

namespace {

// Windows names paths with '\'; elsewhere a '\' is part of a name and stays.
void ToHostForm(std::string& path) {
#ifdef _WIN32
    for (char& c : path) {
        if (c == '\\')
            c = '/';
    }
#else
    (void)path;
#endif
}

} // namespace

bool HostExecutablePath(std::string& path) {
#ifdef _WIN32
    std::string buffer(MAX_PATH, '\0');
    for (;;) {
        DWORD length = GetModuleFileNameA(nullptr, &buffer[0], static_cast<DWORD>(buffer.size()));
        if (length == 0)
            return false;
        if (length < buffer.size()) {
            buffer.resize(length);
            break;
        }
        if (buffer.size() > (1u << 16))
            return false;
        buffer.resize(buffer.size() * 2);
    }
    path = buffer;
#else
    char* real = realpath("/proc/self/exe", nullptr);
    if (!real)
        return false;
    path = real;
    std::free(real);
#endif
    ToHostForm(path);
    return true;
}

bool HostWorkingDirectory(std::string& path) {
    std::string buffer(256, '\0');
    while (!getcwd(&buffer[0], static_cast<int>(buffer.size()))) {
        if (errno != ERANGE || buffer.size() > (1u << 20))
            return false;
        buffer.resize(buffer.size() * 2);
    }
    path = buffer.c_str();
    ToHostForm(path);
    return true;
}

} // namespace daReda
