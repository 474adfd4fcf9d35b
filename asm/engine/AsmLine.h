#pragma once

// One source line as the engine keeps it: where it came from, where it was
// placed, its label, its keyword object and its operand tokens. The parser
// fills it in pass 1; placing gives it an address and a label symbol; pass 2
// reads it again to emit its bytes.

#include "asm/frontend/SlabAllocator.h"
#include "asm/frontend/SymbolTable.h"
#include "asm/frontend/TokenStream.h"
#include "asm/frontend/Value.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Directive;
class Instruction;
struct AsmBlock;
struct AsmMacro;

// The blocks a line opens (an `if` with an `else` opens two).
class LineBlocks {
public:
    bool empty() const { return list.empty(); }
    size_t size() const { return list.size(); }
    AsmBlock* operator[](size_t index) const { return list[index].get(); }
    AsmBlock* front() const { return empty() ? nullptr : list[0].get(); }
    AsmBlock* back() const { return empty() ? nullptr : list.back().get(); }
    void push_back(std::unique_ptr<AsmBlock> block);

private:
    std::vector<std::unique_ptr<AsmBlock>> list;
};

// What few lines have, kept apart so that every other line is smaller: the
// table of a local label, the macro a line uses, the block an `end` closes,
// the blocks a line opens and, when a listing is made, where it was read.
struct LineExtras {
    LineExtras();
    ~LineExtras();
    SymbolTable* labelTable = nullptr;
    AsmMacro* macro = nullptr;
    AsmLine* blockOwner = nullptr;
    LineBlocks blocks;
    int32_t sourceFile = -1;
    int32_t sourceLine = 0;
};

struct AsmLine {
    AsmLine();
    // Copies every parsed field: the streams token by token with their
    // cursors and the label text; the copy opens no blocks of its own.
    AsmLine(const AsmLine& other);
    // The same without the three token streams (left empty) when copyTokens
    // is false: macro expansion fills them with the substituted tokens.
    AsmLine(const AsmLine& other, bool copyTokens);
    AsmLine& operator=(const AsmLine&) = delete;
    ~AsmLine();

    // Line records are many and all of one size: they come from the slabs.
    static void* operator new(size_t bytes) { return SlabAllocator::Allocate(bytes); }
    static void operator delete(void* storage, size_t bytes) {
        SlabAllocator::Release(storage, bytes);
    }

    bool HasLabel() const { return !labelName.empty(); }

    // The keyword object when it is an Instruction, or null.
    Instruction* AsInstruction() const;
    // The table the label goes to (`globals`, or a global label's locals),
    // or null when not known yet (a local label recorded in a block: its
    // global label is known when the line is placed).
    SymbolTable* LabelTable(SymbolTable* globals) const {
        return labelInGlobals ? globals : extras ? extras->labelTable : nullptr;
    }
    // Any table but a locals table means the globals: most labels are
    // global and need no room in the line for it.
    void SetLabelTable(SymbolTable* table);
    // The macro instantiated by this line, or null.
    AsmMacro* Macro() const { return extras ? extras->macro : nullptr; }
    void SetMacro(AsmMacro* macro) { Extras().macro = macro; }
    // On an `end` line: the line that opened its block, or null.
    AsmLine* BlockOwner() const { return extras ? extras->blockOwner : nullptr; }
    void SetBlockOwner(AsmLine* owner) { Extras().blockOwner = owner; }
    // The blocks opened by this line.
    const LineBlocks& Blocks() const;
    void AddBlock(std::unique_ptr<AsmBlock> block);
    // Where the line was read: the listing's number of the file (-1 when no
    // listing is made) and the line of its first token; a copy keeps both.
    int32_t SourceFile() const { return extras ? extras->sourceFile : -1; }
    int32_t SourceLine() const { return extras ? extras->sourceLine : 0; }
    void SetSource(int32_t file, int32_t line) {
        Extras().sourceFile = file;
        Extras().sourceLine = line;
    }
    void SetLabelName(const std::string& name) {
        labelName.chars = name.empty() ? nullptr : TextPool::Intern(name.data(), name.size());
    }

    int32_t lineNumber = 0; // 0 for lines the driver makes itself
    int32_t column = 0;     // column of the keyword or macro name (0: none)
    int32_t context = -1;   // the macro expansion or include it was placed in
    uint32_t cogBase = 0;   // the cog base when it was placed (pass 2: emitted)
    uint32_t address = 0;   // hub byte address, given when placed
    uint32_t size = 0;      // bytes occupied; set by Parse before placing
    uint32_t conditionBits = 0;
    uint32_t effectBits = 0;
    uint32_t code = 0; // encoded instruction long
    bool isLocalLabel = false;
    bool isMacroLocal = false;                  // the label is a macro's `local` name
    bool immediate = false;                     // the source operand was written with '#'
    bool labelInGlobals = false;                // see LabelTable
    Text labelName{nullptr};                    // none: no label (SetLabelName sets it)
    SymbolTable::Symbol* labelSymbol = nullptr; // made when the line is placed
    Directive* directive = nullptr;             // the keyword object; shared, not owned
    TokenStream dest;
    TokenStream source;
    TokenStream operands;               // directive operands, macro arguments, file names
    std::unique_ptr<LineExtras> extras; // made on first need

private:
    LineExtras& Extras();
};
