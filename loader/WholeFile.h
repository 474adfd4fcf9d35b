#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writes bytes to a new file beside path and renames it over path, so path
// holds either its old contents or all of the new ones, never a part. False
// (and no file left behind) when anything fails.
bool WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes);
