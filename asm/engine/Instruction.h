#pragma once

// A cog instruction mnemonic as a keyword object. Parse splits an instruction
// line into its destination and source operands and its effects; Emit
// evaluates the operands in pass 2 and writes the encoded long. The three
// subclasses each change one default: CallInstruction (DEST is the return
// label), HubInstruction (SRC is a fixed hub operation), NopInstruction
// (condition defaults to never).

#include "asm/engine/Directive.h"
#include "isa/InstructionTable.h"

#include <cstdint>
#include <string>

class Precondition;
class TokenStream;

class Instruction : public Directive {
public:
    explicit Instruction(const InstructionRow& row);

    int Parse(Assembler& assembler, AsmLine& line, Tokenizer& tokenizer, int firstKind,
              SymbolTable& globals) override;
    // A cog loads whole longs: an instruction off a long boundary is an error.
    bool Place(Assembler& assembler, AsmLine& line) override;
    bool Emit(Assembler& assembler, AsmLine& line, ROMImage& image) override;

    // Name of the condition a line without a condition keyword gets.
    virtual const char* DefaultPrecondition() const;
    // DEST when the instruction takes no destination operand.
    virtual uint32_t DefaultDestination(Assembler& assembler, AsmLine& line);
    // SRC when the instruction takes no source operand.
    virtual uint32_t DefaultSource(Assembler& assembler, AsmLine& line);

    std::string mnemonic; // lower case, same text as `name`
    uint32_t opcode;
    bool hasDestination;
    bool hasSource;
    bool writesResult;
    bool forceImmediate;
    bool jumpsToSource; // the source operand is the jump's target

private:
    // The condition named by DefaultPrecondition(), looked up on first use:
    // the conditions are all registered before main, and most instruction
    // lines name none.
    Precondition* ImpliedPrecondition();
    uint32_t DestinationField(Assembler& assembler, AsmLine& line);
    uint32_t SourceField(Assembler& assembler, AsmLine& line);

    Precondition* impliedPrecondition = nullptr;
    bool impliedPreconditionLooked = false;
};

// Evaluates a whole operand stream from its start; the low 32 bits.
uint32_t EvaluateOperand(Assembler& assembler, TokenStream& stream);
