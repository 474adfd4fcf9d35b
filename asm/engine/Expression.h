#pragma once

// The evaluator of the assembly language's integer expressions, and the
// tokenizer's extension that decides which characters are operators.
//
// Evaluation is immediate: a recursive-descent walk over a TokenStream from
// its cursor computes a signed 64-bit result; symbols are looked up when they
// are met and constants left unresolved by `equ` are computed on demand
// through their defining line's directive. Errors are reported through the
// assembler and never stop evaluation: a failed operand counts as 0.
//
// Operator kinds are base + operator code; the assembler sets base to the
// tokenizer's FirstExtensionKind() (17).

#include "asm/frontend/SymbolTable.h"
#include "asm/frontend/TokenizerExtension.h"

#include <cstdint>
#include <vector>

class Assembler;
class TokenStream;

// Operator codes (token kind - base). Expression knows the first two,
// DefaultExpression all sixteen.
enum OperatorCode : uint32_t {
    OPERATOR_ADDRESS = 0,   // @  address-of prefix of a symbol operand
    OPERATOR_CURRENT = 1,   // $  current cog address
    OPERATOR_PLUS = 2,      // +  addition; ignored as a sign
    OPERATOR_MINUS = 3,     // -  subtraction; negation as a sign
    OPERATOR_TIMES = 4,     // *
    OPERATOR_DIVIDE = 5,    // /
    OPERATOR_REMAINDER = 6, // %  binds like +
    OPERATOR_NOT = 7,       // !  logical not; first half of !=
    OPERATOR_OR = 8,        // |
    OPERATOR_XOR = 9,       // ^
    OPERATOR_AND = 10,      // &  binds like *
    OPERATOR_OPEN = 11,     // (
    OPERATOR_CLOSE = 12,    // )
    OPERATOR_EQUALS = 13,   // =  halves of == != <= >=; also the assignment kind
    OPERATOR_LESS = 14,     // <  doubled and adjacent: shift left
    OPERATOR_GREATER = 15,  // >  doubled and adjacent: arithmetic shift right
};

class Expression : public TokenizerExtension {
public:
    // Parentheses and on-demand constant resolutions nest at most this deep
    // together; deeper nesting is reported and counts as 0, so no input can
    // exhaust the stack.
    static constexpr uint32_t MAX_NESTING = 256;

    Expression() = default;
    ~Expression() override = default;

    // Kinds owned: base .. base + KindCount() - 1. Here 2 (@ and $).
    uint32_t KindCount() const override;
    // Kind that turns `label <kind> expression` into an assignment; here
    // TOKEN_UNKNOWN, i.e. none.
    virtual uint32_t AssignKind() const;
    // Evaluates the expression after the cursor (which stands on the token
    // before it, or at -1). Leaves the cursor on the first token not consumed,
    // or on the stream's last token when the expression reached the end.
    // This base class reads a plain operand list: the last operand's value.
    virtual int64_t Evaluate(Assembler& assembler, TokenStream& stream);
    // Evaluates the symbol operand at the cursor (word, `:`word, `@`word,
    // `@:`word or `$`) into *result. On success the cursor moves one token
    // past it (white space not skipped) and that token's kind is returned; on
    // an error it is reported, *result is 0 and 0 is returned. Any other
    // token's kind is returned unchanged, nothing consumed.
    virtual int ResolveOperand(Assembler& assembler, TokenStream& stream, int64_t* result);
    // `@` -> base, `$` -> base + 1, else TOKEN_UNKNOWN.
    int ClassifyChar(int ch) const override;
    // No keywords: TOKEN_UNKNOWN.
    int ClassifyWord(Tokenizer& tokenizer) const override;
    // "@" and "$" for the two kinds, else nullptr.
    const char* KindName(uint32_t kind) const override;

    // Token kind given to operator code 0.
    uint32_t base = 0;
    // True when the last Evaluate used every token of its stream; false when
    // it stopped at a token it could not take (a comma, a second operand).
    bool reachedEnd = true;

protected:
    // Kind of an operator code, for comparisons with token kinds.
    int KindOf(uint32_t code) const { return static_cast<int>(base + code); }
    // Counts one more nesting level (a parenthesis, a constant being
    // resolved); at the limit reports it at (line, column) and returns false
    // without counting.
    bool EnterNesting(Assembler& assembler, int line, int column);
    void LeaveNesting() { --nesting; }

private:
    bool ResolveUnresolved(Assembler& assembler, TokenStream& stream, SymbolTable::Symbol& symbol);

    uint32_t nesting = 0;
    // Constants whose definitions are being evaluated, innermost last: meeting
    // one of them again is a recursive definition.
    std::vector<SymbolTable::Symbol*> resolving;
};

// The assembler's evaluator: the full operator set with six precedence
// levels, from loosest to tightest: one comparison (== != < <= > >=);
// + - | ^ %; a leading sign; * / & << >>; !; primaries (parentheses,
// symbols, $, integers, booleans).
class DefaultExpression : public Expression {
public:
    DefaultExpression() = default;

    uint32_t KindCount() const override;  // 16
    uint32_t AssignKind() const override; // the kind of `=`
    int64_t Evaluate(Assembler& assembler, TokenStream& stream) override;
    int ClassifyChar(int ch) const override;
    const char* KindName(uint32_t kind) const override;

private:
    friend struct ExpressionParser;
    bool IsLoneOperand(const TokenStream& stream) const;
};
