// `if`, `ifdef`, `ifndef`, `while`, `else` and `end`: conditional and
// repeated assembly by recording. While a block is open, every line read is
// parsed as usual but stored in the block; when the block's `end` line is
// placed, the directive that opened it feeds copies of the chosen lines back
// through AddLine. Everything happens in pass 1; pass 2 sees only the copies.

#include "asm/engine/AsmBlock.h"
#include "asm/engine/AsmLine.h"
#include "asm/engine/AsmMacro.h"
#include "asm/engine/Assembler.h"
#include "asm/engine/BlockDirective.h"
#include "asm/engine/DirectiveOperands.h"
#include "asm/engine/ExpansionGuard.h"
#include "asm/frontend/TokenKind.h"
#include "asm/frontend/Tokenizer.h"

using namespace DirectiveOperands;

namespace {

// Far more repetitions than any loop whose body fits in hub memory; a loop
// whose condition never turns false stops here instead of filling memory.
constexpr int MAX_WHILE_REPETITIONS = 100000;

BlockDirective* BlockDirectiveOf(const AsmLine* line) {
    return line ? dynamic_cast<BlockDirective*>(line->directive) : nullptr;
}

class IfDirective : public BlockDirective {
public:
    IfDirective() : BlockDirective("if") {}
    explicit IfDirective(const char* keyword) : BlockDirective(keyword) {}

    // Opens the first part. The opening line becomes the first line of its
    // own block and is never placed, so a label on it is never defined.
    int Parse(Assembler& assembler, AsmLine& line, Tokenizer& tokenizer, int firstKind,
              SymbolTable& globals) override {
        int kind = BlockDirective::Parse(assembler, line, tokenizer, firstKind, globals);
        if (line.Blocks().empty() || !line.Blocks().front())
            tokenizer.ReportErrorText("Internal Error: Messed up if block.");
        else
            line.Blocks().front()->kind = BLOCK_IF;
        return kind;
    }

    void ExpandBlock(Assembler& assembler, AsmLine& owner) override {
        if (!owner.Blocks().empty() && Condition(assembler, owner))
            assembler.ReplayBlock(*owner.Blocks()[0]);
        else if (owner.Blocks().size() >= 2)
            assembler.ReplayBlock(*owner.Blocks()[1]);
    }

    bool Condition(Assembler& assembler, AsmLine& line) override {
        TokenStream operands;
        ExpandTokens(assembler, line.operands, operands);
        return EvaluateAll(assembler, operands) != 0;
    }
};

// `ifdef` and `ifndef` test the global table only: local labels cannot be
// tested.
class IfDefDirective : public IfDirective {
public:
    IfDefDirective() : IfDirective("ifdef") {}
    explicit IfDefDirective(const char* keyword) : IfDirective(keyword) {}

    bool Condition(Assembler& assembler, AsmLine& line) override {
        bool found = false;
        return TestDefined(assembler, line, found) && found == WantDefined();
    }

protected:
    virtual bool WantDefined() const { return true; }

    // False when the operand is not a symbol name (reported); else `found`
    // says whether the name is defined.
    static bool TestDefined(Assembler& assembler, AsmLine& line, bool& found) {
        TokenStream operands;
        ExpandTokens(assembler, line.operands, operands);
        const TokenStream::Token* first = operands.At(0);
        if (!first) {
            assembler.ReportExpected(TOKEN_EOL, line.lineNumber, 0, "symbol");
            return false;
        }
        const char* word = first->value().StringOrNull();
        if (first->kind != TOKEN_UNKNOWN || !word || !SymbolTable::IsValidName(word)) {
            int kind = first->kind == TOKEN_EOF ? TOKEN_EOL : first->kind;
            assembler.ReportExpected(kind, first->line, first->column, "symbol");
            return false;
        }
        found = assembler.symbols.Find(word) != nullptr;
        return true;
    }
};

class IfNDefDirective : public IfDefDirective {
public:
    IfNDefDirective() : IfDefDirective("ifndef") {}

protected:
    bool WantDefined() const override { return false; }
};

class WhileDirective : public IfDirective {
public:
    WhileDirective() : IfDirective("while") {}

    int Parse(Assembler& assembler, AsmLine& line, Tokenizer& tokenizer, int firstKind,
              SymbolTable& globals) override {
        int kind = IfDirective::Parse(assembler, line, tokenizer, firstKind, globals);
        if (line.Blocks().empty() || !line.Blocks().front())
            tokenizer.ReportErrorText("Internal Error: Messed up while block.");
        else
            line.Blocks().front()->kind = BLOCK_LOOP;
        return kind;
    }

    // The condition is evaluated again after every replay, with the values
    // the replayed lines have set.
    void ExpandBlock(Assembler& assembler, AsmLine& owner) override {
        if (owner.Blocks().empty())
            return;
        int repetitions = 0;
        while (!ExpansionGuard::Aborted() && !assembler.ExpansionBudgetSpent() &&
               Condition(assembler, owner)) {
            if (repetitions == MAX_WHILE_REPETITIONS) {
                assembler.ReportErrorText(owner.lineNumber, 0,
                                          "while loop did not end after %d repetitions",
                                          MAX_WHILE_REPETITIONS);
                return;
            }
            ++repetitions;
            // A repetition costs a condition even when its body is empty.
            if (!assembler.ChargeExpansion(owner))
                return;
            assembler.ReplayBlock(*owner.Blocks()[0]);
        }
    }
};

class ElseDirective : public Directive {
public:
    ElseDirective() : Directive("else") {}

    // Closes the first part and opens the else part of the same `if`. The
    // line itself is stripped to an empty line that starts the else part, so
    // its label is defined only when that part is chosen.
    int Parse(Assembler& assembler, AsmLine& line, Tokenizer& tokenizer, int firstKind,
              SymbolTable& globals) override {
        std::vector<AsmBlock*>& open = assembler.openBlocks;
        if (open.empty() || !open.back() || open.back()->kind != BLOCK_IF) {
            tokenizer.ReportErrorText("else without if");
            return firstKind;
        }
        AsmBlock* firstPart = open.back();
        open.pop_back();
        AsmLine* owner = firstPart->owner;
        if (!BlockDirectiveOf(owner)) {
            tokenizer.ReportErrorText("Invalid start of block directive");
            return firstKind;
        }
        firstPart->open = false;
        owner->AddBlock(std::make_unique<AsmBlock>(BLOCK_ELSE, owner));
        assembler.PushBlock(owner->Blocks().back());
        if (line.labelSymbol && line.HasLabel())
            globals.Remove(line.labelName.c_str());
        line.directive = nullptr;
        line.labelSymbol = nullptr;
        return firstKind;
    }
};

class EndDirective : public Directive {
public:
    EndDirective() : Directive("end") {}

    // Closes the innermost block. The block leaves the stack now, so the
    // `end` line itself goes into the enclosing block, or is placed.
    // Operands of `end` are collected and ignored.
    int Parse(Assembler& assembler, AsmLine& line, Tokenizer& tokenizer, int firstKind,
              SymbolTable&) override {
        std::vector<AsmBlock*>& open = assembler.openBlocks;
        AsmBlock* block = open.empty() ? nullptr : open.back();
        if (!open.empty())
            open.pop_back();
        if (!block) {
            tokenizer.ReportErrorText("Unexpected end directive");
            return firstKind;
        }
        if (!BlockDirectiveOf(block->owner)) {
            tokenizer.ReportErrorText("Invalid start of block directive");
            return firstKind;
        }
        block->open = false;
        line.SetBlockOwner(block->owner);
        return firstKind;
    }

    // A label on the `end` line is already defined: it marks where the
    // chosen lines begin.
    bool Place(Assembler& assembler, AsmLine& line) override {
        if (!line.BlockOwner())
            return false;
        BlockDirective* opener = BlockDirectiveOf(line.BlockOwner());
        if (!opener) {
            assembler.ReportErrorText(line.lineNumber, 0, "Invalid start of block directive");
            return false;
        }
        ExpansionGuard guard(ExpansionGuard::BLOCK);
        if (guard.LimitHit())
            assembler.ReportErrorText(line.lineNumber, 0,
                                      "Blocks and macros nested too deeply (more than %d levels)",
                                      ExpansionGuard::MAX_NESTING);
        if (!guard.Entered())
            return false;
        opener->ExpandBlock(assembler, *line.BlockOwner());
        return true;
    }
};

IfDirective ifDirective;
IfDefDirective ifDefDirective;
IfNDefDirective ifNDefDirective;
WhileDirective whileDirective;
ElseDirective elseDirective;
EndDirective endDirective;

} // namespace
