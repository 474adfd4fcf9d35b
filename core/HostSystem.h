#pragma once

#include <string>

namespace daReda {

// What the operating system tells about the running process, in '/' form:
// the one place that differs between POSIX systems and Windows.

// The real path of the running executable; false when it cannot be found.
bool HostExecutablePath(std::string& path);

// The current working directory; false when it cannot be read.
bool HostWorkingDirectory(std::string& path);

} // namespace daReda
