#include "asm/engine/HubWriteMap.h"

#include "asm/engine/ROMImage.h"

#include <algorithm>

bool HubWriteMap::Record(uint32_t address, uint32_t size, int line, const char* file,
                         uint32_t& overlapAddress, Writer& earlier) {
    if (address >= ROMImage::HUB_SIZE || size == 0)
        return false;
    if (writerOf.empty())
        writerOf.assign(ROMImage::HUB_SIZE, NONE);
    const uint32_t end = std::min<uint64_t>(uint64_t{address} + size, ROMImage::HUB_SIZE);
    const int32_t index = static_cast<int32_t>(writers.size());
    writers.push_back(Writer{line, file ? file : ""});
    bool overlaps = false;
    for (uint32_t at = address; at < end; ++at) {
        int32_t& writer = writerOf[at];
        if (writer != NONE && !overlaps) {
            overlaps = true;
            overlapAddress = at;
            earlier = writers[static_cast<size_t>(writer)];
        }
        writer = index;
    }
    return overlaps;
}

void HubWriteMap::Clear() {
    writerOf.clear();
    writers.clear();
}
