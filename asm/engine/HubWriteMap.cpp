/*
 * Keeps the last writer of each hub byte, so a new range can be checked against older ones. A file
 * name becomes a number through FileIndex first, and Record stores that number per byte. The table
 * is filled on the first recorded write.
 */
#include "asm/engine/HubWriteMap.h"

#include "asm/engine/ROMImage.h"

#include <algorithm>

bool HubWriteMap::Record(uint32_t address, uint32_t size, int line, uint32_t file,
                         uint32_t& overlapAddress, Writer& earlier) {
    if (address >= ROMImage::HUB_SIZE || size == 0)
        return false;
    if (writerOf.empty())
        writerOf.assign(ROMImage::HUB_SIZE, Entry{0, NONE});
    // Summed in 64 bits, since a huge size would wrap a 32-bit end below address.
    const uint32_t end = std::min<uint64_t>(uint64_t{address} + size, ROMImage::HUB_SIZE);
    bool overlaps = false;
    for (uint32_t at = address; at < end; ++at) {
        Entry& writer = writerOf[at];
        // Later overlaps are not reported, but their bytes still get the new writer.
        if (writer.file != NONE && !overlaps) {
            overlaps = true;
            overlapAddress = at;
            earlier.line = writer.line;
            earlier.file = writer.file;
        }
        writer = Entry{line, file};
    }
    return overlaps;
}

// Lines come in runs from one file: the last file named is checked first.
uint32_t HubWriteMap::FileIndex(const char* file) {
    if (!file)
        file = "";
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

// Numbering restarts at 0, so file numbers obtained earlier must not be reused.
void HubWriteMap::Clear() {
    writerOf.clear();
    files.clear();
    fileIndex.clear();
    lastFile = 0;
}
