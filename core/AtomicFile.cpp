#include "core/AtomicFile.h"

#include "core/HostSystem.h"
#include "core/Paths.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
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

// Writes everything and closes fd; on failure `error` holds the first cause.
bool WriteAndClose(int fd, const void* data, size_t size, int& error) {
    bool ok = WriteAll(fd, data, size);
    error = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    return ok;
}

bool WriteDirectly(const std::string& path, const void* data, size_t size, std::string& reason) {
    int fd = HostOpenToOverwrite(path);
    if (fd < 0)
        return Fail(reason, errno);
    int error = 0;
    return WriteAndClose(fd, data, size, error) || Fail(reason, error);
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
    int fd = HostCreateUniqueFile(temporary.data(), mode);
    if (fd < 0)
        return Fail(reason, errno);
    int error = 0;
    bool ok = WriteAndClose(fd, data, size, error);
    if (ok && !HostReplaceFile(temporary.data(), target.c_str())) {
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
    // Through a symbolic link, the file it names is the one written.
    const std::string target = HostLinkTarget(ToNativePath(path));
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
    return HostSameFile(ToNativePath(a), ToNativePath(b));
}

} // namespace daReda
