// Times an upload of a .binary image to RAM on the simulated board, on the
// real clock, with the serial line modelled at 115200 baud (10 bits a byte
// in each direction). Prints one line of key=value pairs for run-bench.sh:
// the upload's wall time, the bytes the host sent and the time those bytes
// take on the wire, and the ratio of the two.
//
//     cogforge_upload_bench image.binary

#include <chrono>
#include <cstdio>
#include <exception>

#include "loader/PropLoader.h"
#include "loader/PropLoaderError.h"
#include "loader/sim/SimulatedBoard.h"
#include "loader/sim/SimulatedDriver.h"

namespace {

constexpr double BAUD = 115200.0;
constexpr double BITS_PER_BYTE = 10.0; // start bit, 8 data bits, stop bit

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s image.binary\n", argv[0]);
        return 2;
    }
    SimulatedBoard board;
    board.modelWireTime = true;
    SimulatedDriver driver({&board});
    PropLoader loader({&driver});
    try {
        if (!loader.Connect() || !loader.LoadFile(argv[1])) {
            std::fprintf(stderr, "cannot connect or read %s\n", argv[1]);
            return 1;
        }
        const size_t sentBefore = board.received.size();
        const auto start = std::chrono::steady_clock::now();
        if (!loader.Upload(PropLoader::COMMAND_RAM_RUN)) {
            std::fprintf(stderr, "upload failed\n");
            return 1;
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const size_t sent = board.received.size() - sentBefore;
        const double wire = static_cast<double>(sent) * BITS_PER_BYTE / BAUD;
        std::printf("longs=%u bytes_sent=%zu wire_s=%.4f upload_s=%.4f ratio=%.4f\n",
                    static_cast<unsigned>(board.loadedLongs), sent, wire, seconds, seconds / wire);
    } catch (const PropLoaderError& error) {
        std::fprintf(stderr, "upload failed: %s\n", error.what());
        return 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "upload failed: %s\n", error.what());
        return 1;
    }
    return 0;
}
