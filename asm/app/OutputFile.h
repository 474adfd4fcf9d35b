#pragma once

// Writes a whole file or nothing: the text goes to a new file beside the
// target, which is renamed over the target only once every byte is written.
// A failed run never leaves a half-written listing or make rule behind.

#include <string>

// False when the file could not be written; the target is then unchanged.
bool WriteWholeFile(const std::string& path, const std::string& content);
