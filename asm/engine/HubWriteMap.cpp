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
    writers.push_back(Entry{line, FileIndex(file ? file : "")});
    bool overlaps = false;
    for (uint32_t at = address; at < end; ++at) {
        int32_t& writer = writerOf[at];
        if (writer != NONE && !overlaps) {
            overlaps = true;
            overlapAddress = at;
            const Entry& entry = writers[static_cast<size_t>(writer)];
            earlier.line = entry.line;
            earlier.file = files[entry.file];
        }
        writer = index;
    }
    return overlaps;
}

// Lines come in runs from one file: the last file named is checked first.
uint32_t HubWriteMap::FileIndex(const char* file) {
    if (lastFile < files.size() && files[lastFile] == file)
        return lastFile;
    auto found = fileIndex.find(file);
    if (found == fileIndex.end()) {
        found = fileIndex.emplace(file, static_cast<uint32_t>(files.size())).first;
        files.emplace_back(file);
    }
    lastFile = found->second;
    return lastFile;
}

void HubWriteMap::Clear() {
    writerOf.clear();
    writers.clear();
    files.clear();
    fileIndex.clear();
    lastFile = 0;
}
