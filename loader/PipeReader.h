#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Reads a pipe (a FIFO, a process substitution) to its end, but never more
// than limit bytes and never waiting longer than silenceMilliseconds for the
// next bytes: a writer that stalls, or a FIFO nobody writes, cannot hold the
// reader. fd is open non-blocking. False when the pipe stayed silent that
// long or failed; bytes then holds what came before.
bool ReadPipe(int fd, size_t limit, int silenceMilliseconds, std::vector<uint8_t>& bytes);
