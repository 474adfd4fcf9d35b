/*
 * Builds assembly source in memory and puts text into a stream ready for reading. Sixteen line
 * templates repeat with a rising block number, so the same line count gives the same text every
 * time.
 */
#include "bench/BenchSource.h"

#include <cstdio>

namespace bench {

namespace {

// One block of 16 instructions; %d is the block's number.
const char* const BLOCK[] = {
    "L%d     mov     r0, #%d          ; loop head\n",
    ":loop   add     r0, r1 wz\n",
    "        sub     r1, #3 wc         ; carry on borrow\n",
    "  if_c  jmp     #:loop\n",
    "        and     r2, #$1F\n",
    "        shl     r2, #((2 + 3) * 4) & 31\n",
    "        or      r3, r2 nr wz\n",
    "  if_nz djnz    r3, #L%d\n",
    "        rdlong  r0, r1            ; hub read\n",
    "        wrlong  r0, r2\n",
    "        cmp     r0, #$10 wz wc\n",
    "  if_be mov     r1, #%d\n",
    "        xor     r2, r3\n",
    "        test    r0, #1 wc\n",
    "        muxc    r1, r2\n",
    "        jmp     #L%d\n",
};

} // namespace

std::string InstructionSource(int lines) {
    std::string text = "r0 equ $1E0\nr1 equ $1E1\nr2 equ $1E2\nr3 equ $1E3\n";
    char line[128];
    for (int i = 0; i < lines; ++i) {
        const int block = i / 16;
        if (i % 16 == 0)
            text += "\n; ---- block of add, compare and branch\n";
        // For i = 35 this is block 2, entry 3. Templates with fewer than two %d ignore the surplus
        // arguments; the loop head uses both, the second masked to nine bits.
        std::snprintf(line, sizeof line, BLOCK[i % 16], block, block & 0x1FF);
        text += line;
    }
    return text;
}

void FillStream(daReda::MemoryStream& stream, const std::string& text) {
    stream.Open(daReda::STREAM_READ | daReda::STREAM_WRITE);
    stream.Write(text.data(), static_cast<int32_t>(text.size()));
    // Writing leaves the position at the end, so a reader would find nothing without this.
    stream.Seek(0, daReda::STREAM_SEEK_START);
}

} // namespace bench
