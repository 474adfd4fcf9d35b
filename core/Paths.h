#pragma once

#include <string>

namespace daReda {

// Size of the fixed text buffers the buffer-taking functions write into:
// at most 1023 characters and the terminating zero.
constexpr int PATH_BUFFER_SIZE = 1024;

// Copies at most 1023 characters of src into dst (PATH_BUFFER_SIZE bytes),
// turning each '\' into '/'. dst is always terminated. Returns dst.
char* ToForwardSlashes(char* dst, const char* src);
std::string ToForwardSlashes(const std::string& src);

// The same, turning '/' into the platform's separator ('/' here, so the text
// is copied unchanged). Used on every path just before it is opened.
char* ToNativePath(char* dst, const char* src);
std::string ToNativePath(const std::string& src);

// The current working directory in '/' form, in one buffer shared by all
// calls (empty if it cannot be read). A caller that needs it later copies it.
const char* CurrentDirectory();

// The directory of the running executable (its real path cut at its last
// '/'), in '/' form, in one shared buffer; null when it cannot be determined.
const char* ProgramDirectory();

// Cuts path at its last '/' into dir (the '/' itself is dropped). False, and
// dir untouched, when path holds no '/'.
bool DirectoryOf(const char* path, std::string& dir);

// Resolves relative against base (CurrentDirectory() when base is null):
//  - a rooted path ("/src/x.asm") and a drive-qualified one ("Y:/x.asm",
//    second character ':') are returned as they are (in '/' form);
//  - otherwise each component but the last is applied to a copy of base:
//    ".." goes up one level (never above the first '/', the root), "." is
//    skipped, anything else is appended after a '/'; the last component is
//    appended without interpretation. A ".." that finds no '/' in the result
//    ends the resolution there.
// Writes at most 1023 characters into out (PATH_BUFFER_SIZE bytes), always
// terminated, and returns out.
char* ResolvePath(const char* relative, char* out, const char* base);

// The same without a length limit.
std::string ResolvePath(const std::string& relative, const char* base = nullptr);

} // namespace daReda
