#include "loader/app/LoaderApp.h"
#include "loader/sim/SimulatedBoard.h"
#include "loader/sim/SimulatedDriver.h"

#include <algorithm>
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

// Whether the EEPROM holds what the last upload put into RAM.
bool EepromHoldsImage(const SimulatedBoard& board) {
    size_t size = size_t(board.loadedLongs) * 4;
    return board.lastCommand >= 2 && size > 0 && board.eeprom.size() >= size &&
           board.ram.size() >= size &&
           std::equal(board.ram.begin(), board.ram.begin() + size, board.eeprom.begin());
}

// What the board went through, so a demo run shows where the image went.
void Report(const SimulatedBoard& board) {
    std::printf("simulated board %s: %d reset(s), chip %s", board.serialNumber.c_str(),
                board.resets, PhaseName(board.phase));
    if (board.lastCommand >= 0) {
        std::printf(", last command %d, %u longs loaded into RAM", int(board.lastCommand),
                    unsigned(board.loadedLongs));
    }
    if (board.bytesWhileRunning > 0) {
        std::printf(", %u bytes sent to the running program", unsigned(board.bytesWhileRunning));
    }
    std::printf(", EEPROM %s, converter %s\n",
                EepromHoldsImage(board) ? "programmed with the image" : "untouched",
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
