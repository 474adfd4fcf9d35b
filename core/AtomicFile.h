#pragma once

// Writing a whole file so that nobody ever sees part of it: a program's
// output is written to a temporary file beside the target and renamed over
// it, so an interrupted or failed run leaves the last complete file (or
// none), and two runs writing the same name each leave one whole file.

#include <cstddef>
#include <string>

namespace daReda {

// Writes `size` bytes to `path`. A regular file, or a name not taken yet,
// is replaced at once by rename (a symbolic link is followed to its file);
// anything else that exists (/dev/null, a pipe, a terminal) is written
// directly. False on any failure, with the system's reason in `reason` ("No
// space left on device", "Is a directory"); the file at `path` is then
// untouched and no temporary file is left.
bool WriteWholeFile(const std::string& path, const void* data, size_t size, std::string& reason);

// True when `a` and `b` name the same existing file (same device and inode).
bool SameFile(const std::string& a, const std::string& b);

} // namespace daReda
