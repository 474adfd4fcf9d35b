/*
 * Collects a pipe's bytes in chunks, polling before each read, so the silence limit applies to
 * each wait and not to the whole transfer.
 */
#include "loader/PipeReader.h"

#include <cerrno>

#include <poll.h>
#include <unistd.h>

bool ReadPipe(int fd, size_t limit, int silenceMilliseconds, std::vector<uint8_t>& bytes) {
    bytes.clear();
    uint8_t chunk[4096];
    while (bytes.size() < limit) {
        pollfd wanted{fd, POLLIN, 0};
        const int ready = ::poll(&wanted, 1, silenceMilliseconds);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        // With limit 5000 and 4096 bytes held, the next read asks for at most 904.
        const size_t room = limit - bytes.size();
        const ssize_t n = ::read(fd, chunk, room < sizeof chunk ? room : sizeof chunk);
        if (n == 0)
            return true; // the writer has closed its end
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return false;
        }
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    // Reaching the limit also counts as success, even if the writer has more.
    return true;
}
