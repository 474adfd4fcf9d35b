// `pushfn` and `popfn`: change the file name that diagnostics show. The
// driver brackets every included file with them; both act again in pass 2 so
// that pass-2 messages name the same files as pass 1.

#include "asm/engine/AsmLine.h"
#include "asm/engine/Assembler.h"
#include "asm/engine/Directive.h"
#include "asm/frontend/TokenKind.h"

namespace {

class PushFNDirective : public Directive {
public:
    PushFNDirective() : Directive("pushfn") {}

    bool Place(Assembler& assembler, AsmLine& line) override {
        const TokenStream::Token* first = line.operands.At(0);
        if (!first) {
            assembler.ReportExpected(TOKEN_EOL, line.lineNumber, 0, "string");
            return false;
        }
        if (first->kind != TOKEN_STRING) {
            assembler.ReportExpected(first->kind, first->line, first->column, "string");
            return false;
        }
        assembler.PushFilename(first->value().text().c_str());
        return true;
    }

    bool Replay(Assembler& assembler, AsmLine& line) override { return Place(assembler, line); }
};

class PopFNDirective : public Directive {
public:
    PopFNDirective() : Directive("popfn") {}

    bool Place(Assembler& assembler, AsmLine& line) override {
        if (assembler.filenames.empty()) {
            assembler.ReportErrorText(line.lineNumber, 0, "filename stack is empty");
            return false;
        }
        assembler.PopFilename();
        return true;
    }

    bool Replay(Assembler& assembler, AsmLine& line) override { return Place(assembler, line); }
};

PushFNDirective pushFNDirective;
PopFNDirective popFNDirective;

} // namespace
