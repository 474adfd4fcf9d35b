#include "core/Stream.h"

namespace daReda {

bool CopyStream(Stream* destination, Stream* source) {
    if (!destination || !source)
        return false;
    char chunk[1024];
    for (;;) {
        int32_t got = source->Read(chunk, sizeof chunk);
        if (got <= 0)
            return true;
        if (destination->Write(chunk, got) < got)
            return false;
    }
}

} // namespace daReda
