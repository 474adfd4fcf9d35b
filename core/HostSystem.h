#pragma once

#include <string>
#include <sys/types.h>

namespace daReda {

// What differs between POSIX systems and Windows, in a few calls: the
// process's places and the file operations behind whole-file writes. Paths
// come back in '/' form. HostSystemPosix.cpp and HostSystemWindows.cpp each
// implement all of it; the build compiles the one for its target.

// The real path of the running executable; false when it cannot be found.
bool HostExecutablePath(std::string& path);

// The current working directory; false when it cannot be read.
bool HostWorkingDirectory(std::string& path);

// `path`, or for a symbolic link the real path of the file it names.
std::string HostLinkTarget(const std::string& path);

// Opens an existing file for writing from its start, truncated: the
// descriptor, or -1 with errno set.
int HostOpenToOverwrite(const std::string& path);

// Creates a new file whose name is `pattern` with its final "XXXXXX"
// replaced (in place) by a name no file has, with permission bits `mode`:
// the descriptor, or -1 with errno set and no file left.
int HostCreateUniqueFile(char* pattern, mode_t mode);

// Puts the file `from` in the place of `to` in one step, replacing a file
// there; false with errno set.
bool HostReplaceFile(const char* from, const char* to);

// True when `a` and `b` name the same existing file.
bool HostSameFile(const std::string& a, const std::string& b);

} // namespace daReda
