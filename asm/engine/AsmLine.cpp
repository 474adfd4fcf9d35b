/*
 * Implements the copying of lines and the storage of their rarer properties. A line allocates its
 * LineExtras only when something has to be written there, and Blocks answers for a missing one
 * with a shared empty list. A copy gets extras of its own, but they point to the same symbol
 * table, macro and block owner as the original's.
 */
#include "asm/engine/AsmLine.h"

#include "asm/engine/AsmBlock.h"
#include "asm/engine/Directive.h"

void LineBlocks::push_back(std::unique_ptr<AsmBlock> block) {
    list.push_back(std::move(block));
}

LineExtras::LineExtras() = default;
LineExtras::~LineExtras() = default;

LineExtras& AsmLine::Extras() {
    if (!extras)
        extras = std::make_unique<LineExtras>();
    return *extras;
}

void AsmLine::AddBlock(std::unique_ptr<AsmBlock> block) {
    Extras().blocks.push_back(std::move(block));
}

// A globals table sets only the flag. Extras that already exist still get a null table, so an
// earlier locals table does not linger.
void AsmLine::SetLabelTable(SymbolTable* table) {
    labelInGlobals = table && !table->HoldsLocals();
    if (extras || (table && !labelInGlobals))
        Extras().labelTable = labelInGlobals ? nullptr : table;
}

Instruction* AsmLine::AsInstruction() const {
    return directive ? directive->AsInstruction() : nullptr;
}

const LineBlocks& AsmLine::Blocks() const {
    static const LineBlocks none;
    return extras ? extras->blocks : none;
}

AsmLine::AsmLine() = default;

AsmLine::AsmLine(const AsmLine& other) : AsmLine(other, true) {}

// context and cogBase are left out, so the copy starts with their defaults, -1 and 0.
AsmLine::AsmLine(const AsmLine& other, bool copyTokens)
    : lineNumber(other.lineNumber), column(other.column), address(other.address), size(other.size),
      conditionBits(other.conditionBits), effectBits(other.effectBits), code(other.code),
      isLocalLabel(other.isLocalLabel), isMacroLocal(other.isMacroLocal),
      immediate(other.immediate), labelInGlobals(other.labelInGlobals), labelName(other.labelName),
      labelSymbol(other.labelSymbol), directive(other.directive) {
    if (other.extras) { // the blocks stay with the line that opened them
        extras = std::make_unique<LineExtras>();
        extras->labelTable = other.extras->labelTable;
        extras->macro = other.extras->macro;
        extras->blockOwner = other.extras->blockOwner;
        extras->sourceFile = other.extras->sourceFile;
        extras->sourceLine = other.extras->sourceLine;
    }
    if (copyTokens) {
        dest = other.dest;
        source = other.source;
        operands = other.operands;
    }
}

AsmLine::~AsmLine() = default;
