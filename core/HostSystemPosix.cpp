#ifndef _WIN32

#include "core/HostSystem.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace daReda {

bool HostExecutablePath(std::string& path) {
    char* real = realpath("/proc/self/exe", nullptr);
    if (!real)
        return false;
    path = real;
    std::free(real);
    return true;
}

bool HostWorkingDirectory(std::string& path) {
    std::string buffer(256, '\0');
    while (!getcwd(&buffer[0], buffer.size())) {
        if (errno != ERANGE || buffer.size() > (1u << 20))
            return false;
        buffer.resize(buffer.size() * 2);
    }
    // A '\' here is part of a name.
    path = buffer.c_str();
    return true;
}

std::string HostLinkTarget(const std::string& path) {
    struct stat link;
    if (lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode))
        return path;
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

int HostOpenToOverwrite(const std::string& path) {
    return ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
}

int HostCreateUniqueFile(char* pattern, mode_t mode) {
    int fd = mkostemp(pattern, O_CLOEXEC);
    if (fd < 0 || fchmod(fd, mode) == 0)
        return fd;
    int error = errno;
    ::close(fd);
    ::unlink(pattern);
    errno = error;
    return -1;
}

bool HostReplaceFile(const char* from, const char* to) {
    return std::rename(from, to) == 0;
}

bool HostSameFile(const std::string& a, const std::string& b) {
    struct stat first;
    struct stat second;
    return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

} // namespace daReda

#endif
