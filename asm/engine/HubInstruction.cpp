/*
 * Instruction::SourceField takes SRC from here when the row has no source operand.
 */
#include "asm/engine/HubInstruction.h"

uint32_t HubInstruction::DefaultSource(Assembler&, AsmLine&) {
    return hubOperation;
}
