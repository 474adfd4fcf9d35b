#pragma once

#include <cstdint>
#include <functional>

// Reads a serial line as a host's receiver does: 8 data bits, no parity, one
// stop bit, idle high, lowest bit first. A falling edge on the idle line
// starts a frame; the start bit, each data bit and the stop bit are sampled
// in the middle of their bit time. A start bit that is high again at its
// middle is a glitch and ignored; a low stop bit drops the byte and counts a
// framing error, and the next frame needs a new falling edge.
class UartDecoder {
public:
    // A byte and the time of its stop bit's middle, when it is complete.
    using Sink = std::function<void(uint8_t value, uint64_t time)>;

    UartDecoder(uint32_t baud, Sink sink);

    // The line shows `level` from `time` (picoseconds) on. Times never go back.
    void Change(uint64_t time, bool level);
    // Samples everything due up to and including `time`.
    void Advance(uint64_t time);

    uint32_t Baud() const { return baud; }
    bool InFrame() const { return inFrame; }
    uint32_t framingErrors = 0;

private:
    void SampleUntil(uint64_t time, bool inclusive);
    void Sample(uint64_t at);

    uint32_t baud;
    Sink sink;
    bool level = true;
    bool inFrame = false;
    uint64_t frameStart = 0;
    uint32_t nextSample = 0; // 0 is the start bit, 1..8 the data, 9 the stop bit
    uint32_t value = 0;
};
