// Builds one keyword object per row of the instruction table at start-up.
// Constructing an object registers it in the keyword table; the objects live
// until exit.

#include "asm/engine/CallInstruction.h"
#include "asm/engine/HubInstruction.h"
#include "asm/engine/NopInstruction.h"
#include "isa/InstructionTable.h"

#include <memory>
#include <vector>

namespace {

std::unique_ptr<Instruction> MakeInstruction(const InstructionRow& row) {
    switch (row.instructionClass) {
    case INSTRUCTION_CALL:
        return std::make_unique<CallInstruction>(row);
    case INSTRUCTION_HUB:
        return std::make_unique<HubInstruction>(row);
    case INSTRUCTION_NOP:
        return std::make_unique<NopInstruction>(row);
    case INSTRUCTION_PLAIN:
        break;
    }
    return std::make_unique<Instruction>(row);
}

struct InstructionSet {
    InstructionSet() {
        for (size_t i = 0; i < instructionCount; ++i)
            instructions.push_back(MakeInstruction(instructionTable[i]));
    }
    std::vector<std::unique_ptr<Instruction>> instructions;
};

const InstructionSet instructionSet;

} // namespace
