#include "chip/io/UartDecoder.h"

#include "chip/io/SimTime.h"

UartDecoder::UartDecoder(uint32_t baud, Sink sink) : baud(baud ? baud : 1), sink(std::move(sink)) {}

void UartDecoder::Change(uint64_t time, bool newLevel) {
    if (newLevel == level)
        return;
    SampleUntil(time, false);
    level = newLevel;
    if (!inFrame && !level) {
        inFrame = true;
        frameStart = time;
        nextSample = 0;
        value = 0;
    }
}

void UartDecoder::Advance(uint64_t time) {
    SampleUntil(time, true);
}

void UartDecoder::SampleUntil(uint64_t time, bool inclusive) {
    while (inFrame) {
        uint64_t at = SimTime::BitEdge(frameStart, baud, 2ull * nextSample + 1);
        if (at > time || (at == time && !inclusive))
            return;
        Sample(at);
    }
}

void UartDecoder::Sample(uint64_t at) {
    uint32_t bit = nextSample++;
    if (bit == 0) {
        if (level)
            inFrame = false; // a glitch, not a start bit
        return;
    }
    if (bit <= 8) {
        value |= (level ? 1u : 0u) << (bit - 1);
        return;
    }
    inFrame = false;
    if (!level) {
        ++framingErrors;
        // Seen as low ever since: the next frame starts at the next falling edge.
        return;
    }
    if (sink)
        sink(static_cast<uint8_t>(value), at);
}
