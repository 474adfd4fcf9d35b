// The expression evaluator, observed through what a caller sees: the value,
// where the cursor is left and the exact diagnostics on standard error.

#include "asm/engine/Expression.h"
#include "asm/engine/AsmLine.h"
#include "asm/engine/Assembler.h"
#include "asm/engine/Directive.h"
#include "asm/frontend/AssemblyTokenizer.h"
#include "asm/frontend/TokenStream.h"
#include "core/MemoryStream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

// Computes a constant from its defining line's operands, as `equ` does.
class TestEquDirective : public Directive {
public:
    TestEquDirective() : Directive("test_equ") {}
    bool ResolveSymbol(Assembler& assembler, AsmLine& line, SymbolTable::Symbol& symbol) override {
        // The cursor may stand anywhere in the kept operands, so evaluation has to restart at the
        // first token.
        line.operands.Rewind();
        // This re-enters the evaluator that asked for the symbol. A constant defined by another
        // constant therefore recurses here, one level for each link of the chain.
        int64_t value = assembler.expression->Evaluate(assembler, line.operands);
        // Defining the name again replaces the unresolved value, so later uses read the number
        // directly. Only the low 32 bits are kept: 0x100000001 would be stored as 1.
        assembler.symbols.Define(SYMBOL_CONSTANT, symbol.name.c_str(),
                                 Value::Int(static_cast<uint32_t>(value)), nullptr);
        return true;
    }
};
TestEquDirective testEqu;

// A directive that cannot compute its constant.
class FailingDirective : public Directive {
public:
    FailingDirective() : Directive("test_fail") {}
    // Returns false and leaves the symbol as it was, which the evaluator turns into an A0005
    // message.
    bool ResolveSymbol(Assembler&, AsmLine&, SymbolTable::Symbol&) override { return false; }
};
FailingDirective testFail;

struct Outcome {
    int64_t value;
    std::string messages;
    int cursor;
};

// GoogleTest builds a new fixture for each TEST_F, so symbols, the cog base and the error count do
// not carry over between tests. Within one test they do.
class ExpressionTest : public testing::Test {
protected:
    ExpressionTest() {
        auto owned = std::make_unique<DefaultExpression>();
        // The raw pointer is taken before the move, because ownership goes to the assembler on the
        // next line.
        expression = owned.get();
        assembler.expression = std::move(owned);
        // The evaluator numbers its operator tokens from this base, and the tokenizer asks it to
        // classify those characters. Both must agree on the base, or operators would arrive under
        // kinds the evaluator does not know.
        expression->base = tokenizer.FirstExtensionKind();
        tokenizer.extension = expression;
        assembler.tokenizer = &tokenizer;
        assembler.PushFilename("t.asm");
    }

    // The tokens of one line of source, as the line parser keeps them.
    TokenStream Tokens(const std::string& text) {
        daReda::MemoryStream input;
        input.Open(daReda::STREAM_READ | daReda::STREAM_WRITE);
        input.Write(text.data(), static_cast<int32_t>(text.size()));
        // Writing left the position at the end of the stream; without the seek the tokenizer would
        // find nothing to read.
        input.Seek(0, daReda::STREAM_SEEK_START);
        tokenizer.SetInput(&input, "t.asm");
        TokenStream stream;
        // Stops at the first line end, and neither TOKEN_EOL nor TOKEN_EOF is stored. Whitespace
        // between tokens is stored and counts in cursor positions: "1 + 2 * 3" gives nine tokens,
        // so its last one has index 8.
        for (int kind = tokenizer.NextToken(); kind != TOKEN_EOL && kind != TOKEN_EOF;
             kind = tokenizer.NextToken())
            stream.Add(kind, tokenizer.value, tokenizer.line, tokenizer.column);
        stream.TrimWhitespace();
        stream.Rewind();
        return stream;
    }

    // Runs one expression through the fixture's own evaluator, or through `evaluator` if one is
    // given. The text is tokenized before the capture starts, so `messages` holds only what
    // evaluation printed.
    Outcome Evaluate(const std::string& text, Expression* evaluator = nullptr) {
        TokenStream stream = Tokens(text);
        testing::internal::CaptureStderr();
        int64_t value = (evaluator ? evaluator : expression)->Evaluate(assembler, stream);
        std::string messages = testing::internal::GetCapturedStderr();
        return {value, messages, stream.Cursor()};
    }

    // A constant left unresolved by a line of `directive` with `operands`.
    void DefineUnresolved(const char* name, const std::string& operands,
                          Directive* directive = &testEqu) {
        auto line = std::make_unique<AsmLine>();
        line->directive = directive;
        line->operands = Tokens(operands);
        // The symbol gets a plain pointer to the line. The vector below keeps the line alive for
        // the rest of the test, and moving the unique_ptr does not change the line's address.
        assembler.symbols.Define(SYMBOL_CONSTANT, name, Value::Unresolved(), line.get());
        definingLines.push_back(std::move(line));
    }

    SymbolTable::Symbol* DefineLabel(const char* name, int64_t hubAddress) {
        return assembler.symbols.Define(SYMBOL_LABEL, name, Value::Int(hubAddress), nullptr);
    }

    Assembler assembler{0};
    AssemblyTokenizer tokenizer;
    // Owned by assembler.expression; valid as long as that member is not replaced.
    DefaultExpression* expression = nullptr;
    std::vector<std::unique_ptr<AsmLine>> definingLines;
};

struct Case {
    const char* text;
    int64_t value;
    const char* messages;
    int cursor; // index of the token the cursor is left on
};

// The first character of a line is column 3 and a token's position is that of
// its last character.
const Case arithmeticCases[] = {
    {"1 + 2 * 3", 7, "", 8},
    {"(1 + 2) * 3", 9, "", 10},
    {"2 + 3 % 2", 1, "", 8},
    {"1 | 2 & 3", 3, "", 8},
    {"-5", -5, "", 1},
    {"-2*3", -6, "", 3},
    {"-1 & 3", -1, "", 5},
    {"+4 ^ 1", 5, "", 5},
    {"--5", 0, "t.asm(1,4) error: A0018: Expected integer constant or symbol got -\n", 2},
    {"2*-3", 0, "t.asm(1,5) error: A0018: Expected integer constant or symbol got -\n", 3},
    {"!0", 1, "", 1},
    {"!5", 0, "", 1},
    {"!!1", 1, "t.asm(1,4) error: A0018: Expected integer constant or symbol got !\n", 2},
    {"1 << 4", 16, "", 5},
    {"-16 >> 2", -4, "", 6},
    {"1 << 64", 0, "", 5},
    {"1 << 256", 1, "", 5},
    {"1 << 257", 2, "", 5},
    {"-1 >> 64", 0, "", 6}, // the sign covers the shift
    {"(-1) >> 64", -1, "", 8},
    {"$7FFFFFFFFFFFFFFF >> 62", 1, "", 5},
    {"1 < < 4", 0, "t.asm(1,7) error: A0018: Expected integer constant or symbol got <\n", 6},
    {"7 / 2", 3, "", 4},
    {"-7 / 2", -3, "", 5},
    {"-7 % 2", -1, "", 5},
    {"7 * -2", 0, "t.asm(1,7) error: A0018: Expected integer constant or symbol got -\n", 5},
    {"true + 1", 2, "", 4},
    {"false | 8", 8, "", 4},
    {"$7FFFFFFFFFFFFFFF + 1", INT64_MIN, "", 4},
    {"-$8000000000000000", INT64_MIN, "", 1},
    {"$8000000000000000 / (0 - 1)", INT64_MIN, "", 10},
    {"$8000000000000000 % (0 - 1)", 0, "", 10},
    {"$100000000 * $100000000", 0, "", 4},
    {"1 2", 1, "", 2},
    {"1, 2", 1, "", 1},
    {"", 0, "", -1},
    {",", 0, "", 0},
};

// Comparisons give 1 or 0 and bind looser than arithmetic: "1 + 1 == 2 * 1" compares 2 with 2.
// They do not chain, so "1 < 2 < 3" gives the 1 of its first comparison and leaves the cursor on
// the second `<`. The two characters of an operator such as `==` may be apart, and a lone `=` is
// reported but still compares.
const Case comparisonCases[] = {
    {"3 == 3", 1, "", 5},
    {"3 == 4", 0, "", 5},
    {"3 != 4", 1, "", 5},
    {"3 ! = 3", 0, "", 6},
    {"3 = = 3", 1, "", 6},
    {"3 = 3", 1, "t.asm(1,7) error: A0018: Expected = got integer\n", 4},
    {"3 = 4", 0, "t.asm(1,7) error: A0018: Expected = got integer\n", 4},
    {"2 <= 2", 1, "", 5},
    {"2 < = 2", 1, "", 6},
    {"3 >= 4", 0, "", 5},
    {"1 < 2", 1, "", 4},
    {"2 > 1", 1, "", 4},
    {"-1 < 0", 1, "", 5},
    {"1 < 2 < 3", 1, "", 6},
    {"1 <> 2", 1, "", 2},
    {"1 + 1 == 2 * 1", 1, "", 13},
    {"(1 < 2) + 1", 2, "", 10},
};

// A missing operand is reported and counts as 0, and the operator is still applied: "1 +" is 1 +
// 0, and "!" is 1. Division by zero also gives 0 and goes on, so "1 + 5 / (2 - 2) * 3" becomes 1 +
// 0 * 3 = 1. After a wrong token inside parentheses the rest is not applied: "(1 2) + 3" stays 1
// with the cursor on the `)`.
const Case malformedCases[] = {
    {"1 +", 1, "t.asm(1,5) error: A0018: Expected integer constant or symbol got +\n", 2},
    {"2 *", 0, "t.asm(1,5) error: A0018: Expected integer constant or symbol got *\n", 2},
    {"1 <", 0, "t.asm(1,5) error: A0018: Expected integer constant or symbol got <\n", 2},
    {"1 ==", 0, "t.asm(1,6) error: A0018: Expected integer constant or symbol got =\n", 3},
    {"-", 0, "t.asm(1,3) error: A0018: Expected integer constant or symbol got -\n", 0},
    {"!", 1, "t.asm(1,3) error: A0018: Expected integer constant or symbol got !\n", 0},
    {"(1", 1, "t.asm(1,5) error: A0018: Expected ) got end of line\n", 1},
    {"((1", 1,
     "t.asm(1,6) error: A0018: Expected ) got end of line\n"
     "t.asm(1,6) error: A0018: Expected ) got end of line\n",
     2},
    {"(", 0,
     "t.asm(1,3) error: A0018: Expected integer constant or symbol got (\n"
     "t.asm(1,4) error: A0018: Expected ) got end of line\n",
     0},
    {"1 + (", 1,
     "t.asm(1,7) error: A0018: Expected integer constant or symbol got (\n"
     "t.asm(1,8) error: A0018: Expected ) got end of line\n",
     4},
    {"(1 2) + 3", 1, "t.asm(1,6) error: A0018: Expected ) got integer\n", 4},
    {")", 0, "t.asm(1,3) error: A0018: Expected integer constant or symbol got )\n", 0},
    {"\"text\"", 0, "t.asm(1,8) error: A0018: Expected integer constant or symbol got string\n", 0},
    {"1 + wc", 1, "t.asm(1,8) error: A0018: Expected integer constant or symbol got effect\n", 4},
    {"if_z", 0, "t.asm(1,6) error: A0018: Expected integer constant or symbol got precondition\n",
     0},
    {"5 / 0", 0, "t.asm(1,5) error: Division by zero\n", 4},
    {"5 % 0", 0, "t.asm(1,5) error: Division by zero\n", 4},
    {"1 + 5 / (2 - 2) * 3", 1, "t.asm(1,9) error: Division by zero\n", 18},
};

// Uses EXPECT rather than ASSERT, so one bad case reports all its mismatches and the remaining
// cases still run. The text names the case that failed.
void Check(const Case& c, const Outcome& outcome) {
    EXPECT_EQ(outcome.value, c.value) << c.text;
    EXPECT_EQ(outcome.messages, c.messages) << c.text;
    EXPECT_EQ(outcome.cursor, c.cursor) << c.text;
}

// The table fixes some uncommon rules. `%` does not bind tighter than `+`: "2 + 3 % 2" is 5 % 2 =
// 1. A leading sign is applied after the operators that bind like `*`: "-1 & 3" is -(1 & 3) = -1,
// where (-1) & 3 would be 3. A sign is accepted at the start of an expression but not after `*`.
// Only the low 8 bits of a shift count matter: 256 shifts by 0 and 257 by 1, while 64 shifts every
// bit out. Sums wrap at 64 bits.
TEST_F(ExpressionTest, Arithmetic) {
    for (const Case& c : arithmeticCases)
        Check(c, Evaluate(c.text));
    // The cases share one assembler, so its count is the sum over the table: five cases expect one
    // message each. Adding a failing case means raising this number.
    EXPECT_EQ(assembler.errorCount, 5u);
}

TEST_F(ExpressionTest, Comparisons) {
    for (const Case& c : comparisonCases)
        Check(c, Evaluate(c.text));
}

TEST_F(ExpressionTest, MalformedInputIsReportedAndCountsAsZero) {
    for (const Case& c : malformedCases)
        Check(c, Evaluate(c.text));
}

TEST_F(ExpressionTest, SymbolOperands) {
    assembler.cogBase = 0;
    SymbolTable::Symbol* start = DefineLabel("start", 0x40);
    // The label goes into the table that belongs to start, so `:loop` is found only while start is
    // the current label.
    SymbolTable::Locals(start)->Define(SYMBOL_LABEL, "loop", Value::Int(0x48), nullptr);
    assembler.symbols.Define(SYMBOL_CONSTANT, "k", Value::Int(5), nullptr);
    assembler.symbols.Define(SYMBOL_VARIABLE, "v", Value::Int(-3), nullptr);
    // `$` reads its value from this symbol, hence the 7 in the cases below.
    assembler.symbols.Define(SYMBOL_CONSTANT, "__COGADDR", Value::Int(7), nullptr);
    assembler.symbols.Define(SYMBOL_CONSTANT, "s", Value::String("text"), nullptr);
    assembler.symbols.Define(SYMBOL_MACRO, "m", Value::None(), nullptr);

    // Has to run before currentLabel is set, since afterwards the same text resolves to 18.
    const Case noLocalLabelYet[] = {
        {":loop", 0, "t.asm(1,3) error: A0010: Local label with no preceding global label\n", 0},
    };
    Check(noLocalLabelYet[0], Evaluate(noLocalLabelYet[0].text));
    assembler.currentLabel = start;

    // A plain label gives its hub address divided by 4, less the cog base: 0x40 becomes 16 and
    // 0x48 becomes 18. `@` gives the byte address unchanged and needs the label directly after it,
    // without a space. Unlike a missing operand, a symbol that fails ends the evaluation, so "nope
    // + 1" is 0 and not 1.
    const Case cases[] = {
        {"start", 16, "", 0},
        {"@start", 0x40, "", 1},
        {"start+1", 17, "", 2},
        {"@start + 4", 0x44, "", 5},
        {":loop", 18, "", 1},
        {"@:loop", 0x48, "", 2},
        {"k * 2", 10, "", 4},
        {"v", -3, "", 0},
        {"$", 7, "", 0},
        {"$ + 1", 8, "", 4},
        {"(k)", 5, "", 2},
        // A failed operand leaves the cursor on it for the caller to report.
        {"nope + 1", 0, "t.asm(1,6) error: A0003: Unknown symbol 'nope'\n", 0},
        {":nope", 0, "t.asm(1,7) error: A0003: Unknown symbol 'nope'\n", 1},
        {"@k", 0, "t.asm(1,4) error: Symbol 'k' not a label\n", 1},
        {"@ start", 0, "t.asm(1,4) error: A0018: Expected label got whitespace\n", 1},
        {"@5", 0, "t.asm(1,4) error: A0018: Expected label got integer\n", 1},
        {"@", 0, "t.asm(1,3) error: A0018: Expected label got end of file\n", 0},
        {": loop", 0, "t.asm(1,4) error: A0018: Expected label got whitespace\n", 1},
        {"@$", 0, "t.asm(1,4) error: A0018: Expected label got $\n", 1},
        {"s", 0, "t.asm(1,3) error: A0006: Symbol 's' not an integer\n", 0},
        {"m", 0, "t.asm(1,3) error: A0006: Symbol 'm' not an integer\n", 0},
        {"true", 1, "", 0},
    };
    for (const Case& c : cases)
        Check(c, Evaluate(c.text));
}

TEST_F(ExpressionTest, LabelsAreCogAddressesFromTheCogBase) {
    DefineLabel("inside", 0x28);
    DefineLabel("below", 0x10);
    assembler.cogBase = 0x20;
    // (0x28 - 0x20) / 4 = 2.
    EXPECT_EQ(Evaluate("inside").value, 2);
    EXPECT_EQ(Evaluate("@inside").value, 0x28);
    // The offset is taken as an unsigned 32-bit number.
    EXPECT_EQ(Evaluate("below").value, 0x3FFFFFFC);
}

TEST_F(ExpressionTest, ConstantsAreResolvedOnFirstUse) {
    // b does not exist yet. That is allowed because a keeps only its operand tokens until its
    // first use.
    DefineUnresolved("a", "b + 1");
    DefineUnresolved("b", "2");
    Outcome outcome = Evaluate("a * 10");
    EXPECT_EQ(outcome.value, 30);
    EXPECT_EQ(outcome.messages, "");
    SymbolTable::Symbol* a = assembler.symbols.Find("a");
    ASSERT_NE(a, nullptr);
    // The resolved number replaced the unresolved value: b became 2, then a became 2 + 1 = 3,
    // although only a was named in the expression.
    EXPECT_EQ(a->value.type, VALUE_INT);
    EXPECT_EQ(a->value.integer, 3);
    EXPECT_EQ(assembler.symbols.Find("b")->value.integer, 2);
}

TEST_F(ExpressionTest, ConstantsThatCannotBeResolved) {
    // Without a defining line there is no directive to ask for the value.
    assembler.symbols.Define(SYMBOL_CONSTANT, "orphan", Value::Unresolved(), nullptr);
    DefineUnresolved("failing", "1", &testFail);
    // Borrows the line that the call above has just stored, so it must come directly after that
    // call.
    assembler.symbols.Define(SYMBOL_VARIABLE, "pending", Value::Unresolved(),
                             definingLines.back().get());
    EXPECT_EQ(Evaluate("orphan").messages,
              "t.asm(1,8) error: A0005: Unable to resolve symbol 'orphan'\n");
    EXPECT_EQ(Evaluate("1 + failing").messages,
              "t.asm(1,13) error: A0005: Unable to resolve symbol 'failing'\n");
    EXPECT_EQ(Evaluate("pending").messages,
              "t.asm(1,9) error: A0005: Unable to resolve symbol 'pending'\n");
}

TEST_F(ExpressionTest, RecursiveConstantsAreReportedOnce) {
    DefineUnresolved("x", "y");
    DefineUnresolved("y", "x");
    // x asks for y, and y asks for x while x is still being resolved. That inner x counts as 0, so
    // y is 0, x is 0 and the sum is 1.
    Outcome outcome = Evaluate("x + 1");
    EXPECT_EQ(outcome.value, 1);
    EXPECT_EQ(
        outcome.messages,
        "t.asm(1,3) error: A0004: Recursive symbol definition for 'x' (when resolving 'y')\n");
    // The chain is settled: both constants now hold the 0 the loop gave.
    EXPECT_EQ(Evaluate("y").messages, "");
    EXPECT_EQ(assembler.symbols.Find("x")->value.integer, 0);

    DefineUnresolved("self", "self * 2 + 1");
    // The failed operand stops the inner expression: self is 0.
    outcome = Evaluate("self");
    // Had evaluation gone on after the failed operand, 0 * 2 + 1 would have given 1.
    EXPECT_EQ(outcome.value, 0);
    EXPECT_EQ(outcome.messages, "t.asm(1,6) error: A0004: Recursive symbol definition for 'self' "
                                "(when resolving 'self')\n");
}

TEST_F(ExpressionTest, NestingIsBoundedWithOneError) {
    const std::string deepest =
        std::string(Expression::MAX_NESTING, '(') + "1" + std::string(Expression::MAX_NESTING, ')');
    // Exactly MAX_NESTING levels are still accepted. The second evaluation shows that the depth is
    // back to zero after the first.
    EXPECT_EQ(Evaluate(deepest).value, 1);
    EXPECT_EQ(Evaluate(deepest).messages, "");

    const int huge = 100000;
    const std::string balanced = std::string(huge, '(') + "1" + std::string(huge, ')') + ", 2";
    Outcome outcome = Evaluate(balanced);
    EXPECT_EQ(outcome.value, 0);
    // Reported at the first `(` past the limit; the cursor ends on the `,`.
    EXPECT_EQ(outcome.messages,
              "t.asm(1,259) error: Expression nested more than 256 levels deep\n");
    // The tokens before the comma are 100000 + 1 + 100000, so the comma has index 200001.
    EXPECT_EQ(outcome.cursor, 2 * huge + 1);

    // Without closing parentheses there is still one message: the levels being left do not each
    // add an "Expected )".
    outcome = Evaluate(std::string(huge, '('));
    EXPECT_EQ(outcome.value, 0);
    EXPECT_EQ(outcome.messages,
              "t.asm(1,259) error: Expression nested more than 256 levels deep\n");
}

TEST_F(ExpressionTest, ResolutionChainsShareTheNestingBound) {
    // c0 equ c1 + 1, c1 equ c2 + 1, ... : each resolution nests one level.
    const int count = 2000;
    // The last constant names c2000, which is not defined. The chain stops long before it, so no
    // unknown symbol is reported.
    for (int i = 0; i < count; ++i)
        DefineUnresolved(("c" + std::to_string(i)).c_str(), "c" + std::to_string(i + 1) + " + 1");
    // Each level on the way back adds 1: c255 is 0, c254 is 1, and so on up to c0.
    Outcome outcome = Evaluate("c0");
    // c255 fails at the limit and is 0, so c0 is 255.
    EXPECT_EQ(outcome.value, 255);
    EXPECT_EQ(outcome.messages, "t.asm(1,6) error: Expression nested more than 256 levels deep\n");
}

TEST_F(ExpressionTest, OperandListOfTheBaseClass) {
    Expression list;
    // The tokenizer still uses the fixture's evaluator as its extension, so `+` arrives as an
    // operator token. The base class must share the numbering, but it rejects that token as
    // invalid.
    list.base = tokenizer.FirstExtensionKind();
    assembler.symbols.Define(SYMBOL_CONSTANT, "k", Value::Int(5), nullptr);
    // The base class reads a run of operands and the last value wins: "1 2 3" is 3. A comma ends
    // the run. An invalid token or unknown symbol is reported and skipped, so "nope 4" still gives
    // 4, where the fixture's evaluator would stop.
    const Case cases[] = {
        {"1 2 3", 3, "", 4},
        {"1 k", 5, "", 2},
        {"4, 9", 4, "", 1},
        {"1 + 2", 2, "t.asm(1,5) error: A0007: Invalid token in expression\n", 4},
        {"nope 4", 4, "t.asm(1,6) error: A0003: Unknown symbol 'nope'\n", 2},
        {"", 0, "", -1},
    };
    for (const Case& c : cases)
        Check(c, Evaluate(c.text, &list));
}

TEST_F(ExpressionTest, OperatorKindsAndNames) {
    // The order matters: a kind is 17 plus the index in this string, so `@` is 17 and `>` is 32.
    // Moving a character changes the kind it is expected to have.
    const char operators[] = "@$+-*/%!|^&()=<>";
    for (uint32_t code = 0; code < 16; ++code) {
        int ch = operators[code];
        EXPECT_EQ(expression->ClassifyChar(ch), static_cast<int>(17 + code)) << char(ch);
        EXPECT_STREQ(expression->KindName(17 + code), std::string(1, char(ch)).c_str());
        // The tokenizer has to give the same names for these kinds, since messages such as "got +"
        // print them.
        EXPECT_STREQ(tokenizer.KindName(17 + static_cast<int>(code)),
                     std::string(1, char(ch)).c_str());
    }
    EXPECT_EQ(expression->ClassifyChar('a'), TOKEN_UNKNOWN);
    EXPECT_EQ(expression->ClassifyChar('#'), TOKEN_UNKNOWN);
    // 16 and 33 lie just outside the range 17 to 32, one on each side.
    EXPECT_EQ(expression->KindName(16), nullptr);
    EXPECT_EQ(expression->KindName(33), nullptr);
    EXPECT_EQ(expression->KindCount(), 16u);
    // `=` has index 13, and 17 + 13 = 30.
    EXPECT_EQ(expression->AssignKind(), 30u);

    // The base class knows only `@` and `$`, so its range ends at 18 and it has no assignment
    // kind.
    Expression plain;
    plain.base = 17;
    EXPECT_EQ(plain.KindCount(), 2u);
    EXPECT_EQ(plain.AssignKind(), static_cast<uint32_t>(TOKEN_UNKNOWN));
    EXPECT_EQ(plain.ClassifyChar('@'), 17);
    EXPECT_EQ(plain.ClassifyChar('$'), 18);
    EXPECT_EQ(plain.ClassifyChar('+'), TOKEN_UNKNOWN);
    EXPECT_STREQ(plain.KindName(18), "$");
    EXPECT_EQ(plain.KindName(19), nullptr);
}

} // namespace
