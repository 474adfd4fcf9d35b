#include "asm/engine/AsmLine.h"

#include "asm/engine/AsmBlock.h"

void LineBlocks::push_back(std::unique_ptr<AsmBlock> block) {
    if (!list)
        list = std::make_unique<std::vector<std::unique_ptr<AsmBlock>>>();
    list->push_back(std::move(block));
}

AsmLine::AsmLine() = default;

AsmLine::AsmLine(const AsmLine& other) : AsmLine(other, true) {}

AsmLine::AsmLine(const AsmLine& other, bool copyTokens)
    : lineNumber(other.lineNumber), sourceFile(other.sourceFile), sourceLine(other.sourceLine),
      column(other.column), address(other.address), size(other.size),
      conditionBits(other.conditionBits), effectBits(other.effectBits), code(other.code),
      isLocalLabel(other.isLocalLabel), isMacroLocal(other.isMacroLocal),
      immediate(other.immediate), labelName(other.labelName), labelSymbol(other.labelSymbol),
      labelTable(other.labelTable), instruction(other.instruction), directive(other.directive),
      macro(other.macro), blockOwner(other.blockOwner) {
    if (copyTokens) {
        dest = other.dest;
        source = other.source;
        operands = other.operands;
    }
}

AsmLine::~AsmLine() = default;
