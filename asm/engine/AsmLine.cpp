#include "asm/engine/AsmLine.h"

#include "asm/engine/AsmBlock.h"

AsmLine::AsmLine() = default;

AsmLine::AsmLine(const AsmLine& other) : AsmLine(other, true) {}

AsmLine::AsmLine(const AsmLine& other, bool copyTokens)
    : lineNumber(other.lineNumber), sourceFile(other.sourceFile), sourceLine(other.sourceLine),
      column(other.column), address(other.address), size(other.size),
      isLocalLabel(other.isLocalLabel), isMacroLocal(other.isMacroLocal),
      labelName(other.labelName), labelSymbol(other.labelSymbol), labelTable(other.labelTable),
      conditionBits(other.conditionBits), effectBits(other.effectBits), immediate(other.immediate),
      code(other.code), precondition(nullptr), instruction(other.instruction),
      directive(other.directive), macro(other.macro), blockOwner(other.blockOwner) {
    if (copyTokens) {
        dest = other.dest;
        source = other.source;
        operands = other.operands;
    }
}

AsmLine::~AsmLine() = default;
