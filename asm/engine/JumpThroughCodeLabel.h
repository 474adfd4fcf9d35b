#pragma once

// The classic PASM slip: `jmp loop` where `jmp #loop` was meant. Without '#'
// the jump goes to the address held in register `loop`, which holds an
// instruction, never an address worth jumping to. Pass 2 warns about it.

class Assembler;
class Instruction;
struct AsmLine;

#include <string>

// True for the instructions whose source operand is where they jump to.
bool JumpsToSource(const std::string& mnemonic);

void WarnJumpThroughCodeLabel(Assembler& assembler, const AsmLine& line,
                              const Instruction& instruction);
