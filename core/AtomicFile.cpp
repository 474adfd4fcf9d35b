#include "core/AtomicFile.h"

#include "core/Paths.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace daReda {

namespace {

bool Fail(std::string& reason, int error) {
    reason = std::strerror(error);
    return false;
}

// Writes everything, resuming after interrupted and partial writes.
bool WriteAll(int fd, const void* data, size_t size) {
    const char* next = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t written = ::write(fd, next, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            if (written == 0)
                errno = EIO;
            return false;
        }
        next += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

// The target as it is now: a symbolic link is replaced by the file it names.
std::string RealTarget(const std::string& path) {
    struct stat link;
    if (lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode))
        return path;
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

bool WriteDirectly(const std::string& path, const void* data, size_t size, std::string& reason) {
    int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0)
        return Fail(reason, errno);
    bool ok = WriteAll(fd, data, size);
    int error = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    return ok || Fail(reason, error);
}

bool WriteByRename(const std::string& target, mode_t mode, const void* data, size_t size,
                   std::string& reason) {
    std::string directory;
    std::string name = target;
    if (DirectoryOf(target.c_str(), directory))
        name = target.substr(directory.size() + 1);
    else
        directory = ".";
    if (directory.empty())
        directory = "/";
    // Hidden, and short enough for any file system however long the name.
    std::string pattern = directory + "/." + name.substr(0, 200) + ".XXXXXX";
    std::vector<char> temporary(pattern.begin(), pattern.end());
    temporary.push_back('\0');
    int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return Fail(reason, errno);
    bool ok = fchmod(fd, mode) == 0 && WriteAll(fd, data, size);
    int error = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && std::rename(temporary.data(), target.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlink(temporary.data());
        return Fail(reason, error);
    }
    return true;
}

} // namespace

bool WriteWholeFile(const std::string& path, const void* data, size_t size, std::string& reason) {
    if (path.empty())
        return Fail(reason, ENOENT);
    const std::string target = RealTarget(ToNativePath(path));
    struct stat info;
    if (stat(target.c_str(), &info) != 0) {
        if (errno != ENOENT)
            return Fail(reason, errno);
        const mode_t mask = umask(0);
        umask(mask);
        return WriteByRename(target, 0666 & ~mask, data, size, reason);
    }
    if (S_ISDIR(info.st_mode))
        return Fail(reason, EISDIR);
    if (!S_ISREG(info.st_mode))
        return WriteDirectly(target, data, size, reason);
    // Renaming would replace a file the user may not write to.
    if (access(target.c_str(), W_OK) != 0)
        return Fail(reason, errno);
    return WriteByRename(target, info.st_mode & 07777, data, size, reason);
}

bool SameFile(const std::string& a, const std::string& b) {
    struct stat first;
    struct stat second;
    return stat(ToNativePath(a).c_str(), &first) == 0 &&
           stat(ToNativePath(b).c_str(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

} // namespace daReda
