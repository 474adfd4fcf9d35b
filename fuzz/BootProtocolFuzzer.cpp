// Runs the boot protocol (connect, then an upload with one of the four
// commands) against a simulated board whose replies pass through a fuzzed
// peer, on a virtual clock so every timeout passes at once. Whatever the
// replies, the loader must end with success or a PropLoaderError, never a
// crash or a hang; and when the peer changed nothing, it must succeed and the
// board must hold the image.
//
// Input: one byte choosing the command (bits 0-1) and the peer's mode (bit 2),
// one byte giving the image's length in longs (0-31), then the peer's script.
// In edit mode each reply byte of the board takes one script byte: below $C0
// it passes; $C0-$DF replace it with the next script byte; $E0-$EF drop it;
// $F0-$FB pass it and insert the next script byte after it; $FC-$FF pass it
// and fail the driver's next receive call. When the script is used up, the
// replies pass unchanged. In raw mode the board's replies are thrown away and
// the script is the whole reply stream, read in chunks (a length byte, then
// that many bytes, length mod 32; $F0-$F7 overstate the next queue status,
// $F8-$FF fail the next receive call).

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <vector>

#include "loader/PropLoader.h"
#include "loader/sim/SimulatedBoard.h"
#include "loader/sim/SimulatedDriver.h"
#include "loader/sim/VirtualClock.h"

namespace {

class FuzzedPeer : public SimulatedDriver {
public:
    FuzzedPeer(SimulatedBoard& board, const uint8_t* script, size_t size, bool raw)
        : SimulatedDriver({&board}), script(script), size(size), raw(raw) {}

    FTDIStatus GetQueueStatus(FTDIHandle handle, uint32_t& waiting) override {
        waiting = 0;
        const FTDIStatus status = Pull(handle);
        if (status != FT_OK)
            return status;
        if (TakeFailure())
            return FT_IO_ERROR;
        waiting = static_cast<uint32_t>(pending.size()) + overstate;
        overstate = 0;
        return FT_OK;
    }

    FTDIStatus Read(FTDIHandle handle, void* buffer, uint32_t count, uint32_t& read) override {
        read = 0;
        const FTDIStatus status = Pull(handle);
        if (status != FT_OK)
            return status;
        if (TakeFailure())
            return FT_IO_ERROR;
        auto* bytes = static_cast<uint8_t*>(buffer);
        while (read < count && !pending.empty()) {
            bytes[read++] = pending.front();
            pending.pop_front();
        }
        return FT_OK;
    }

    bool edited = false;

private:
    bool ScriptLeft() const { return next < size; }
    uint8_t Script() { return next < size ? script[next++] : 0; }

    bool TakeFailure() {
        const bool fail = failNext;
        failNext = false;
        return fail;
    }

    // Moves the board's replies into `pending`, through the script.
    FTDIStatus Pull(FTDIHandle handle) {
        uint32_t waiting = 0;
        FTDIStatus status = SimulatedDriver::GetQueueStatus(handle, waiting);
        std::vector<uint8_t> replies(waiting);
        uint32_t read = 0;
        if (status == FT_OK && waiting > 0)
            status = SimulatedDriver::Read(handle, replies.data(), waiting, read);
        if (status != FT_OK)
            return status;
        replies.resize(read);
        if (raw)
            PullRawChunk();
        else
            for (uint8_t reply : replies)
                Edit(reply);
        return FT_OK;
    }

    void PullRawChunk() {
        if (!ScriptLeft())
            return;
        const uint8_t length = Script();
        if (length >= 0xF8)
            failNext = true;
        else if (length >= 0xF0)
            overstate = (length & 7u) * 64u;
        else
            for (int i = 0; i < length % 32 && ScriptLeft(); ++i)
                pending.push_back(Script());
    }

    void Edit(uint8_t reply) {
        if (!ScriptLeft()) {
            pending.push_back(reply);
            return;
        }
        const uint8_t op = Script();
        if (op < 0xC0) {
            pending.push_back(reply);
            return;
        }
        edited = true;
        if (op < 0xE0) {
            pending.push_back(Script());
        } else if (op < 0xF0) {
            // dropped
        } else if (op < 0xFC) {
            pending.push_back(reply);
            pending.push_back(Script());
        } else {
            pending.push_back(reply);
            failNext = true;
        }
    }

    const uint8_t* script;
    size_t size;
    size_t next = 0;
    bool raw;
    std::deque<uint8_t> pending;
    bool failNext = false;
    uint32_t overstate = 0;
};

// The header of a .binary image, then `longs` longs, summing to $14.
std::vector<uint8_t> MakeImage(uint32_t longs) {
    std::vector<uint8_t> image = {0x00, 0x1B, 0xB7, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00,
                                  0x00, 0x18, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x08, 0x00,
                                  0x00, 0x00, 0x35, 0x37, 0x04, 0x35, 0x2C, 0x00, 0x00, 0x00};
    for (uint32_t i = 0; i < longs * 4; ++i)
        image.push_back(static_cast<uint8_t>(i * 37 + 11));
    // The area fields as cogforge writes them: the variables start at the
    // image's end, where the chip puts its two stack-marker longs.
    const uint32_t end = static_cast<uint32_t>(image.size());
    const auto setWord = [&image](size_t at, uint32_t value) {
        image[at] = static_cast<uint8_t>(value);
        image[at + 1] = static_cast<uint8_t>(value >> 8);
    };
    setWord(8, end);
    setWord(10, end + 8);
    setWord(14, end + 4);
    setWord(16, end - 16);
    uint8_t sum = 0;
    for (uint8_t byte : image)
        sum = static_cast<uint8_t>(sum + byte);
    image[5] = static_cast<uint8_t>(0x14 - sum);
    return image;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    const int32_t command = data[0] & 3;
    const bool raw = (data[0] & 4) != 0;
    const std::vector<uint8_t> image = MakeImage(data[1] % 32);

    VirtualClock clock;
    SimulatedBoard board;
    FuzzedPeer peer(board, data + 2, size - 2, raw);
    PropLoader loader(std::vector<FTDIDriver*>{&peer});
    loader.program.reset(new uint8_t[image.size()]);
    std::copy(image.begin(), image.end(), loader.program.get());
    loader.longCount = static_cast<int32_t>(image.size() / 4);

    bool uploaded = false;
    try {
        uploaded = loader.Connect() && loader.Upload(command);
    } catch (const PropLoaderError&) {
    }
    if (!raw && !peer.edited) {
        const bool stored = command == PropLoader::COMMAND_SHUTDOWN ||
                            (board.ram.size() >= image.size() &&
                             std::equal(image.begin(), image.end(), board.ram.begin()));
        if (!uploaded || !stored) {
            std::fprintf(stderr, "a healthy board: uploaded %d, image stored %d\n", uploaded,
                         stored);
            std::abort();
        }
    }
    return 0;
}
