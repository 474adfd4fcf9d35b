#include "loader/app/LoaderApp.h"
#include "loader/sim/SimulatedBoard.h"
#include "loader/sim/SimulatedDriver.h"

#include <cstdio>

wxIMPLEMENT_APP_NO_MAIN(LoaderApp);

namespace {

const char* PhaseName(SimulatedBoard::Phase phase) {
    switch (phase) {
    case SimulatedBoard::PHASE_IDLE:
        return "never reset";
    case SimulatedBoard::PHASE_RUNNING:
        return "running the loaded program";
    case SimulatedBoard::PHASE_SILENT:
        return "shut down";
    default:
        return "inside the boot protocol";
    }
}

size_t UsedBytes(const std::vector<uint8_t>& memory) {
    size_t used = memory.size();
    while (used > 0 && memory[used - 1] == 0) {
        --used;
    }
    return used;
}

// What the board went through, so a demo run shows where the image went.
void Report(const SimulatedBoard& board) {
    std::printf("simulated board %s: %d reset(s), chip %s", board.serialNumber.c_str(),
                board.resets, PhaseName(board.phase));
    if (board.lastCommand >= 0) {
        std::printf(", last command %d, %u longs loaded into RAM", int(board.lastCommand),
                    unsigned(board.loadedLongs));
    }
    std::printf(", EEPROM holds %zu bytes, converter %s\n", UsedBytes(board.eeprom),
                board.open ? "open" : "closed");
}

} // namespace

// propflash with its converter replaced by one healthy simulated board.
int main(int argc, char** argv) {
    SimulatedBoard* board = InstallSimulatedBoard();
    int status = LoaderMain(argc, argv);
    Report(*board);
    return status;
}
